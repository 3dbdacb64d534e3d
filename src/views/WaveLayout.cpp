/*
 * Splits a client rectangle among up to three charts: all of it to the base chart when combined,
 * otherwise equal stacked bands for the charts whose mask bits are set, in bit order.
 */
#include "WaveLayout.h"

std::array<QRect, 3> WaveLayout(const QRect &client, unsigned visibilityMask, bool split)
{
    std::array<QRect, 3> places{};
    const int L = client.left(), T = client.top(), W = client.width(), H = client.height();
    if (!split) {
        places[0] = QRect(L, T, W, H);
        return places;
    }
    int shown[3];
    int count = 0;
    for (int i = 0; i < 3; ++i)
        if (visibilityMask & (1u << i))
            shown[count++] = i;
    if (count == 1) {
        places[shown[0]] = QRect(L, T, W, H);
    } else if (count == 2) {
        places[shown[0]] = QRect(L, T, W, H / 2);
        places[shown[1]] = QRect(L, T + H / 2, W, H - H / 2);
    } else if (count == 3) {
        places[shown[0]] = QRect(L, T, W, H / 3);
        // The middle band takes the rounding remainder: H = 100 gives bands of 33, 34 and 33.
        places[shown[1]] = QRect(L, T + H / 3, W, H - 2 * (H / 3));
        places[shown[2]] = QRect(L, T + H - H / 3, W, H / 3);
    }
    return places;
}

#pragma once

#include "KeyStatus.h"

#include <QString>

// The texts of one channel's tile on the key status page, from its figures.
struct KeyStatusTile
{
    QString title;      // "TK03  Key1" (no key: the channel alone)
    QString difference; // "差值 12"
    QString level;      // "阈值 60", "比较值 30", "比较值 30（阈值未知）" or "不判断触摸"
    QString noise;      // "噪声 8  σ 2.1"
    QString snr;        // "信噪比 15.0" or "信噪比 -"
    QString touches;    // "触摸 3"
    bool snrLow = false; // below 5.0: drawn red, as the key test's column
};

// `keyNumber` 0: the channel has no key in the channel panel.
KeyStatusTile MakeKeyStatusTile(const KeyStatus::Channel &channel, int keyNumber, KeyStatus::LevelSource source,
                                bool thresholdsKnown);

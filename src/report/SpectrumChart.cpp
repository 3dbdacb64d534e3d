/*
 * Draws several keys' spectra on one log-log chart as an image, with frequency across, amplitude
 * up, one coloured line per key and a legend on the right. It first scans every key's positive
 * bins above bin 0 for the axis ranges. It then draws the frame, the decade grid and labels, and
 * the clipped lines, marking each key's first listed peak when it stands well above that key's
 * floor. With no usable bins, a notice goes in the empty frame instead.
 */
#include "SpectrumChart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// A tone this many times the floor is named on the chart.
constexpr double kMarkedAboveFloor = 4;

// Twelve hues that stand apart on white, dark enough for thin lines.
QColor KeyColour(size_t index)
{
    static const QColor colours[] = {
        {31, 119, 180}, {214, 39, 40},  {44, 160, 44},  {148, 103, 189}, {140, 86, 75},  {227, 119, 194},
        {127, 127, 127}, {188, 140, 0}, {23, 150, 170}, {255, 127, 14},  {57, 59, 121}, {99, 121, 57},
    };
    // Keys past twelve reuse colours, so the thirteenth key takes the first colour again.
    return colours[index % std::size(colours)];
}

// Whole powers of ten from below `low` to above `high`.
std::vector<double> Decades(double low, double high)
{
    std::vector<double> out;
    // The 1.0001 factor keeps a high that is itself a decade, computed slightly low, from losing
    // its last line.
    for (double d = std::pow(10.0, std::floor(std::log10(low))); d <= high * 1.0001; d *= 10)
        out.push_back(d);
    return out;
}

QString Number(double v)
{
    // Values of 100 and above get no decimals; smaller ones get three significant digits, so 45.67
    // shows as "45.7".
    return v >= 100 ? QString::number(v, 'f', 0) : QString::number(v, 'g', 3);
}

} // namespace

QImage DrawSpectrumChart(const std::vector<KeySpectrum> &keys, const QString &unit, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);

    // The axes' ranges over every key's bins above the mean's.
    double fLow = 0, fHigh = 0, aLow = 0, aHigh = 0;
    for (const KeySpectrum &k : keys) {
        // Bin 0 and non-positive amplitudes are skipped because they have no logarithm; zero marks
        // a range not yet set.
        for (size_t b = 1; b < k.amplitude.size(); ++b) {
            const double f = b * k.binWidth, a = k.amplitude[b];
            if (a <= 0)
                continue;
            fLow = fLow == 0 ? f : std::min(fLow, f);
            fHigh = std::max(fHigh, f);
            aLow = aLow == 0 ? a : std::min(aLow, a);
            aHigh = std::max(aHigh, a);
        }
    }
    // Margins are 70 px left for amplitude labels, 130 px right for the legend, 20 px top and 50
    // px bottom for frequency labels and title. An 800 × 500 image gives a 600 × 430 plot at (70,
    // 20).
    const QRect plot(70, 20, size.width() - 70 - 130, size.height() - 20 - 50);
    p.setPen(QColor(60, 60, 60));
    p.drawRect(plot);
    // With nothing usable, or a single frequency, the log scale would divide by zero, so a notice
    // is drawn instead.
    if (fHigh <= fLow || aHigh <= 0) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("没有足够的无触摸数据计算频谱"));
        return image;
    }
    // Amplitudes are kept within four decades of the peak so near-silent bins do not squash the
    // scale. A peak of 2000 keeps aLow at least 0.2, and y() draws anything lower on that floor.
    aLow = std::max(aLow, aHigh * 1e-4);
    const double lf0 = std::log10(fLow), lf1 = std::log10(fHigh);
    const double la0 = std::log10(aLow) - 0.1, la1 = std::log10(aHigh) + 0.1;
    // Positions are linear in log10: with fLow 1 and fHigh 100, frequency 10 lands at the middle
    // of the plot's width.
    auto x = [&](double f) { return plot.left() + (std::log10(f) - lf0) / (lf1 - lf0) * plot.width(); };
    auto y = [&](double a) {
        return plot.bottom() - (std::log10(std::max(a, aLow)) - la0) / (la1 - la0) * plot.height();
    };

    // Grid and labels at whole decades (and 2, 5 between them on the frequency axis).
    p.setPen(QColor(225, 225, 225));
    // With fLow 37 and fHigh 2500, the decades are 10, 100 and 1000, and the lines drawn are 50,
    // 100, 200, 500, 1000 and 2000.
    for (double d : Decades(fLow, fHigh))
        for (double m : {1.0, 2.0, 5.0}) {
            const double f = d * m;
            if (f < fLow || f > fHigh)
                continue;
            p.setPen(QColor(225, 225, 225));
            p.drawLine(QPointF(x(f), plot.top()), QPointF(x(f), plot.bottom()));
            p.setPen(QColor(60, 60, 60));
            p.drawText(QRectF(x(f) - 40, plot.bottom() + 4, 80, 18), Qt::AlignHCenter | Qt::AlignTop, Number(f));
        }
    // The amplitude axis gets lines only at whole decades inside the padded range, with none at 2
    // or 5.
    for (double d : Decades(std::pow(10.0, la0), std::pow(10.0, la1))) {
        if (d < std::pow(10.0, la0) || d > std::pow(10.0, la1))
            continue;
        p.setPen(QColor(225, 225, 225));
        p.drawLine(QPointF(plot.left(), y(d)), QPointF(plot.right(), y(d)));
        p.setPen(QColor(60, 60, 60));
        p.drawText(QRectF(0, y(d) - 9, plot.left() - 6, 18), Qt::AlignRight | Qt::AlignVCenter, Number(d));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + 24, plot.width(), 20), Qt::AlignHCenter,
               QStringLiteral("频率 (%1)").arg(unit));
    p.save();
    p.translate(14, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-100, -10, 200, 20), Qt::AlignCenter, QStringLiteral("幅度 (计数 RMS)"));
    p.restore();

    p.setClipRect(plot);
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeySpectrum &k = keys[i];
        QPainterPath path;
        for (size_t b = 1; b < k.amplitude.size(); ++b) {
            const QPointF at(x(b * k.binWidth), y(k.amplitude[b]));
            if (b == 1)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        p.setPen(QPen(KeyColour(i), 1.5));
        p.drawPath(path);
        // The strongest tone, named where it stands clearly out of the floor.
        if (!k.peaks.empty() && k.peaks.front().amplitude >= kMarkedAboveFloor * k.floor) {
            const SpectrumPeak &top = k.peaks.front();
            // The peak frequency is turned back into the nearest bin (50 at bin width 0.5 is bin
            // 100), capped at the last bin, so the marker sits on the drawn line.
            const size_t bin = std::min(size_t(std::lround(top.frequency / k.binWidth)), k.amplitude.size() - 1);
            const QPointF at(x(top.frequency), y(k.amplitude[bin]));
            p.setBrush(KeyColour(i));
            p.drawEllipse(at, 4, 4);
            p.setBrush(Qt::NoBrush);
            p.setPen(KeyColour(i));
            p.drawText(at + QPointF(7, -6), QStringLiteral("TK%1 %2 %3").arg(QString::number(k.channel),
                                                                             Number(top.frequency), unit));
        }
    }
    p.setClipping(false);

    // The legend, beside the plot so that it covers no line.
    int row = 0;
    for (size_t i = 0; i < keys.size(); ++i, ++row) {
        const QPointF at(plot.right() + 14, plot.top() + 8 + row * 18);
        p.fillRect(QRectF(at.x(), at.y() - 5, 16, 10), KeyColour(i));
        p.setPen(QColor(30, 30, 30));
        p.drawText(QPointF(at.x() + 22, at.y() + 5), QStringLiteral("TK%1").arg(keys[i].channel));
    }
    return image;
}

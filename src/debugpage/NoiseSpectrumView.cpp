/*
 * Shows a noise spectrum for each channel. Sample sets feed a history and mark a RefreshPacer as
 * changed. Each paced or forced refresh asks the history for spectra over the chosen point count,
 * plots each one as a log-log line and fills a table row with its floor and up to three peaks.
 * Frequencies are in hertz when the rate callback gives a positive frame rate, and in cycles per
 * frame otherwise. A hidden view does none of this work until it is shown.
 */
#include "NoiseSpectrumView.h"

#include "views/ChannelColour.h"
#include "views/ColorRefToQColor.h"
#include "views/IsOnScreen.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Hertz values get two decimals below 10 and one from 10 up; cycles per frame always get four.
QString Frequency(double f, bool hertz)
{
    return hertz ? QStringLiteral("%1 Hz").arg(QString::number(f, 'f', f < 10 ? 2 : 1))
                 : QStringLiteral("%1 周期/帧").arg(QString::number(f, 'f', 4));
}

QString Amount(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 1);
}

} // namespace

NoiseSpectrumView::NoiseSpectrumView(QWidget *parent) : QWidget(parent)
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("点数:"), this));
    m_points = new QComboBox(this);
    // Each item stores its count as data, which refresh reads back; index 1 makes 4096 the
    // starting choice.
    for (int n : {1024, 4096, 16384})
        m_points->addItem(QString::number(n), n);
    m_points->setCurrentIndex(1);
    top->addWidget(m_points);
    m_note = new QLabel(this);
    m_note->setTextFormat(Qt::PlainText);
    top->addWidget(m_note, 1);

    m_chart = new QCustomPlot(this);
    m_chart->xAxis->setScaleType(QCPAxis::stLogarithmic);
    m_chart->xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
    m_chart->yAxis->setScaleType(QCPAxis::stLogarithmic);
    m_chart->yAxis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
    m_chart->yAxis->setLabel(QStringLiteral("幅度 (计数 RMS)"));
    // The legend beside the plot, never over a line.
    auto *legendCell = new QCPLayoutGrid;
    // The legend sits in a new layout column with a tiny stretch factor, so it takes only its own
    // width and the axis rect keeps the rest.
    m_chart->plotLayout()->addElement(0, 1, legendCell);
    m_chart->plotLayout()->setColumnStretchFactor(1, 0.001);
    legendCell->addElement(0, 0, m_chart->legend);
    m_chart->legend->setVisible(true);

    m_peaks = new QTableWidget(0, 5, this);
    m_peaks->setHorizontalHeaderLabels({QStringLiteral("通道"), QStringLiteral("底噪"), QStringLiteral("最强"),
                                        QStringLiteral("第二"), QStringLiteral("第三")});
    m_peaks->verticalHeader()->hide();
    m_peaks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_peaks->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_peaks->setMaximumHeight(150);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(m_chart, 1);
    layout->addWidget(m_peaks);

    m_pacer.SetOnScreenCheck([this] { return IsOnScreen(this); }, [this] { return isVisible(); });
    connect(&m_pacer, &RefreshPacer::refresh, this, &NoiseSpectrumView::refresh);
    // A new point count recomputes at once instead of waiting for the pacer.
    connect(m_points, &QComboBox::currentIndexChanged, this, [this] { RefreshNow(); });
    m_note->setText(QStringLiteral("开始调试或回放数据文件后显示各按键差值的噪声频谱（触摸期间的数据不计入）"));
}

void NoiseSpectrumView::StartRun(bool thresholdsKnown)
{
    m_history.StartRun(thresholdsKnown);
    // The previous run's spectra are dropped before the forced refresh recomputes them.
    m_shown.clear();
    RefreshNow();
}

void NoiseSpectrumView::OnSampleSet(const SampleSet &set)
{
    m_history.OnSampleSet(set);
    m_pacer.Changed();
}

void NoiseSpectrumView::RefreshNow()
{
    m_pacer.Cancel();
    refresh();
}

void NoiseSpectrumView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Refreshes skipped while the view was hidden are made up by marking the pacer changed when it
    // is shown.
    m_pacer.Changed();
}

void NoiseSpectrumView::refresh()
{
    if (!isVisible())
        return; // showing the page computes it
    const int points = m_points->currentData().toInt();
    // With no callback or no positive rate, the history gets a rate of 1, so its bin widths come
    // out in cycles per frame.
    const double measured = m_rate ? m_rate() : 0;
    const bool hertz = measured > 0;
    m_shown = m_history.Compute(points, hertz ? measured : 1.0);

    int held = 0;
    for (const KeySpectrum &k : m_shown)
        held = std::max(held, m_history.Held(k.channel));
    m_note->setText(QStringLiteral("最近 %1 帧（共需 %2 帧）；%3；触摸期间的数据不计入")
                        .arg(std::min(held, points))
                        .arg(points)
                        .arg(hertz ? QStringLiteral("帧率 %1 帧/秒").arg(measured, 0, 'f', 1)
                                   : QStringLiteral("帧率未知，频率以周期/帧计")));
    m_chart->xAxis->setLabel(hertz ? QStringLiteral("频率 (Hz)") : QStringLiteral("频率 (周期/帧)"));

    m_chart->clearGraphs();
    double low = 0, high = 0, aLow = 0, aHigh = 0;
    m_peaks->setRowCount(int(m_shown.size()));
    for (size_t i = 0; i < m_shown.size(); ++i) {
        const KeySpectrum &k = m_shown[i];
        QCPGraph *graph = m_chart->addGraph();
        graph->setName(QStringLiteral("TK%1").arg(k.channel, 2, 10, QChar(u'0')));
        graph->setPen(QPen(ColorRefToQColor(ChannelColour(int(i))), 1.2));
        QVector<double> x, y;
        // Bin 0 is skipped, and so is any non-positive amplitude, because a log axis cannot show
        // zero.
        for (size_t b = 1; b < k.amplitude.size(); ++b) {
            if (k.amplitude[b] <= 0)
                continue;
            x << b * k.binWidth;
            y << k.amplitude[b];
            // Zero stands for unset in the running minima; every value fed in is positive, so the
            // first one seeds them.
            low = low == 0 ? x.back() : std::min(low, x.back());
            high = std::max(high, x.back());
            aLow = aLow == 0 ? y.back() : std::min(aLow, y.back());
            aHigh = std::max(aHigh, y.back());
        }
        // The true flag tells QCustomPlot the keys are already sorted; the bins are added in
        // increasing order.
        graph->setData(x, y, true);

        auto cell = [&](int column, const QString &text) { m_peaks->setItem(int(i), column, new QTableWidgetItem(text)); };
        cell(0, graph->name());
        // A spectrum with no segments has no floor to show.
        cell(1, k.segments ? Amount(k.floor) : QStringLiteral("数据不足"));
        for (int p = 0; p < 3; ++p)
            cell(2 + p, p < int(k.peaks.size()) ? QStringLiteral("%1：%2").arg(Frequency(k.peaks[size_t(p)].frequency, hertz),
                                                                          Amount(k.peaks[size_t(p)].amplitude))
                                                : QString());
    }
    // Ranges are set only when two distinct frequencies and a positive amplitude were found;
    // otherwise the axes keep their last range. The lower amplitude bound stays within four
    // decades of the top: with a top of 50 it is no lower than 0.005, and then it is divided by
    // 1.3 for margin.
    if (high > low && aHigh > 0) {
        m_chart->xAxis->setRange(low, high);
        m_chart->yAxis->setRange(std::max(aLow, aHigh * 1e-4) / 1.3, aHigh * 1.3);
    }
    m_chart->replot();
}

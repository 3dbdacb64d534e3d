#pragma once

#include <qcustomplot.h>

#include <functional>

// One chart of the waveform page: QCustomPlot with axes, ticks, zoom and pan,
// whose paints are counted against the drawing pace (the widget paint that
// follows a queued replot runs outside the repaint that asked for it).
class WavePlot : public QCustomPlot
{
    Q_OBJECT
public:
    explicit WavePlot(QWidget *parent = nullptr);

    // Told the CPU seconds of each paint.
    void SetPaintCpuHandler(std::function<void(double seconds)> handler) { m_onPaintCpu = std::move(handler); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(double)> m_onPaintCpu;
};

#pragma once

#include <qcustomplot.h>

#include <functional>
#include <vector>

class WaveLayer;

// One chart of the waveform page: QCustomPlot with axes, ticks, zoom and pan,
// whose paints are counted against the drawing pace (the widget paint that
// follows a queued replot runs outside the repaint that asked for it).
//
// The chart paints its series layer's picture itself, over the paint buffer
// that holds that layer and under the buffers above, so that new points repaint only the
// columns they changed: the paint covers just that strip of every buffer,
// where a layer replot would clear and redraw a whole buffer and the whole
// widget.
class WavePlot : public QCustomPlot
{
    Q_OBJECT
public:
    explicit WavePlot(QWidget *parent = nullptr);

    // Told the CPU seconds of each paint.
    void SetPaintCpuHandler(std::function<void(double seconds)> handler) { m_onPaintCpu = std::move(handler); }

    // The series layer whose picture this chart paints.
    void SetWaveLayer(WaveLayer *layer);
    // New points: brings the series picture up to date and repaints what changed.
    void UpdateWaves();
    // One paint buffer for the picture, the axes and the legend together,
    // the picture drawn into it: for a chart whose every refresh moves the X
    // range (the scrolling display), where the axes are drawn again anyway and
    // a buffer of their own would only add a clear and a blend of the whole
    // chart. New points then replot the chart.
    void SetOneBuffer(bool one);
    bool OneBuffer() const { return m_oneBuffer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class BackgroundFill;
    class LazyClearBuffer;

    void ProvideBuffers();
    bool BufferMayHoldSomething(const QCPAbstractPaintBuffer *buffer) const;

    // Per paint buffer, as QCustomPlot hands them out: whether a layer on it
    // can have drawn anything (an empty readout or selection rectangle draws
    // nothing; painting its buffer would only blend transparent pixels), and
    // which buffer holds the series layer (-1: none).
    int BuffersInUse(std::vector<bool> &inUse) const;

    std::function<void(double)> m_onPaintCpu;
    WaveLayer *m_waves = nullptr;
    bool m_oneBuffer = false;
    mutable std::vector<bool> m_inUse;
};

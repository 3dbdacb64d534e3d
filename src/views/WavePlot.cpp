#include "WavePlot.h"

#include "RefreshPacer.h"
#include "WaveLayer.h"

WavePlot::WavePlot(QWidget *parent) : QCustomPlot(parent) {}

void WavePlot::SetWaveLayer(WaveLayer *layer)
{
    m_waves = layer;
    layer->SetPaintedByChart(true);
}

void WavePlot::UpdateWaves()
{
    if (!m_waves)
        return;
    const QRect changed = m_waves->Update();
    if (!changed.isEmpty())
        update(changed);
}

int WavePlot::WaveBufferIndex() const
{
    // The buffers as QCustomPlot hands them out: the layers up to the first
    // buffered one share buffer 0, a buffered layer has one of its own, and
    // the logical layers after it share the next.
    if (!m_waves || !m_waves->layer() || m_waves->layer()->mode() != QCPLayer::lmBuffered)
        return -1;
    int buffer = 0;
    for (int i = 0; i < layerCount(); ++i) {
        QCPLayer *l = layer(i);
        if (l->mode() != QCPLayer::lmBuffered)
            continue;
        ++buffer;
        if (l == m_waves->layer())
            return buffer;
        if (i + 1 < layerCount() && layer(i + 1)->mode() == QCPLayer::lmLogical)
            ++buffer;
    }
    return -1;
}

void WavePlot::paintEvent(QPaintEvent *event)
{
    const double before = ThreadCpuSeconds();
    const int waves = WaveBufferIndex();
    if (waves < 0 || waves >= mPaintBuffers.size()) {
        QCustomPlot::paintEvent(event);
    } else {
        // As QCustomPlot paints, with the series picture in place of the
        // series layer's (empty) buffer; the painter is clipped to the
        // region asked for, so a strip costs a strip.
        QCPPainter painter(this);
        if (painter.isActive()) {
            if (mBackgroundBrush.style() != Qt::NoBrush)
                painter.fillRect(mViewport, mBackgroundBrush);
            drawBackground(&painter);
            for (int i = 0; i < mPaintBuffers.size(); ++i) {
                if (i != waves) {
                    mPaintBuffers.at(i)->draw(&painter);
                } else if (!m_waves->Picture().isNull() && m_waves->visible()) {
                    painter.save();
                    painter.setClipRect(axisRect()->rect(), Qt::IntersectClip);
                    painter.drawImage(axisRect()->topLeft(), m_waves->Picture());
                    painter.restore();
                }
            }
        }
    }
    if (m_onPaintCpu)
        m_onPaintCpu(ThreadCpuSeconds() - before);
}

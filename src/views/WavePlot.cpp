#include "WavePlot.h"

#include "RefreshPacer.h"
#include "WaveCursor.h"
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

namespace {

bool MayDrawSomething(QCPLayerable *item)
{
    if (!item->realVisibility())
        return false;
    if (auto *cursor = dynamic_cast<WaveCursor *>(item))
        return !cursor->Text().isEmpty() || cursor->Line();
    if (auto *selection = dynamic_cast<QCPSelectionRect *>(item))
        return selection->isActive();
    return true;
}

} // namespace

int WavePlot::BuffersInUse(std::vector<bool> &inUse) const
{
    // The layers up to the first buffered one share buffer 0, a buffered
    // layer has one of its own, and the logical layers after it share the next.
    inUse.assign(size_t(mPaintBuffers.size()), false);
    int waves = -1, buffer = 0;
    for (int i = 0; i < layerCount(); ++i) {
        QCPLayer *l = layer(i);
        if (l->mode() == QCPLayer::lmBuffered)
            ++buffer;
        if (m_waves && l == m_waves->layer())
            waves = buffer;
        if (buffer < int(inUse.size()) && l->visible() && !inUse[size_t(buffer)])
            for (QCPLayerable *child : l->children())
                if (MayDrawSomething(child)) {
                    inUse[size_t(buffer)] = true;
                    break;
                }
        if (l->mode() == QCPLayer::lmBuffered && i + 1 < layerCount() && layer(i + 1)->mode() == QCPLayer::lmLogical)
            ++buffer;
    }
    return waves;
}

void WavePlot::paintEvent(QPaintEvent *event)
{
    const double before = ThreadCpuSeconds();
    const int waves = BuffersInUse(m_inUse);
    if (waves < 0 || waves >= mPaintBuffers.size()) {
        QCustomPlot::paintEvent(event);
    } else {
        // As QCustomPlot paints, with the series picture drawn over the
        // buffer that holds the series layer (which leaves it empty) and
        // under the buffers above; the painter is clipped to the region
        // asked for, so a strip costs a strip.
        QCPPainter painter(this);
        if (painter.isActive()) {
            if (mBackgroundBrush.style() != Qt::NoBrush)
                painter.fillRect(mViewport, mBackgroundBrush);
            drawBackground(&painter);
            for (int i = 0; i < mPaintBuffers.size(); ++i) {
                if (m_inUse[size_t(i)])
                    mPaintBuffers.at(i)->draw(&painter);
                if (i == waves && !m_waves->Picture().isNull() && m_waves->visible()) {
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

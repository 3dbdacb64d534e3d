#include "WavePlot.h"

#include "RefreshPacer.h"
#include "WaveCursor.h"
#include "WaveLayer.h"

namespace {

// The bottom paint buffer. The background fill below writes every pixel of
// it on each replot, so the clear before would be a wasted pass over the
// whole chart.
class FilledBuffer : public QCPPaintBufferPixmap
{
public:
    using QCPPaintBufferPixmap::QCPPaintBufferPixmap;
    void clear(const QColor &) override {}
};

} // namespace

// A buffer above the bottom one. Every replot clears every buffer, a pass over
// the whole chart each; one whose layers drew nothing since it was last
// cleared (the readout and selection when not in use) is left as it is.
class WavePlot::LazyClearBuffer : public QCPPaintBufferPixmap
{
public:
    LazyClearBuffer(const QSize &size, double ratio, const WavePlot *plot)
        : QCPPaintBufferPixmap(size, ratio), m_plot(plot)
    {
    }
    void clear(const QColor &colour) override
    {
        if (m_clean && colour == Qt::transparent)
            return;
        QCPPaintBufferPixmap::clear(colour);
        m_clean = colour == Qt::transparent;
    }
    QCPPainter *startPainting() override
    {
        if (m_plot->BufferMayHoldSomething(this))
            m_clean = false;
        return QCPPaintBufferPixmap::startPainting();
    }

protected:
    void reallocateBuffer() override
    {
        QCPPaintBufferPixmap::reallocateBuffer();
        m_clean = false;
    }

private:
    const WavePlot *m_plot;
    bool m_clean = false;
};

// The chart's background brush over the whole chart, first thing on the
// bottom layer: the bottom buffer is opaque then and goes to the screen as a
// copy, with no fill beneath and no blending.
class WavePlot::BackgroundFill : public QCPLayerable
{
public:
    explicit BackgroundFill(WavePlot *plot) : QCPLayerable(plot), m_plot(plot)
    {
        moveToLayer(plot->layer(QStringLiteral("background")), true);
    }

protected:
    // A layer clips its children to this, one pixel up: one row more, so
    // that the bottom row is filled too.
    QRect clipRect() const override { return mParentPlot->viewport().adjusted(0, 0, 0, 1); }
    void applyDefaultAntialiasingHint(QCPPainter *) const override {}
    void draw(QCPPainter *painter) override
    {
        const bool buffered = !painter->modes().testFlag(QCPPainter::pmNoCaching)
                              && !painter->modes().testFlag(QCPPainter::pmVectorized);
        painter->save();
        if (buffered)
            painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(mParentPlot->viewport(), m_plot->mBackgroundBrush.style() == Qt::NoBrush
                                                       ? QBrush(Qt::transparent)
                                                       : m_plot->mBackgroundBrush);
        painter->restore();
    }

private:
    WavePlot *m_plot;
};

WavePlot::WavePlot(QWidget *parent) : QCustomPlot(parent)
{
    mPaintBuffers.clear();
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(new FilledBuffer(viewport().size(), mBufferDevicePixelRatio)));
    new BackgroundFill(this);
    // Before QCustomPlot sets up its buffers for a replot (it adds plain ones
    // where it needs more): the buffers above the bottom one are ours.
    connect(this, &QCustomPlot::beforeReplot, this, &WavePlot::ProvideBuffers);
}

void WavePlot::ProvideBuffers()
{
    // As many as QCustomPlot will use: one up to the first buffered layer,
    // one per buffered layer, one after it for the logical layers above.
    int count = 1;
    for (int i = 0; i < layerCount(); ++i)
        if (layer(i)->mode() == QCPLayer::lmBuffered)
            count += i + 1 < layerCount() && layer(i + 1)->mode() == QCPLayer::lmLogical ? 2 : 1;
    while (mPaintBuffers.size() > count)
        mPaintBuffers.removeLast();
    for (int i = 1; i < mPaintBuffers.size(); ++i)
        if (!dynamic_cast<LazyClearBuffer *>(mPaintBuffers.at(i).data()))
            mPaintBuffers[i].reset(new LazyClearBuffer(viewport().size(), mBufferDevicePixelRatio, this));
    while (mPaintBuffers.size() < count)
        mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
            new LazyClearBuffer(viewport().size(), mBufferDevicePixelRatio, this)));
}

bool WavePlot::BufferMayHoldSomething(const QCPAbstractPaintBuffer *buffer) const
{
    BuffersInUse(m_inUse);
    for (int i = 0; i < mPaintBuffers.size(); ++i)
        if (mPaintBuffers.at(i).data() == buffer)
            return m_inUse[size_t(i)];
    return true;
}

void WavePlot::SetWaveLayer(WaveLayer *layer)
{
    m_waves = layer;
    layer->SetPaintedByChart(!m_oneBuffer);
}

void WavePlot::UpdateWaves()
{
    if (!m_waves)
        return;
    const QRect changed = m_waves->Update();
    if (changed.isEmpty())
        return;
    if (m_oneBuffer)
        replot(rpQueuedRefresh);
    else
        update(changed);
}

void WavePlot::SetOneBuffer(bool one)
{
    if (one == m_oneBuffer)
        return;
    m_oneBuffer = one;
    // The layers then share the bottom buffer, the picture drawn in order.
    if (QCPLayer *axes = layer(WaveLayer::kOverLayer))
        axes->setMode(one ? QCPLayer::lmLogical : QCPLayer::lmBuffered);
    if (m_waves)
        m_waves->SetPaintedByChart(!one);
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
            // The bottom buffer holds the background, every pixel of it.
            drawBackground(&painter);
            for (int i = 0; i < mPaintBuffers.size(); ++i) {
                if (i == 0 && mBackgroundPixmap.isNull()) {
                    painter.setCompositionMode(QPainter::CompositionMode_Source);
                    mPaintBuffers.at(i)->draw(&painter);
                    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                } else if (m_inUse[size_t(i)]) {
                    mPaintBuffers.at(i)->draw(&painter);
                }
                if (i == waves && !m_oneBuffer && m_waves->HasPicture() && m_waves->visible()) {
                    painter.save();
                    painter.setClipRect(axisRect()->rect(), Qt::IntersectClip);
                    m_waves->DrawPicture(&painter, axisRect()->topLeft());
                    painter.restore();
                }
            }
        }
    }
    if (m_onPaintCpu)
        m_onPaintCpu(ThreadCpuSeconds() - before);
}

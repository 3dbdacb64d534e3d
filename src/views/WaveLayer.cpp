#include "WaveLayer.h"

#include "WaveStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Sample number of point i of a series (i within the points held).
double PointX(const FrameHistory &timeline, const SeriesHistory &series, uint64_t i)
{
    for (const SeriesHistory::Stretch &s : series.stretches())
        if (i < s.last)
            return double(timeline.x(s.timelineFirst + (i - s.first)));
    return 0;
}

bool Near(double a, double b, double scale)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(scale));
}

} // namespace

const QString WaveLayer::kOverLayer = QStringLiteral("axes");

WaveLayer::WaveLayer(QCustomPlot *plot) : QCPLayerable(plot)
{
    const QString name = QStringLiteral("waves");
    if (!plot->layer(name))
        plot->addLayer(name, plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    QCPLayer *own = plot->layer(name);
    // No buffer of its own (every buffer is cleared on each replot): the
    // layer shares the grid's, and the layer above starts the next buffer, so
    // that a chart painting the picture itself has a place between the two.
    own->setMode(QCPLayer::lmLogical);
    if (QCPLayer *over = plot->layer(kOverLayer)) {
        over->setMode(QCPLayer::lmBuffered);
        // The layer above the axes would get a buffer of its own (a buffered
        // layer keeps one to itself): what is on it moves down onto theirs.
        QCPLayer *above = over->index() + 1 < plot->layerCount() ? plot->layer(over->index() + 1) : nullptr;
        if (above && above->mode() == QCPLayer::lmLogical && above->name() == QStringLiteral("legend"))
            plot->removeLayer(above);
    }
    setLayer(own);
    // What the picture shows is clipped to the axis rectangle by its own size.
    setAntialiased(false);
}

bool WaveLayer::SetLines(const WaveStore *store, std::vector<Line> lines)
{
    const bool same = store == m_store && lines.size() == m_lines.size()
                      && std::equal(lines.begin(), lines.end(), m_lines.begin(), [](const Line &a, const Line &b) {
                             return a.entry == b.entry && a.id == b.id && a.colour == b.colour;
                         });
    if (same)
        return false;
    // A series kept its place: keep its summary.
    std::vector<Kept> kept(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = 0; j < m_lines.size(); ++j)
            if (m_lines[j].id == lines[i].id && m_lines[j].entry == lines[i].entry) {
                kept[i].summary = std::move(m_kept[j].summary);
                kept[i].points = std::move(m_kept[j].points);
            }
    m_kept = std::move(kept);
    m_store = store;
    m_lines = std::move(lines);
    m_linesChanged = true;
    return true;
}

qint64 WaveLayer::SummaryBytes() const
{
    qint64 total = 0;
    for (const Kept &k : m_kept)
        total += qint64(k.summary.bytes() + k.points.bytes());
    return total;
}

void WaveLayer::draw(QCPPainter *painter)
{
    if (painter->modes().testFlag(QCPPainter::pmVectorized)) {
        DrawVectors(painter);
        return;
    }
    Update();
    if (m_image.isNull() || (m_paintedByChart && !painter->modes().testFlag(QCPPainter::pmNoCaching)))
        return;
    DrawPicture(painter, mParentPlot->axisRect()->topLeft());
}

void WaveLayer::DrawPicture(QPainter *painter, QPoint topLeft) const
{
    const int w = m_image.width(), h = m_image.height();
    painter->drawImage(topLeft, m_image, QRect(m_ring, 0, w - m_ring, h));
    if (m_ring > 0)
        painter->drawImage(topLeft + QPoint(w - m_ring, 0), m_image, QRect(0, 0, m_ring, h));
}

QImage WaveLayer::Picture() const
{
    if (m_ring == 0 || m_image.isNull())
        return m_image;
    QImage picture(m_image.size(), m_image.format());
    const size_t right = size_t(m_image.width() - m_ring) * 4, left = size_t(m_ring) * 4;
    for (int r = 0; r < m_image.height(); ++r) {
        const uchar *in = m_image.constScanLine(r);
        uchar *out = picture.scanLine(r);
        std::memcpy(out, in + left, right);
        std::memcpy(out + right, in, left);
    }
    return picture;
}

QRect WaveLayer::Update()
{
    QCPAxisRect *rect = mParentPlot->axisRect();
    const QSize size = rect->size();
    const QCPRange xr = mParentPlot->xAxis->range(), yr = mParentPlot->yAxis->range();
    m_lastPoints = 0;
    m_lastColumns = 0;
    m_lastFull = false;
    if (!m_store || size.width() <= 0 || size.height() <= 0 || !(xr.upper > xr.lower) || !(yr.upper > yr.lower)) {
        const bool had = !m_image.isNull();
        m_image = QImage();
        m_valid = false;
        return had ? rect->rect() : QRect();
    }
    const int columns = size.width();
    const double width = (xr.upper - xr.lower) / columns;

    // Whole columns the picture moved by, when only that changed.
    int shift = 0;
    bool whole = !m_valid || m_linesChanged || m_image.size() != size || !Near(width, m_width, width)
                 || yr.lower != m_yLower || yr.upper != m_yUpper;
    if (!whole) {
        const double moved = (xr.lower - m_lower) / width;
        const double rounded = std::round(moved);
        if (std::abs(moved - rounded) > 1e-6 || std::abs(rounded) >= columns)
            whole = true;
        else
            shift = int(rounded);
    }
    auto columnOf = [&](double x) {
        return int(std::floor(std::clamp((x - xr.lower) / width, -1.0, double(columns) + 1)));
    };

    // What is to be drawn again: columns [0, left) and [right, newest).
    // Right of the newest point nothing was drawn and nothing is to be drawn
    // (the compressed display keeps up to a tenth of the chart free there).
    int left = 0, right = columns, newest = 0;
    if (!whole) {
        right = shift > 0 ? columns - shift : columns;
        left = shift < 0 ? -shift : 0;
        bool anyNew = shift != 0;
        const FrameHistory &timeline = m_store->timeline();
        for (size_t i = 0; i < m_lines.size() && !whole; ++i) {
            const SeriesHistory *history = m_store->series(m_lines[i].entry).history.get();
            const Kept &k = m_kept[i];
            if (!history)
                continue;
            if (history->end() < k.end || history->begin() < k.begin) {
                whole = true; // the series was cut back or refilled
                break;
            }
            if (history->begin() > k.begin && k.end > k.begin) {
                // Dropped points: their columns, up to the new first point's.
                const int from = columnOf(k.firstX);
                const int to = history->count() ? columnOf(PointX(timeline, *history, history->begin())) : columns;
                if (from < columns && to >= 0)
                    left = std::max(left, std::min(columns, to + 1));
                anyNew = true;
            }
            if (history->end() > k.end) {
                const double firstNew = PointX(timeline, *history, std::max(k.end, history->begin()));
                if (k.end > k.begin && firstNew < k.lastX) {
                    whole = true; // numbering went back: new points land among the old
                    break;
                }
                const int from = k.end > k.begin ? columnOf(k.lastX) : columnOf(firstNew);
                right = std::min(right, std::max(from, 0));
                newest = std::max(newest, columnOf(PointX(timeline, *history, history->end() - 1)) + 1);
                anyNew = true;
            }
        }
        if (!whole && !anyNew)
            return {}; // nothing changed
        if (!whole && left >= right)
            whole = true;
    }
    // A moved picture keeps stale columns on the right: those are drawn too.
    const int drawEnd = whole || shift != 0 ? columns : std::clamp(newest, right, columns);

    if (whole) {
        // Every pixel is written below: the old picture's memory can be reused.
        if (m_image.size() != size || m_image.format() != QImage::Format_ARGB32_Premultiplied)
            m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_ring = 0;
        left = 0;
        right = 0;
    } else if (shift != 0) {
        m_ring = ((m_ring + shift) % columns + columns) % columns;
    }
    m_lower = xr.lower;
    m_width = width;
    m_yLower = yr.lower;
    m_yUpper = yr.upper;
    m_valid = true;
    m_linesChanged = false;
    m_lastFull = whole;

    if (left > 0)
        DrawColumns(0, left, false);
    if (right < drawEnd)
        DrawColumns(right, drawEnd, whole);
    const QRect all = rect->rect();
    QRect changed;
    if (whole || shift != 0)
        changed = all;
    else {
        if (left > 0)
            changed |= QRect(all.left(), all.top(), left, all.height());
        if (right < drawEnd)
            changed |= QRect(all.left() + right, all.top(), drawEnd - right, all.height());
    }

    // Remember where each series stands.
    const FrameHistory &timeline = m_store->timeline();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const SeriesHistory *history = m_store->series(m_lines[i].entry).history.get();
        Kept &k = m_kept[i];
        k.begin = history ? history->begin() : 0;
        k.end = history ? history->end() : 0;
        if (history && history->count()) {
            k.firstX = PointX(timeline, *history, history->begin());
            k.lastX = PointX(timeline, *history, history->end() - 1);
        }
    }
    return changed;
}

void WaveLayer::DrawColumns(int first, int end, bool whole)
{
    const int rows = m_image.height(), columns = m_image.width();
    m_raster.Reset(first, end, rows);
    const FrameHistory &timeline = m_store->timeline();
    const double xLow = m_lower + m_width * first, xHigh = m_lower + m_width * end;
    // Row r is centred on r; the lower edge of the range lies on the last row.
    const double yScale = double(rows) / (m_yUpper - m_yLower);
    const double perColumn = 1.0 / m_width;
    // A series of up to this many points is drawn point by point.
    const uint64_t few = uint64_t(4) * uint64_t(columns);
    // Top line first, each drawn beneath the ones before: a column that noisy
    // lines cover wholly is written once, not once per line.
    for (size_t i = m_lines.size(); i-- > 0 && !m_raster.AllCovered();) {
        const WaveStore::Series &s = m_store->series(m_lines[i].entry);
        if (!s.history || s.history->count() == 0)
            continue;
        m_points.clear();
        // A series in full view comes from what is kept of it (every point
        // while short, a summary when long), the rest straight from the store.
        Kept &k = m_kept[i];
        const bool fromKept = whole
                              && (s.history->count() <= few
                                      ? k.points.points(timeline, *s.history, s.id, xLow, xHigh, few, m_points)
                                      : k.summary.points(timeline, *s.history, s.id, xLow, xHigh, end - first, m_points));
        if (whole && s.history->count() > few)
            k.points.release();
        if (!fromKept)
            DecimateSeries(timeline, *s.history, xLow, xHigh, end - first, m_points);
        m_lastPoints += qint64(m_points.size());
        for (ScreenPoint &p : m_points) {
            p.x = (p.x - m_lower) * perColumn;
            p.y = double(rows - 1) - (p.y - m_yLower) * yScale;
        }
        m_raster.DrawLineBelow(m_points.data(), m_points.size(), 0xff000000u | m_lines[i].colour);
    }
    // Into the picture's columns, which go round after the chart's column
    // columns - m_ring.
    auto *image = reinterpret_cast<uint32_t *>(m_image.bits());
    const ptrdiff_t pixelsPerRow = m_image.bytesPerLine() / 4;
    const int wrap = columns - m_ring;
    if (first < wrap)
        m_raster.CopyInto(image, pixelsPerRow, first, std::min(end, wrap), m_ring);
    if (end > wrap)
        m_raster.CopyInto(image, pixelsPerRow, std::max(first, wrap), end, -wrap);
    m_lastColumns += end - first;
}

void WaveLayer::DrawVectors(QCPPainter *painter)
{
    // A vector picture (PDF) gets lines, not pixels: the same column summaries
    // as a polyline per series, clipped to the axis rectangle.
    if (!m_store)
        return;
    QCPAxisRect *rect = mParentPlot->axisRect();
    QCPAxis *x = mParentPlot->xAxis, *y = mParentPlot->yAxis;
    const QCPRange xr = x->range();
    const int columns = std::max(rect->width(), 1);
    if (!(xr.upper > xr.lower))
        return;
    painter->save();
    painter->setClipRect(rect->rect());
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPolygonF line;
    for (const Line &l : m_lines) {
        const WaveStore::Series &s = m_store->series(l.entry);
        if (!s.history || s.history->count() == 0)
            continue;
        m_points.clear();
        DecimateSeries(m_store->timeline(), *s.history, xr.lower, xr.upper, columns, m_points);
        line.resize(qsizetype(m_points.size()));
        for (size_t i = 0; i < m_points.size(); ++i)
            line[qsizetype(i)] = QPointF(x->coordToPixel(m_points[i].x), y->coordToPixel(m_points[i].y));
        painter->setPen(QPen(QColor::fromRgb(l.colour), 0));
        painter->drawPolyline(line);
    }
    painter->restore();
}

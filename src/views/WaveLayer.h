#pragma once

#include "SeriesPointCache.h"
#include "SeriesSummaryCache.h"
#include "SpanRaster.h"

#include <QImage>
#include <QRgb>

#include <qcustomplot.h>

#include <cstdint>
#include <vector>

class WaveStore;

// The series of one chart, drawn by us rather than as QCustomPlot graphs (the
// chart keeps its axes, ticks, zoom and pan). The layer keeps its picture from
// one drawing to the next and brings it up to date with the store each time
// the chart draws:
//  - new points: only the columns from the last point drawn on are drawn again;
//  - the X range moved by whole columns (the scrolling display): the picture
//    moves and only the uncovered columns are drawn;
//  - points dropped (the scrolling display's limit, the memory budget): their
//    columns are drawn again;
//  - anything else (the X or Y range, the size, the series or their colours
//    changed, sample numbers went back): the whole picture is drawn again.
// Each series is summarised per pixel column (DecimateSeries, or for a series
// in full view the kept summary when long, its kept points when short) and
// drawn by a SpanRaster.
class WaveLayer : public QCPLayerable
{
public:
    // On a layer of its own above the plot's grid, below the axes' buffer,
    // so that new points alone need not redraw axes and ticks.
    explicit WaveLayer(QCustomPlot *plot);
    // The layer for what is drawn over the picture (legend, notes): the axes',
    // which has the paint buffer above the picture to itself.
    static const QString kOverLayer;

    struct Line
    {
        int entry;     // the store's series table entry
        uint64_t id;   // the series' id; another id is another series
        QRgb colour;
    };
    // The series to draw, in order (later on top), from this store; true when
    // they differ from the last ones.
    bool SetLines(const WaveStore *store, std::vector<Line> lines);
    // Brings the picture up to date now (drawing the chart does it too) and
    // returns the part of the chart it changed, in the chart's coordinates
    // (empty when nothing changed).
    QRect Update();
    // Set by a chart that paints the picture onto the screen itself (WavePlot):
    // the layer then leaves its paint buffer empty, so that new points repaint
    // only their columns instead of the whole buffer and widget. Exports
    // still get the picture.
    void SetPaintedByChart(bool painted) { m_paintedByChart = painted; }

    const std::vector<Line> &Lines() const { return m_lines; }
    // The picture as last drawn, the size of the axis rectangle.
    QImage Picture() const;
    bool HasPicture() const { return !m_image.isNull(); }
    // Draws the picture with its top left corner at `topLeft`.
    void DrawPicture(QPainter *painter, QPoint topLeft) const;
    // Points handed to the raster by the last update, whether that update drew
    // the whole picture, and how many columns it drew.
    qint64 LastPointCount() const { return m_lastPoints; }
    bool LastUpdateWasFull() const { return m_lastFull; }
    int LastColumnsDrawn() const { return m_lastColumns; }
    // Memory of the kept summaries.
    qint64 SummaryBytes() const;

protected:
    void applyDefaultAntialiasingHint(QCPPainter *) const override {}
    void draw(QCPPainter *painter) override;

private:
    struct Kept
    {
        uint64_t begin = 0, end = 0; // the series' points when last drawn
        double firstX = 0, lastX = 0;
        SeriesSummaryCache summary; // a long series in full view
        SeriesPointCache points;    // a short one
    };
    void DrawColumns(int first, int end, bool whole);
    void DrawVectors(QCPPainter *painter);

    const WaveStore *m_store = nullptr;
    std::vector<Line> m_lines;
    std::vector<Kept> m_kept;
    bool m_linesChanged = true;
    bool m_paintedByChart = false;

    // The picture's columns go round: the chart's column c is the image's
    // column (c + m_ring) % width, so that moving the picture by whole columns
    // (the scrolling display, every refresh) moves this instead of every pixel.
    QImage m_image;
    int m_ring = 0;
    bool m_valid = false;
    double m_lower = 0, m_width = 1; // X at the left edge, X per column
    double m_yLower = 0, m_yUpper = 1;

    SpanRaster m_raster;
    std::vector<ScreenPoint> m_points;
    qint64 m_lastPoints = 0;
    bool m_lastFull = false;
    int m_lastColumns = 0;
};

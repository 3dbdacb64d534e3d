#pragma once

#include "AxisRangeProfile.h"
#include "CursorPair.h"

#include <QObject>
#include <QPointF>

#include <array>
#include <functional>

class QAction;
class QCustomPlot;
class QMenu;
class WaveTimeAxis;
class CursorMarks;

// Cursors A and B for measuring between two points of the charts: Shift+click
// places A, Shift+right click B, each on the stored point nearest to the click
// (or the menu's "光标 A 放在此处" / "光标 B 放在此处" where the menu was
// opened); Escape or "清除光标" removes them. Each cursor is a vertical line on
// every chart of the layout (split charts share their X axis); the chart last
// clicked shows the readout of both and their difference in its top right corner. They
// are drawn on the charts, so the saved picture shows them as on screen.
class WaveCursorPair : public QObject
{
    Q_OBJECT
public:
    // The stored point nearest to a pixel of a chart (not found: none near).
    using Finder = std::function<Readout(int chart, QPointF pos)>;

    WaveCursorPair(const std::array<QCustomPlot *, kWaveChartCount> &charts, Finder finder, const WaveTimeAxis &time,
                   QObject *parent = nullptr);

    // The three menu items, each with its command id in the "commandId" property.
    void AddMenuItems(QMenu *menu, int placeAId, int placeBId, int clearId);
    // Where the menu opens: a chart and its pixel, or chart -1 (not over one).
    void SetMenuPoint(int chart, QPointF pos);

    // Places cursor A (which 0) or B (1) on the point nearest to `pos` of the
    // chart; false, changing nothing, when no point is near.
    bool Place(int which, int chart, QPointF pos);
    void Clear();

    const CursorPair &Cursors() const { return m_cursors; }
    // The readout the charts show (CursorPairText); empty without cursors.
    const QString &Text() const { return m_text; }
    // The chart that shows the readout.
    int TextChart() const { return m_textChart; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    std::array<QCustomPlot *, kWaveChartCount> m_charts;
    Finder m_find;
    const WaveTimeAxis &m_time;
    std::array<CursorMarks *, kWaveChartCount> m_marks = {};
    CursorPair m_cursors;
    QString m_text;
    int m_textChart = 0;
    static constexpr double kClickSlop = 4; // pixels a click may move and stay one
    QPointF m_pressAt;
    int m_menuChart = -1;
    QPointF m_menuPos;
    QAction *m_placeA = nullptr;
    QAction *m_placeB = nullptr;
    QAction *m_clear = nullptr;
};

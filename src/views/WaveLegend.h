#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QString>

#include <vector>

// The legend of a waveform chart: an entry per key with the swatch of its
// series' colour (two in the combined layout: base, then current) and its
// name, in one column right of the plot area, which gives it the room, so
// it never covers data. Longer than the chart, it scrolls with the wheel. A
// key that is not shown keeps its entry, greyed, so that it can be clicked
// back. Part of the chart: a saved picture shows it too.
class WaveLegend : public QCPLayerable
{
    Q_OBJECT
public:
    struct Entry
    {
        QString name;
        QColor colour;
        QColor second; // the current values' colour in the combined layout; invalid: none
        int channel = -1;
        bool shown = true;
        bool operator==(const Entry &) const = default;
    };

    explicit WaveLegend(QCustomPlot *chart);

    // True when the entries changed.
    bool SetEntries(std::vector<Entry> entries);
    // Shows or hides the legend; the plot area gives it room or takes it back.
    void Show(bool on);
    const std::vector<Entry> &Entries() const { return m_entries; }

    // The room the legend needs right of the plot area (0 without entries).
    int Width() const { return m_width; }
    // Where the legend's box lies on the chart (empty without entries).
    QRect Box() const;
    // Entry i's line on the chart; empty while it is scrolled out of view.
    QRect EntryRect(int i) const;
    // The entry under a point of the chart, or -1.
    int EntryAt(QPoint pos) const;
    // The first entry in view, and scrolling by whole entries.
    int FirstShown() const { return m_first; }
    void ScrollBy(int entries);

signals:
    // A left click on a key's entry, with the keyboard modifiers held.
    void keyClicked(int channel, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;
    QRect clipRect() const override;

private:
    struct Layout
    {
        QRect box;
        int rows = 0, lineHeight = 0, swatches = 1;
    };
    Layout layout() const;
    void makeRoom();
    int measure() const;

    std::vector<Entry> m_entries;
    QMargins m_margins; // the plot area's own, without the legend
    int m_first = 0;
    int m_width = 0;
};

#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QString>

#include <vector>

// The legend in the top left corner of a waveform chart: a swatch of each shown
// series' colour and its name, in as many columns as the chart's height needs.
// It is part of the chart, so a saved picture shows it too.
class WaveLegend : public QCPLayerable
{
public:
    struct Entry
    {
        QString name;
        QColor colour;
        bool operator==(const Entry &) const = default;
    };

    explicit WaveLegend(QCustomPlot *chart);

    // True when the entries changed.
    bool SetEntries(std::vector<Entry> entries);
    const std::vector<Entry> &Entries() const { return m_entries; }

    // Where the legend's box lies on the chart (empty without entries).
    QRect Box() const;

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;
    QRect clipRect() const override;

private:
    struct Layout
    {
        QRect box;
        int rows = 0, columnWidth = 0, lineHeight = 0;
    };
    Layout layout() const;

    std::vector<Entry> m_entries;
};

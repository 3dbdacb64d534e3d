#pragma once

#include <qcustomplot.h>

#include <QPoint>
#include <QString>

#include <optional>

// What a waveform chart draws for the mouse: the readout text beside the
// cursor, and a thin vertical line at a sample number (in the split layout
// every chart shows the line of the chart under the mouse). On a layer of its
// own above the data, so moving the mouse redraws only this layer.
class WaveCursor : public QCPLayerable
{
public:
    static const QString kLayer;

    explicit WaveCursor(QCustomPlot *chart);

    // The text near the pixel position `at`; an empty text shows none.
    void SetText(const QString &text, QPoint at);
    // The vertical line at sample number x, or none.
    void SetLine(std::optional<double> x);
    void Clear();

    const QString &Text() const { return m_text; }
    std::optional<double> Line() const { return m_line; }
    // Where the text's box is drawn (empty without text).
    QRect TextBox() const;

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;
    QRect clipRect() const override;

private:
    QString m_text;
    QPoint m_at;
    std::optional<double> m_line;
};

/*
 * Renders the visible charts into an in-memory PDF with a single page the size of the widget in
 * points. Each chart is drawn as vectors at its offset within the page.
 */
#include "ChartsPdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QWidget>

#include <qcustomplot.h>

QByteArray ChartsPdf(const QWidget *page, const std::vector<QCustomPlot *> &charts)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    if (!buffer.open(QIODevice::WriteOnly) || page->width() <= 0 || page->height() <= 0)
        return {};
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Kelvra"));
        writer.setTitle(QStringLiteral("波形"));
        writer.setResolution(72); // one point per pixel
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(page->size()), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QCPPainter painter;
        if (!painter.begin(&writer))
            return {};
        // Vectorized, uncached mode keeps cached pixmap labels out of the PDF.
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        painter.fillRect(QRect(QPoint(0, 0), page->size()), Qt::white);
        for (QCustomPlot *chart : charts) {
            if (chart->isHidden())
                continue;
            painter.save();
            // The offset from mapTo places the chart where it sits on the page, and the clip stops
            // it from drawing over its neighbours.
            painter.translate(chart->mapTo(page, QPoint(0, 0)));
            painter.setClipRect(QRect(QPoint(0, 0), chart->size()));
            chart->toPainter(&painter, chart->width(), chart->height());
            painter.restore();
        }
        painter.end();
    }
    return pdf;
}

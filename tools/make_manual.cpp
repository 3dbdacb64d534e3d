// Renders the user manual from HTML into the PDF that the help menu opens.
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QtMath>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextFrame>

#include <cstdio>

namespace {

bool IsHeading(const QTextBlock &block)
{
    return block.blockFormat().headingLevel() > 0;
}

// A heading at the foot of a page, with its text on the next, starts the next
// page instead. The document is laid out page by page; a heading whose block
// and the first line of what follows do not end on the same page gets a page
// break before it, and the layout is done again from there.
void KeepHeadingsWithText(QTextDocument &document)
{
    const qreal pageHeight = document.pageSize().height();
    for (int pass = 0; pass < 200; ++pass) {
        bool moved = false;
        QAbstractTextDocumentLayout *layout = document.documentLayout();
        layout->documentSize(); // the whole document laid out, not only what was asked for
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (!IsHeading(block) || !block.next().isValid() || IsHeading(block.next()))
                continue;
            const QRectF heading = layout->blockBoundingRect(block);
            // Where the first line of what follows lies: the layout moves a line
            // that does not fit (a picture) to the next page, within its block.
            const QRectF next = layout->blockBoundingRect(block.next());
            const QTextLayout *lines = block.next().layout();
            const qreal nextLine = next.top() + (lines && lines->lineCount() > 0 ? lines->lineAt(0).y() + 1 : 1);
            if (int(nextLine / pageHeight) == int(heading.top() / pageHeight))
                continue;
            // The break goes before the first of the headings that lead to the text.
            QTextBlock first = block;
            while (first.previous().isValid() && IsHeading(first.previous()))
                first = first.previous();
            if (first.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue; // starts a page already: the text is just long
            for (QTextBlock b = first; b != block.next(); b = b.next()) {
                QTextBlockFormat format = b.blockFormat();
                format.setPageBreakPolicy(b == first ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
                QTextCursor(b).setBlockFormat(format);
            }
            moved = true;
            break; // everything after it moved: lay out again
        }
        if (!moved)
            return;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_manual <manual.html> <output.pdf>\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_manual: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    QFont font;
    // A font whose characters map back to their own code points in the PDF, so
    // that its text can be searched and copied (with a CJK font that also
    // covers the Kangxi radicals, the PDF maps 手 to the radical ⼿ and digits
    // get lost).
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), font.family()});
    font.setPointSize(11);
    document.setDefaultFont(font);
    // Pictures are named relative to the HTML file, not to wherever the build runs:
    // the document loads them from the current folder, so work from the HTML's.
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QDir::setCurrent(QFileInfo(source).absolutePath());
    document.setHtml(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(output);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // The margins are the document's own, so that each page's view is the
    // whole page: the layout also draws the last line above a view (clipped),
    // and only outside the page is such a line no text of that page. Drawn
    // into a margin it would be, and a paragraph crossing a page break would
    // be in the PDF twice.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QStringLiteral("触摸调试手册"));
    writer.setCreator(QStringLiteral("Kelvra"));

    // Laid out in screen pixels, as the pictures are sized; the painter scales
    // to the writer's resolution. The foot of each page keeps room for its number.
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const qreal scale = writer.resolution() / dpi;
    const auto mm = [dpi](qreal millimetres) { return millimetres / 25.4 * dpi; };
    const QSizeF page = QSizeF(writer.pageLayout().fullRectPixels(writer.resolution()).size()) / scale;
    const qreal footer = 28;
    const qreal bottom = mm(12) + footer;
    document.setDocumentMargin(0);
    QTextFrameFormat margins = document.rootFrame()->frameFormat();
    margins.setLeftMargin(mm(18));
    margins.setRightMargin(mm(18));
    margins.setTopMargin(mm(16));
    margins.setBottomMargin(bottom);
    document.rootFrame()->setFrameFormat(margins);
    document.setPageSize(page);
    KeepHeadingsWithText(document);

    QPainter painter(&writer);
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const int pages = qCeil(layout->documentSize().height() / page.height());
    for (int index = 0; index < pages; ++index) {
        if (index > 0)
            writer.newPage();
        painter.save();
        painter.scale(scale, scale);
        const QRectF view(0, index * page.height(), page.width(), page.height());
        painter.translate(0, -index * page.height());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        layout->draw(&painter, context);
        painter.restore();
        painter.save();
        painter.scale(scale, scale);
        QFont numberFont = font;
        numberFont.setPixelSize(12);
        painter.setFont(numberFont);
        painter.drawText(QRectF(0, page.height() - bottom, page.width(), footer), Qt::AlignCenter,
                         QString::number(index + 1));
        painter.restore();
    }
    return painter.end() ? 0 : 1;
}

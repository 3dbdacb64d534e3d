// Renders the user manual from HTML into the PDF that the help menu opens.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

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
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    font.setPointSize(11);
    document.setDefaultFont(font);
    // Pictures are named relative to the HTML file, not to wherever the build runs:
    // the document loads them from the current folder, so work from the HTML's.
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QDir::setCurrent(QFileInfo(source).absolutePath());
    document.setHtml(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(output);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle(QStringLiteral("触摸调试手册"));
    writer.setCreator(QStringLiteral("Kelvra"));
    document.print(&writer);
    return 0;
}

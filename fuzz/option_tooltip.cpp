// The tooltip of any help text: rendered and laid out, it asks for no resource
// (image, style sheet), so it opens no file; and the tooltip of a tooltip's
// markup is that tooltip again.
//
// Input: the help text, UTF-8.

#include "FuzzTarget.h"

#include "chipconfig/OptionToolTip.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

namespace {

class NoResources : public QTextDocument
{
protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        std::fprintf(stderr, "resource %d asked for: %s\n", type, qPrintable(name.toString()));
        FUZZ_CHECK(!"a tooltip asked for a resource");
        return QTextDocument::loadResource(type, name);
    }
};

QGuiApplication &App()
{
    static int argc = 1;
    static char name[] = "fuzz_option_tooltip";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

} // namespace

// Font fallback for a new script fills fontconfig's caches, which live until
// exit: not a leak of ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    App();
    const QString help = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString tip = OptionToolTip(help);
    if (tip.isEmpty())
        return 0;
    FUZZ_CHECK(tip.startsWith(QLatin1String("<qt>")) && tip.endsWith(QLatin1String("</qt>")));
    const QString inner = tip.mid(4, tip.size() - 9);
    FUZZ_CHECK(OptionToolTip(inner) == tip);

    NoResources document;
    document.setHtml(tip);
    document.setTextWidth(400);
    (void)document.documentLayout()->documentSize();
    return 0;
}

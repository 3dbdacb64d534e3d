// Option help texts come from chip definitions: their tooltips keep the
// formatting and load nothing, through the page's real tooltip offscreen.
#include "ConfigPageFixture.h"
#include "chipconfig/OptionToolTip.h"
#include "support/FolderWatch.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QToolTip>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ToolTipCase
{
    const char *help;
    QStringList kept;    // in the tooltip
    QStringList dropped; // nowhere in it
};

// Holds the write end of a named pipe ready: if anything opens the pipe for
// reading (and would block there for good), the watchdog sees it, notes it and
// lets the reader go on with an empty stream.
class PipeWatchdog
{
public:
    explicit PipeWatchdog(const QString &pipe) : m_path(QFile::encodeName(pipe))
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened.store(true);
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~PipeWatchdog() { stop(); }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    bool opened() const { return m_opened.load(); }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

// Shows the control's tooltip the way a resting mouse does and lays it out and
// paints it; returns the text shown.
QString hoverAndPaint(QWidget *control)
{
    QHelpEvent help(QEvent::ToolTip, control->rect().center(), control->mapToGlobal(control->rect().center()));
    QApplication::sendEvent(control, &help);
    if (!QToolTip::isVisible())
        return QString();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *label = qobject_cast<QLabel *>(w); label && label->isVisible())
            (void)label->grab();
    const QString shown = QToolTip::text();
    QToolTip::hideText();
    return shown;
}

} // namespace

TEST(OptionToolTip, KeepsFormattingAndDropsWhatCouldLoadAResource)
{
    const ToolTipCase cases[] = {
        {"<h2>频率选项说明:</h2><br><hr color=blue><br>低",
         {"<h2>频率选项说明:</h2><br><hr style=\"background-color:blue\"><br>低"}, {"color=blue"}},
        {"<hr color=burlywood>", {"<hr style=\"background-color:burlywood\">"}, {}},
        {"<B>b</b> <i>i</i> <font color=\"#ff0000\" size=+1 face=\"宋体\">f</font>",
         {"<b>b</b> <i>i</i> <font color=\"#ff0000\" size=\"+1\" face=\"宋体\">f</font>"}, {}},
        {"<img src=\"/dev/zero\"><IMG SRC=/tmp/x>x", {"<qt>x</qt>"}, {"img", "zero"}},
        {"<table background=\"/dev/zero\" border=1><tr><td background=p>c</td></tr></table>",
         {"<table border=\"1\"><tr><td>c</td></tr></table>"}, {"background"}},
        {"<link rel=stylesheet href=/dev/zero><style>@import url(/dev/zero);</style>s",
         {"<qt>s</qt>"}, {"link", "import", "zero"}},
        {"<p style=\"color: red; background-image: url(/dev/zero); font-weight:bold\">p</p>",
         {"<p style=\"color:red;font-weight:bold\">p</p>"}, {"url", "image"}},
        {"<span style=\"color:&#117;rl(/x)\">u</span><a href=\"http://h/\">link</a>",
         {"<span>u</span>link"}, {"href", "rl("}},
        {"a < b && c > d &amp; &#20013; <!-- <img src=/dev/zero> --> <b title=\"x>y\">t</b>",
         {"a &lt; b &amp;&amp; c &gt; d &amp; &#20013;  <b>t</b>"}, {"img", "title"}},
        {"cut <b unfinished=\"", {"<qt>cut </qt>"}, {"unfinished"}},
    };
    for (const ToolTipCase &c : cases) {
        const QString tip = OptionToolTip(QString::fromUtf8(c.help));
        for (const QString &k : c.kept)
            EXPECT_TRUE(tip.contains(k)) << c.help << "\n  gives " << tip.toStdString();
        for (const QString &d : c.dropped)
            EXPECT_FALSE(tip.contains(d, Qt::CaseInsensitive)) << c.help << "\n  gives " << tip.toStdString();
        // The tooltip's own markup goes through unchanged.
        EXPECT_EQ(OptionToolTip(tip.mid(4, tip.size() - 9)), tip) << c.help;
    }
}

TEST_F(ConfigPage, HostileHelpTextsShowAtOnceAndOpenNoFile)
{
    // Files a help text might name: a picture, a style sheet and a pipe nobody writes.
    const QString folder = m_dir->filePath("res");
    QDir().mkpath(folder);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder + "/pic.png"));
    WriteFile(*m_dir, "res/sheet.css", "h2 { color: red }");
    const QString pipe = folder + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    const QString help =
        QStringLiteral("<img src=\"%1/pic.png\">|<img src=\"%1/pipe\" width=8>|<link rel=stylesheet href=\"%1/sheet.css\">"
                       "|<table background=\"%1/pic.png\"><tr><td background=\"%1/pipe\">t</td></tr></table>"
                       "|<p style=\"background-image:url(%1/pic.png)\">p</p>|<style>@import url(%1/sheet.css);</style>"
                       "|<b>粗体</b>")
            .arg(folder);
    const QByteArray options =
        "[General_Cfg]\nGeneral_CfgWord=1\nGeneral_CfgItem0=2\n"
        "[General_Cfg0_Item0]\nName=频率\nItemType=0\nSaveCfg=OPT_FREQ\nItemCount=2\n"
        "Item0_Name=低\nItem0_Val=0\nItem1_Name=高\nItem1_Val=1\nTipTopUse=1\nTipTopName="
        + help.toUtf8()
        + "\n[General_Cfg0_Item1]\nName=周期\nItemType=1\nSaveCfg=OPT_PERIOD\nItemMin=0\nItemMax=255\n"
          "TipTopUse=1\nTipTopName=<img src=\"/dev/zero\">|<img src=\"/dev/zero\" width=100 height=100>|零\n";
    addChip("HOST", chipCfg(1, 0, 0, 0, options));
    addHeader("HOST_TOUCH_LIB_CFG.H", headerText(1, 1, 10, "#define OPT_FREQ 0\n#define OPT_PERIOD 5\n"));
    Page &page = open();

    FolderWatch watch(folder, IN_OPEN | IN_ACCESS);
    ASSERT_TRUE(watch.ok());
    PipeWatchdog watchdog(pipe);
    const QString shown = hoverAndPaint(page.SlotList(0));
    watchdog.stop();

    EXPECT_FALSE(watchdog.opened()) << "the tooltip opened the pipe";
    EXPECT_EQ(watch.Names(), QStringList()) << "the tooltip opened files";
    // What formatting there was still shows: heading, blue rule, bold text.
    EXPECT_TRUE(shown.contains("<h2>频率选项说明:</h2>")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("<hr style=\"background-color:blue\">"));
    EXPECT_TRUE(shown.contains("<b>粗体</b>"));
    EXPECT_FALSE(shown.contains(folder));

    // /dev/zero last: a tooltip that read it would never come back.
    if (HasFailure())
        GTEST_SKIP() << "not trying /dev/zero after a tooltip that opens files";
    const QString zero = hoverAndPaint(page.SlotNumber(1));
    EXPECT_TRUE(zero.contains("<br><br><br>零")) << zero.toStdString();
    EXPECT_FALSE(zero.contains("/dev/zero"));
}

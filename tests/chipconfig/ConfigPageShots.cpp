// Renders the configuration page with the bundled chips into PNG files, for docs/.
//   config_page_shots <output folder>
#include "chipconfig/CTouchKeyToolDlg.h"
#include "chipconfig/ChipTable.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "chipconfig/OptionHelpText.h"
#include "chipconfig/OptionToolTip.h"
#include "platform/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolTip>

#include <cstdio>

namespace {

bool shoot(CTouchKeyToolDlg &page, const QString &chip, const QString &file, const QString &package = {})
{
    page.ChipList()->setCurrentIndex(page.ChipList()->findText(chip));
    page.OnChipSelChange();
    if (!package.isEmpty()) {
        page.PackageList()->setCurrentIndex(page.PackageList()->findText(package));
        page.OnPackageSelChange();
    }
    QApplication::processEvents();
    return page.grab().save(file);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: config_page_shots <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // A scratch program folder with the bundled Data, so no LastSelChip.TXT is touched.
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath("Data"));
    for (const QString &name : QDir(BundledProgramFolder() + "/Data").entryList(QDir::Files))
        QFile::copy(BundledProgramFolder() + "/Data/" + name, folder.filePath("Data/" + name));
    SetProgramFolderForTesting(folder.path());
    LoadChipDefinitions();

    CTouchKeyToolDlg page;
    page.show();
    bool ok = shoot(page, "QZK1208", out.filePath("config-page-asm-m0m1.png"));
    ok = shoot(page, "QZK2316", out.filePath("config-page-c.png")) && ok;
    ok = shoot(page, "QZK6424", out.filePath("config-page-dual-in-line.png"), "DIP28") && ok;
    ok = shoot(page, "QZK6424", out.filePath("config-page-four-sided.png"), "QFN40") && ok;

    // The tooltip of the second option (its help holds markup), drawn the way Qt
    // draws rich-text tooltips.
    const ConfigItem *item = CTouchKeyToolDlg::SlotItem(ChipTable::instance().lookup("QZK2316"), 1);
    QLabel tip(OptionToolTip(OptionHelpText(*item)));
    tip.setFont(QToolTip::font());
    tip.setPalette(QToolTip::palette());
    tip.setAutoFillBackground(true);
    tip.setFrameStyle(QFrame::Box | QFrame::Plain);
    tip.setMargin(4);
    tip.adjustSize();
    ok = tip.grab().save(out.filePath("config-tooltip.png")) && ok;
    return ok ? 0 : 1;
}

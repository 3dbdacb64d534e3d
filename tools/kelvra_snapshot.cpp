// Renders the main window offscreen into a PNG, for the pictures in docs/.
//   kelvra-snapshot <output.png> [tab]
// The program folder (with its Data) is the one beside this executable.
#include "app/CKelvraApp.h"
#include "app/CKelvraDlg.h"
#include "platform/CTabCtrl.h"

#include <QApplication>
#include <QTabBar>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvra-snapshot <output.png> [tab]\n");
        return 2;
    }
    CKelvraApp::InitProfile();
    CKelvraDlg dlg;
    const int tab = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    dlg.tabControl()->tabBar()->setCurrentIndex(tab);
    dlg.show();
    QApplication::processEvents();
    return dlg.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

#pragma once

#include <QFile>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

// A Data folder of `chips` copies of a bundled chip definition, each under its
// own name, of which only every hundredth has its header template, so nearly
// every chip looks for a template it does not find. Made once per size and
// kept for the process: `Data` inside the returned folder.
inline QString GeneratedCatalogueFolder(int chips)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto &dir = folders[chips];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const QString data = dir->filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        QFile cfgFile(QStringLiteral(KELVRA_DATA_DIR "/Data/QZK2316.cfg"));
        QFile headerFile(QStringLiteral(KELVRA_DATA_DIR "/Data/QZK2316_TOUCH_LIB_CFG.H"));
        cfgFile.open(QIODevice::ReadOnly);
        headerFile.open(QIODevice::ReadOnly);
        const QByteArray cfg = cfgFile.readAll(), header = headerFile.readAll();
        for (int i = 0; i < chips; ++i) {
            const QString name = data + QStringLiteral("/GEN%1").arg(i, 5, 10, QChar(u'0'));
            QFile out(name + QStringLiteral(".cfg"));
            out.open(QIODevice::WriteOnly);
            out.write(cfg);
            if (i % 100 == 0) {
                QFile h(name + QStringLiteral("_touch_lib_cfg.h")); // found ignoring case
                h.open(QIODevice::WriteOnly);
                h.write(header);
            }
        }
    }
    return dir->path();
}

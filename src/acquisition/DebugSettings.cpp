#include "DebugSettings.h"

#include "platform/IniProfile.h"

#include "platform/TextFile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kSpConfig = QStringLiteral("SPConfig");
const QString kKeyCount = QStringLiteral("Key Count");
const QString kKeys = QStringLiteral("Keys");
const QString kHistory = QStringLiteral("History");
const QString kMemoryMB = QStringLiteral("MemoryMB");

QString keyName(int k)
{
    return QStringLiteral("Key%1").arg(k);
}

} // namespace

bool SaveDebugSettings(const QString &path, const DebugSettings &settings)
{
    // The profile functions fill a fresh file in a scratch folder; its bytes
    // then replace the target in one atomic save.
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString draft = scratch.filePath(QStringLiteral("settings.ini"));
    const int count = settings.KeysToApply();
    bool ok = WritePrivateProfileString(kSpConfig, QStringLiteral("BaudRate"),
                                        QString::number(settings.baudRate), draft)
              && WritePrivateProfileString(kSpConfig, QStringLiteral("Vol"), QString::number(settings.vol), draft)
              && WritePrivateProfileString(kKeyCount, QStringLiteral("Count"), QString::number(count), draft);
    for (int k = 1; ok && k <= count; ++k)
        ok = WritePrivateProfileString(kKeys, keyName(k), QString::number(settings.keys[k - 1]), draft);
    if (ok && !settings.historyMemoryMB.isEmpty())
        ok = WritePrivateProfileString(kHistory, kMemoryMB, settings.historyMemoryMB, draft);
    QFile written(draft);
    if (!ok || !written.open(QIODevice::ReadOnly))
        return false;
    return WriteTextFileBytes(path, written.readAll());
}

bool LoadDebugSettings(const QString &path, DebugSettings &settings)
{
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return false;
    probe.close();
    const IniProfile ini = IniProfile::load(path);
    DebugSettings read;
    read.baudRate = ini.readInt(kSpConfig, QStringLiteral("BaudRate"), 0);
    read.vol = ini.readInt(kSpConfig, QStringLiteral("Vol"), 1);
    read.count = ini.readInt(kKeyCount, QStringLiteral("Count"), 0);
    for (int k = 1; k <= read.KeysToApply(); ++k)
        read.keys[k - 1] = ini.readInt(kKeys, keyName(k), -1);
    read.historyMemoryMB = ini.readString(kHistory, kMemoryMB, QString());
    settings = read;
    return true;
}

int32_t BaudRateToSave(const QString &comboText)
{
    const QString text = comboText.trimmed();
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const int32_t rate = text.toInt(&ok);
    return ok && rate > 0 ? rate : 0;
}

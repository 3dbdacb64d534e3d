/*
 * Builds the debug settings file as INI text, one section after another, and saves it through
 * WriteUserFile once the History values have passed IsWritableProfileEntry. Loading reads the
 * bytes with ReadUserFile, decodes them and parses them with IniProfile. It then fills a fresh
 * DebugSettings, which replaces the caller's only when the whole load succeeds. DebugSettingsText
 * and LoadDebugSettings use the same section and key constants, so a saved file reads back with
 * the same keys.
 */
#include "DebugSettings.h"
#include "SerialPortNameFromText.h"

#include "platform/IniProfile.h"

#include "platform/UserFile.h"

namespace {

const QString kSpConfig = QStringLiteral("SPConfig");
const QString kKeyCount = QStringLiteral("Key Count");
const QString kKeys = QStringLiteral("Keys");
const QString kHistory = QStringLiteral("History");
const QString kMemoryMB = QStringLiteral("MemoryMB");
const QString kJournalMB = QStringLiteral("JournalMB");

QString keyName(int k)
{
    return QStringLiteral("Key%1").arg(k);
}

} // namespace

QByteArray DebugSettingsText(const DebugSettings &settings)
{
    // What the profile functions write into a new file: UTF-8, CR LF, the
    // sections in this order.
    QString text;
    auto section = [&text](const QString &name) { text += u'[' + name + QStringLiteral("]\r\n"); };
    auto entry = [&text](const QString &key, const QString &value) { text += key + u'=' + value + QStringLiteral("\r\n"); };
    // The clamped count is what gets written, so Count 40 saves as Count=32 with Key1 to Key32,
    // and Count -3 saves as Count=0 with no [Keys] section at all.
    const int count = settings.KeysToApply();
    section(kSpConfig);
    entry(QStringLiteral("BaudRate"), QString::number(settings.baudRate));
    entry(QStringLiteral("Vol"), QString::number(settings.vol));
    section(kKeyCount);
    entry(QStringLiteral("Count"), QString::number(count));
    if (count > 0)
        section(kKeys);
    for (int k = 1; k <= count; ++k)
        entry(keyName(k), QString::number(settings.keys[k - 1]));
    if (!settings.historyMemoryMB.isEmpty()) {
        section(kHistory);
        entry(kMemoryMB, settings.historyMemoryMB);
    }
    // [History] is opened only once: if MemoryMB is empty but JournalMB is not, the header is
    // written here instead, so JournalMB never ends up under [Keys] or [Key Count].
    if (!settings.journalMB.isEmpty()) {
        if (settings.historyMemoryMB.isEmpty())
            section(kHistory);
        entry(kJournalMB, settings.journalMB);
    }
    return text.toUtf8();
}

bool SaveDebugSettings(const QString &path, const DebugSettings &settings, QString *reason, QString *note)
{
    // A value with a line break would not read back as it was written.
    if (!IsWritableProfileEntry(kHistory, kMemoryMB, settings.historyMemoryMB)) {
        if (reason)
            *reason = QStringLiteral("the history memory setting holds a line break");
        return false;
    }
    if (!IsWritableProfileEntry(kHistory, kJournalMB, settings.journalMB)) {
        if (reason)
            *reason = QStringLiteral("the journal budget setting holds a line break");
        return false;
    }
    return WriteUserFile(path, DebugSettingsText(settings), reason, note);
}

bool LoadDebugSettings(const QString &path, DebugSettings &settings, QString *reason)
{
    QByteArray bytes;
    if (!ReadUserFile(path, &bytes, reason))
        return false;
    const IniProfile ini = IniProfile::fromText(DecodeProfileText(bytes));
    if (!ini.refusal().isEmpty()) {
        // Past the reader's bounds: refused, never read as an empty file.
        if (reason)
            *reason = ini.refusal();
        return false;
    }
    // Reading into a local copy keeps `settings` untouched on every early return; keys past the
    // count keep the -1 set by the constructor.
    DebugSettings read;
    read.baudRate = ini.readInt(kSpConfig, QStringLiteral("BaudRate"), 0);
    read.vol = ini.readInt(kSpConfig, QStringLiteral("Vol"), 1);
    read.count = ini.readInt(kKeyCount, QStringLiteral("Count"), 0);
    // The bound uses the Count just read, clamped, so Count=40 reads Key1 to Key32, and a negative
    // Count reads no key.
    for (int k = 1; k <= read.KeysToApply(); ++k)
        read.keys[k - 1] = ini.readInt(kKeys, keyName(k), -1);
    // An empty default marks the entry as absent, which the save then reproduces by leaving it
    // out.
    read.historyMemoryMB = ini.readString(kHistory, kMemoryMB, QString());
    read.journalMB = ini.readString(kHistory, kJournalMB, QString());
    settings = read;
    return true;
}

int32_t BaudRateToSave(const QString &comboText)
{
    return BaudRateFromText(comboText);
}

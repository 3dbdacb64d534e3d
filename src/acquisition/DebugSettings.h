#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The debug settings file: an INI file with the link settings and key
// assignment of the debugging page.
//   [SPConfig]   BaudRate=<rate>  Vol=<power choice 0 "3.3V", 1 "5.0V", 2 external>
//   [Key Count]  Count=<channel count>
//   [Keys]       Key1=<channel of key 1> ... Key<Count>=...
//   [History]    MemoryMB=<memory the views' history may hold, MiB>  (optional;
//                older readers ignore it)
//                JournalMB=<disk space the journals of live runs may take, MiB;
//                0: no journal>  (optional, likewise; read and kept by a save,
//                never applied: the journals' budget is the bench's own)
struct DebugSettings
{
    static constexpr int kMaxKeys = 32;

    int32_t baudRate = 0;
    int32_t vol = 1;
    // As stored; a save writes Key1 to Key<count> (count 0 to 32).
    int32_t count = 0;
    // keys[k] is the channel of key k + 1 (or -1); the first KeysToApply() count.
    std::array<int32_t, kMaxKeys> keys;
    // "History"/"MemoryMB" as written; empty: not in the file (the default budget).
    QString historyMemoryMB;
    // "History"/"JournalMB" as written; empty: not in the file.
    QString journalMB;

    DebugSettings() { keys.fill(-1); }

    // How many key map entries a load replaces: Count, but 0 to 32.
    int KeysToApply() const { return count < 0 ? 0 : (count > kMaxKeys ? kMaxKeys : count); }
};

// The settings as an INI file, byte for byte what the profile functions write
// into a new file: UTF-8, CR LF line ends.
QByteArray DebugSettingsText(const DebugSettings &settings);

// Replaces the whole file with DebugSettingsText (WriteUserFile): the file at
// `path` is either the old one or the complete new one, never half written.
// Returns false (nothing changed) when the file cannot be written, saying why;
// `note` gets what the user should know of a save that succeeded (UserFileWriter::Note).
bool SaveDebugSettings(const QString &path, const DebugSettings &settings, QString *reason = nullptr,
                       QString *note = nullptr);

// Reads the settings; missing keys read as BaudRate 0, Vol 1, Count 0, Key -1.
// Returns false, leaving `settings` alone and saying why, when the file is
// refused (ReadUserFile: not a regular file, over 16 MiB) or cannot be read.
bool LoadDebugSettings(const QString &path, DebugSettings &settings, QString *reason = nullptr);

// The rate a save stores for the baud combo's text: the text must be a
// positive decimal number (blanks around it allowed); 0 otherwise.
int32_t BaudRateToSave(const QString &comboText);

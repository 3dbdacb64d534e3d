#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

// The one way in and out of files the user owns (config headers, settings files,
// data files, saved pictures, reports). Reading refuses anything that is not a
// regular file before opening it: a named pipe blocks the opener until a writer
// comes, and a device such as /dev/zero never ends. Writing checks every write,
// the flush and the commit, so a write that did not reach the disk is reported
// and leaves the old file as it was. Every failure carries a reason, in words,
// that the page shows in a message and the command line prints as "file: reason".

// Files read whole (chip definitions, config headers, INI files) are small text
// files; anything larger is none of them.
constexpr qint64 kMaxReadFileBytes = 16 * 1024 * 1024;

// Why the path cannot be read as a regular file, or empty when it can: missing,
// a folder, a pipe or device, a dangling link. Does not open the file.
QString UserFileRefusal(const QString &path);

// Reads a regular file of at most maxBytes bytes whole. On failure returns false
// and, when reason is given, says why.
bool ReadUserFile(const QString &path, QByteArray *content, QString *reason = nullptr,
                  qint64 maxBytes = kMaxReadFileBytes);

// Opens a regular file for reading as it streams (replay, statistics). The file
// kind is checked before the open and again on the opened handle, so a pipe
// swapped in between is refused too and nothing ever blocks.
bool OpenUserFileForReading(const QString &path, QFile &file, QString *reason = nullptr);

// Opens a regular file (or creates a new one) for appending, unbuffered, so that
// a refused write shows at once. Refuses pipes and devices without blocking.
bool OpenUserFileForAppend(const QString &path, QFile &file, QString *reason = nullptr);

// Creates a new file for appending, unbuffered; fails when the name is taken
// (`taken` set), so that two writers choosing a name at the same moment never
// share a file.
bool CreateNewUserFile(const QString &path, QFile &file, QString *reason = nullptr, bool *taken = nullptr);

// The scratch files a writer leaves only when it is killed mid-write:
// ".NAME.kelvra-unfinished.XXXXXX" beside NAME. Writing into a folder removes
// those of a day and older.
bool IsStaleScratchFileName(const QString &fileName);
// A glob that finds every scratch file of ours in a folder (hidden files included).
inline QString ScratchFileGlob() { return QStringLiteral(".*.kelvra-unfinished.*"); }
constexpr qint64 kStaleScratchSeconds = 24 * 3600;
void RemoveStaleScratchFiles(const QString &folder);

// Writes a file whole or not at all. Normally into a scratch file beside the
// target that replaces it only once every byte was written, flushed, synced and
// its size checked. When the folder cannot take a scratch file but the file
// itself is writable, the file is written in place after checking the disk has
// room, and its old content is put back if that fails. Refuses a target that
// exists and is no regular file (a pipe, a device), a write-protected file and a
// dangling link; nothing replaces them.
class UserFileWriter
{
public:
    explicit UserFileWriter(const QString &path);
    ~UserFileWriter(); // without Commit() the target stays as it was

    UserFileWriter(const UserFileWriter &) = delete;
    UserFileWriter &operator=(const UserFileWriter &) = delete;

    bool Open();
    bool Write(const QByteArray &bytes);
    bool Write(const char *data, qint64 size);
    bool Commit();

    // After a failure: why, in words.
    QString Reason() const { return m_reason; }
    // After success: anything the user should know (written in place, a hard
    // link split); empty when nothing.
    QString Note() const { return m_note; }
    QString Path() const { return m_path; }

private:
    bool Fail(const QString &reason);
    bool CommitInPlace();
    void Discard();

    QString m_path;   // as given
    QString m_target; // the file finally written (links followed)
    QString m_reason;
    QString m_note;
    std::unique_ptr<QFile> m_scratch;
    QByteArray m_inPlace; // the new content when writing in place
    qint64 m_written = 0;
    bool m_open = false;
    bool m_failed = false;
};

// The whole file from bytes at hand. reason and note as above.
bool WriteUserFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr,
                   QString *note = nullptr);

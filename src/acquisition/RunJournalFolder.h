#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class QFile;

// The runs folder in the user's data folder, where every live run leaves its
// journal. A journal is named after its start in UTC ("2026-12-16_14-03-27Z",
// "_2" and on for a later run in the same second), so no clock change or
// repeated hour gives two runs one name; the order of runs is that of the start
// times in their headers, never of their names.
//
// Everything that deletes a journal (the budget, `kelvra-cli runs delete`) goes
// through DeleteRunJournal, which deletes only a journal by its header, inside
// the runs folder, that no live run is writing (the writer holds a lock on it
// as long as its file is open, an unplugged port included).

// UserDataFolder()/runs, created on first use; empty when it cannot be.
QString RunJournalFolder();

struct RunJournalFile
{
    QString path;
    QString name;       // without the suffix
    qint64 bytes = 0;
    QDateTime started;  // from the header, UTC
};

// The journals in `folder` (files with the suffix whose header is a
// journal's; links are not followed), oldest first by their start time.
QList<RunJournalFile> ListRunJournals(const QString &folder);

// How many of `runs` (oldest first) the budget would delete: the oldest,
// until the rest fit.
int RunJournalsOverBudget(const QList<RunJournalFile> &runs, qint64 budgetBytes);

// The name of a journal started at `start`; `n` above 1 for the n-th of one second.
QString RunJournalName(const QDateTime &start, int n = 1);

// Creates the journal file of a run started at `start` in `folder` under the
// first free name (each name tried is created exclusively, so two windows
// starting in the same second take two names) and takes the writer's lock.
// On failure returns false with the reason.
bool CreateRunJournalFile(const QString &folder, const QDateTime &start, QFile &file, QString *path,
                          QString *reason);

// The journal that `run` names: a name from the list (with or without the
// suffix), or a path inside `folder`; it must be a journal by its header.
// Empty, with the reason, for anything else.
QString FindRunJournal(const QString &folder, const QString &run, QString *reason = nullptr);

// Deletes the journal at `path` when it is a journal by its header, inside
// `folder`, and not being written; otherwise leaves it and says why.
bool DeleteRunJournal(const QString &folder, const QString &path, QString *reason = nullptr);

// Why the open file is not a journal by its header, or empty when it is.
QString RunJournalRefusal(QFile &file);

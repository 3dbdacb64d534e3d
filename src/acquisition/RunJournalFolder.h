#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The runs folder in the user's data folder, where every live run leaves its
// journal. Journal names are the local start time ("2026-12-16_14-03-27",
// "_2" and on for a second run in the same second), so they sort oldest first.

// UserDataFolder()/runs, created on first use; empty when it cannot be.
QString RunJournalFolder();

struct RunJournalFile
{
    QString path;
    QString name; // without the suffix
    qint64 bytes = 0;
};

// The journals in `folder`, oldest first.
QList<RunJournalFile> ListRunJournals(const QString &folder);

// A path for a new journal started at `localStart` that no file holds yet.
QString NewRunJournalPath(const QString &folder, const QDateTime &localStart);

// The journal that `run` names: a name from the list (with or without the
// suffix) in `folder`, or a path to a journal file. Empty when there is none.
QString FindRunJournal(const QString &folder, const QString &run);

#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// A folder's files listed once, for many look-ups that ignore letter case, as
// FindFileIgnoringCase makes them one at a time. A catalogue of thousands of
// chips looks up two templates per chip: listing the folder for each would cost
// minutes.
class FolderListing
{
public:
    explicit FolderListing(const QString &folder);

    // FindFileIgnoringCase(folder, fileName), from the listing made at construction.
    QString Find(const QString &fileName) const;

private:
    QString m_folder;
    QSet<QString> m_names;                  // every file as written
    QHash<QString, QString> m_byFoldedName; // the first file of each folded name, in name order
};

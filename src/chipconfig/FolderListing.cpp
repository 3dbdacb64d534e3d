#include "FolderListing.h"

#include <QDir>
#include <QFileInfo>

FolderListing::FolderListing(const QString &folder) : m_folder(folder)
{
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    m_byFoldedName.reserve(entries.size());
    for (const QString &entry : entries) {
        m_names.insert(entry);
        const QString folded = entry.toCaseFolded();
        if (!m_byFoldedName.contains(folded))
            m_byFoldedName.insert(folded, entry);
    }
}

QString FolderListing::Find(const QString &fileName) const
{
    // A name listed as written needs no look at the disk; one not listed at
    // all is returned as written too, so only a name in another case is mapped.
    const QString exact = m_folder + u'/' + fileName;
    if (fileName.isEmpty() || m_names.contains(fileName))
        return exact;
    const auto it = m_byFoldedName.constFind(fileName.toCaseFolded());
    return it == m_byFoldedName.constEnd() ? exact : m_folder + u'/' + *it;
}

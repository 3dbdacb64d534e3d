/*
 * Resolves a file name in a folder, using the exact path when it exists and listing the folder
 * only when it does not.
 */
#include "FindFileIgnoringCase.h"

#include "FolderListing.h"

#include <QFileInfo>

QString FindFileIgnoringCase(const QString &folder, const QString &fileName)
{
    const QString exact = folder + u'/' + fileName;
    if (fileName.isEmpty() || QFileInfo::exists(exact))
        return exact;
    return FolderListing(folder).Find(fileName);
}

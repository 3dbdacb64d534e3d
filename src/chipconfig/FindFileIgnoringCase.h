#pragma once

#include <QString>

// The path of a file in a folder. When no file has exactly that name, a file whose
// name differs only in letter case is taken instead (the first in name order), so
// names built by the upper-case rule find files stored in lower or mixed case on
// file systems that tell case apart. With neither, the exact path comes back and
// opening it fails as it would have.
QString FindFileIgnoringCase(const QString &folder, const QString &fileName);

#pragma once

#include <QString>
#include <QStringList>

// The chip an imported config header belongs to, from its file name: the part of
// the path after its last separator ("/" or "\"), upper-cased, must contain
// "_TOUCH_LIB_CFG", "_TOUCH_M0_LIB_CFG" or "_TOUCH_M1_LIB_CFG"; the chip name is
// what precedes its first "_". Empty when the name carries no marker, or when
// nothing precedes the "_" (such a name names no chip).
QString ImportedHeaderChip(const QString &path);

// The import's refusal of a file whose name gives no chip: "打开的触摸配置文件不正确!"
// followed by the file's name and the rule its name must follow.
QString WrongHeaderNameText(const QString &path);

// The chip list's prefix search: the first entry that begins with the prefix,
// letters compared without regard to case, searching from the second entry to the
// end and then the first; -1 when none does.
int FindChipEntry(const QStringList &entries, const QString &prefix);

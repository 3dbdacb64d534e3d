#pragma once

#include <QString>

// The pages' words for a user file that could not be read or written, naming
// the file and the reason UserFile gave, and for what a save that succeeded
// wants the user to know (UserFileWriter::Note).
QString FileNotReadText(const QString &path, const QString &reason);
QString FileNotWrittenText(const QString &path, const QString &reason);
QString FileWrittenNoteText(const QString &path, const QString &note);

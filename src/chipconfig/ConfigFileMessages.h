#pragma once

#include <QString>

struct ConfigHeaderFileExport;

// Reads a config header for the configuration page (ReadConfigHeaderFile). On
// failure `message` is what the page says: `missingText` when the file is
// simply not there and that text is given, else the file and the reason.
bool ReadHeaderForPage(const QString &path, QString *text, QString *message, const QString &missingText);

// What the page says after an export to `target`: the file and the reason when
// it was not written or its template could not be read, what the user should
// know of a write that succeeded, else where it wrote; empty when nothing
// was tried (no template).
QString ExportOutcomeText(const ConfigHeaderFileExport &result, const QString &target);

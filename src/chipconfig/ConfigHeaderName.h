#pragma once

#include <QString>

#include <cstdint>

// The file name of a chip's touch library config header: the chip name, the
// library variant part and the language extension. A chip with two library
// variants but no variant chosen gets the bare chip name, which names no header.
QString ConfigHeaderName(const QString &chipName, uint8_t haveMulLib, bool m0Checked,
                         bool m1Checked, bool useC);

// The default file name of an export, which also names the template it starts
// from: the same name, except that a chip without a chosen variant keeps the
// language extension (chip name + ".H" or ".INC").
QString ExportHeaderName(const QString &chipName, uint8_t haveMulLib, bool m0Checked,
                         bool m1Checked, bool useC);

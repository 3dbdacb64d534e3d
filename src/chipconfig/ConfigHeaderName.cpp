/*
 * Assembles header file names by string concatenation; ExportHeaderName reuses ConfigHeaderName
 * and detects its no-header case by comparing with the bare chip name.
 */
#include "ConfigHeaderName.h"

QString ConfigHeaderName(const QString &chipName, uint8_t haveMulLib, bool m0Checked,
                         bool m1Checked, bool useC)
{
    const QString extension = useC ? QStringLiteral(".H") : QStringLiteral(".INC");
    // E.g. chip X in assembler: X_TOUCH_LIB_CFG.INC.
    if (haveMulLib == 0)
        return chipName + QStringLiteral("_TOUCH_LIB_CFG") + extension;
    if (haveMulLib == 1) {
        // M0 wins when both radios are somehow checked.
        if (m0Checked)
            return chipName + QStringLiteral("_TOUCH_M0_LIB_CFG") + extension;
        if (m1Checked)
            return chipName + QStringLiteral("_TOUCH_M1_LIB_CFG") + extension;
    }
    // Reached for a HaveMulLib other than 0 or 1, or a two-variant chip with neither radio
    // checked.
    return chipName;
}

QString ExportHeaderName(const QString &chipName, uint8_t haveMulLib, bool m0Checked,
                         bool m1Checked, bool useC)
{
    const QString name = ConfigHeaderName(chipName, haveMulLib, m0Checked, m1Checked, useC);
    if (name != chipName)
        return name;
    return chipName + (useC ? QStringLiteral(".H") : QStringLiteral(".INC"));
}

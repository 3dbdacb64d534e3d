/*
 * Keeps the imported config header path in one function-local static, shared by every caller.
 */
#include "ImportedConfigPath.h"

QString &ImportedConfigPath()
{
    static QString path;
    return path;
}

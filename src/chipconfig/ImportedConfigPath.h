#pragma once

#include <QString>

// The path of an imported config header; empty means the chip's own file in the
// bundled Data folder. Used on the user-interface thread only.
QString &ImportedConfigPath();

#pragma once

#include <QIcon>

// The application's icon (resource 128), drawn rather than shipped as a bitmap.
QIcon AppIcon();

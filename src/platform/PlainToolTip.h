#pragma once

#include <QString>

// A tooltip that shows `text` exactly as written. Qt lays a tooltip out as
// rich text whenever it looks like markup, and rich text loads what an
// "<img src=...>" names: a file or port name such as "<img src=zero>.csv"
// next to a link to /dev/zero would read without end. Escaped, and kept on
// its lines, the text is only ever shown.
QString PlainToolTip(const QString &text);

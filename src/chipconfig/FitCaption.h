#pragma once

#include <QRect>

class QComboBox;
class QWidget;

// Placing the configuration page's controls from their dialog-unit rectangles.

// A combo's rectangle includes its dropped-down list; the closed box keeps the
// height the style gives it, and the list shows about as many entries as fit.
void SetComboRect(QComboBox *combo, const QRect &withList);

// The width a control needs to show its whole caption.
int CaptionWidth(const QWidget *control);

// A caption wider than its control gets a smaller font until it fits: CJK glyphs
// are wider than the average character that dialog units are measured by.
void FitCaption(QWidget *control);

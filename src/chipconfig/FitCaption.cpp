#include "FitCaption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>

// A combo's rectangle includes its dropped-down list; the closed box keeps the
// height the style gives it, and the list shows about as many entries as fit.
void SetComboRect(QComboBox *combo, const QRect &withList)
{
    const int closed = combo->sizeHint().height();
    combo->setGeometry(withList.x(), withList.y(), withList.width(), closed);
    const int entry = qMax(1, combo->fontMetrics().height() + 2);
    combo->setMaxVisibleItems(qMax(1, (withList.height() - closed) / entry));
}

// The width a control needs to show its whole caption.
int CaptionWidth(const QWidget *control)
{
    const QStyle *style = control->style();
    const QFontMetrics fm(control->font());
    if (auto *box = qobject_cast<const QCheckBox *>(control))
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control)
               + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control)
               + fm.horizontalAdvance(box->text());
    if (auto *radio = qobject_cast<const QRadioButton *>(control))
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, control)
               + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, control)
               + fm.horizontalAdvance(radio->text());
    if (auto *label = qobject_cast<const QLabel *>(control))
        return fm.horizontalAdvance(label->text());
    return control->sizeHint().width();
}

// A caption wider than its control gets a smaller font until it fits: CJK glyphs
// are wider than the average character that dialog units are measured by.
void FitCaption(QWidget *control)
{
    QFont font = control->font();
    while (CaptionWidth(control) > control->width() && font.pointSizeF() > 7) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        control->setFont(font);
    }
}


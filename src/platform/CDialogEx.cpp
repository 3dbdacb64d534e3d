#include "CDialogEx.h"

#include <QApplication>
#include <QFontMetrics>
#include <QVariant>

namespace {
const char kIdProperty[] = "controlId";
}

CDialogEx::CDialogEx(int dialogId, int fontPointSize, QWidget *parent, bool child)
    : QDialog(parent), m_child(child), m_dialogId(dialogId)
{
    // QDialog makes itself a window whatever flags it is given; a page is not.
    if (child)
        setWindowFlags(Qt::Widget);
    const QFont font = DialogFont(fontPointSize);
    setFont(font);
    m_baseUnits = BaseUnits(font);
}

QFont CDialogEx::DialogFont(int pointSize)
{
    QFont font = QApplication::font();
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    // Fallbacks for the Chinese captions; the first installed one wins.
    for (const char *cjk : {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei",
                            "Microsoft YaHei", "SimSun"}) {
        if (!families.contains(QLatin1String(cjk)))
            families << QLatin1String(cjk);
    }
    font.setFamilies(families);
    font.setPointSize(pointSize);
    return font;
}

QSize CDialogEx::BaseUnits(const QFont &font)
{
    // The units come from the dialog font itself, not from its CJK fallbacks, whose
    // taller lines would stretch every dialog.
    QFont primary = font;
    primary.setFamilies({font.families().value(0, font.family())});
    const QFontMetrics fm(primary);
    const int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Windows rounds the average of the 52 letters this way.
    return QSize((width / 26 + 1) / 2, fm.height());
}

QRect CDialogEx::MapDialogRect(const QSize &baseUnits, const QRect &dlu)
{
    auto mulDiv = [](int a, int b, int c) {
        const long long p = static_cast<long long>(a) * b;
        return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
    };
    const int left = mulDiv(dlu.x(), baseUnits.width(), 4);
    const int top = mulDiv(dlu.y(), baseUnits.height(), 8);
    const int right = mulDiv(dlu.x() + dlu.width(), baseUnits.width(), 4);
    const int bottom = mulDiv(dlu.y() + dlu.height(), baseUnits.height(), 8);
    return QRect(left, top, right - left, bottom - top);
}

void CDialogEx::SetControlId(QWidget *widget, int id)
{
    widget->setProperty(kIdProperty, id);
}

int CDialogEx::ControlId(const QWidget *widget)
{
    const QVariant v = widget->property(kIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

QWidget *CDialogEx::FindControl(const QWidget *root, int id)
{
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *w : children)
        if (ControlId(w) == id)
            return w;
    return nullptr;
}

void CDialogEx::accept()
{
    if (!m_child)
        return QDialog::accept();
    if (auto *top = qobject_cast<QDialog *>(window()); top && top != this)
        top->accept();
}

void CDialogEx::reject()
{
    if (!m_child)
        QDialog::reject();
}

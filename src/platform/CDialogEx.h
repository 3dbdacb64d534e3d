#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>

// The dialog base of every page and dialog: places its controls from dialog-unit
// rectangles, converted with the dialog font as Windows does, and finds a control
// by its numeric id. Every control that carries an id has it as the dynamic
// property "controlId", so tests and handlers find it the same way.
class CDialogEx : public QDialog
{
    Q_OBJECT
public:
    // A child page (embedded in a tab) when child is true, otherwise a window.
    CDialogEx(int dialogId, int fontPointSize, QWidget *parent = nullptr, bool child = false);

    int dialogId() const { return m_dialogId; }

    // The platform's dialog font at the given point size, with a CJK fallback so
    // that Chinese captions render on every system.
    static QFont DialogFont(int pointSize);

    // Dialog base units of a font: average character width and height in pixels.
    static QSize BaseUnits(const QFont &font);
    static QRect MapDialogRect(const QSize &baseUnits, const QRect &dlu);

    QRect MapDialogRect(const QRect &dlu) const { return MapDialogRect(m_baseUnits, dlu); }
    QRect MapDialogRect(int x, int y, int cx, int cy) const { return MapDialogRect(QRect(x, y, cx, cy)); }
    QSize baseUnits() const { return m_baseUnits; }

    // Gives the widget its id and places it at a dialog-unit rectangle.
    template <class T> T *Place(T *widget, int id, int x, int y, int cx, int cy)
    {
        SetControlId(widget, id);
        widget->setGeometry(MapDialogRect(x, y, cx, cy));
        return widget;
    }

    QWidget *GetDlgItem(int id) const { return FindControl(this, id); }
    template <class T> T *Item(int id) const { return qobject_cast<T *>(GetDlgItem(id)); }

    static void SetControlId(QWidget *widget, int id);
    static int ControlId(const QWidget *widget);
    static QWidget *FindControl(const QWidget *root, int id);

    // A page never closes itself: Enter inside it acts on the window that
    // holds it, Escape does nothing (the main window ignores it too).
    void accept() override;
    void reject() override;

private:
    bool m_child;
    int m_dialogId;
    QSize m_baseUnits;
};

#include "CMyComboBox.h"

#include "ColorRefToQColor.h"

CMyComboBox::CMyComboBox(QWidget *parent) : QComboBox(parent)
{
    SetState(0);
}

void CMyComboBox::SetState(int state)
{
    m_state = state;
    const QColor colour = ColorRefToQColor(BackgroundColour());
    QPalette p = palette();
    // Styles paint a closed combo with the button role, an open list with the base role.
    p.setColor(QPalette::Button, colour);
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    update();
}

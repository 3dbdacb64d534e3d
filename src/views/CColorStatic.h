#pragma once

#include <QLabel>

#include <cstdint>

// A static text in black on a background colour of its own; the debugging
// page's colour swatches. Colours are COLORREF values (0x00BBGGRR).
class CColorStatic : public QLabel
{
    Q_OBJECT
public:
    // Background: the platform's button face colour; text: black.
    explicit CColorStatic(QWidget *parent = nullptr);

    void SetBkColor(uint32_t colorRef);
    uint32_t BkColor() const { return m_bkColor; }

signals:
    // A left click, with the keyboard modifiers held.
    void clicked(Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyPalette();

    uint32_t m_bkColor;
};

#pragma once

#include <QComboBox>

#include <cstdint>

// A combo box with a state: 0 draws it on white, 1 (the duplicate mark of a key
// combo) on red.
class CMyComboBox : public QComboBox
{
    Q_OBJECT
public:
    static constexpr uint32_t kNormalColour = 0x00FFFFFF;    // COLORREF white
    static constexpr uint32_t kDuplicateColour = 0x000000FF; // COLORREF red

    explicit CMyComboBox(QWidget *parent = nullptr);

    void SetState(int state);
    int State() const { return m_state; }
    // The background colour the state gives, as COLORREF.
    uint32_t BackgroundColour() const { return m_state == 1 ? kDuplicateColour : kNormalColour; }

private:
    int m_state = 0;
};

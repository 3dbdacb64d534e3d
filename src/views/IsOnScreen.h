#pragma once

#include <QWidget>
#include <QWindow>

// True when the widget can be seen: shown, its window neither minimised nor
// unmapped or fully covered (Qt still calls such a widget visible).
inline bool IsOnScreen(const QWidget *widget)
{
    if (!widget->isVisible() || widget->window()->isMinimized())
        return false;
    const QWindow *handle = widget->window()->windowHandle();
    return !handle || handle->isExposed();
}

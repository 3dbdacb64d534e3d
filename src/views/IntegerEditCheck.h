#pragma once

#include <QList>

#include <optional>

class QLineEdit;
class QWidget;

// Reads every edit as an integer, in order. On the first edit that holds none it
// shows "请输入一个整数。", puts the focus on that edit (text selected) and
// returns nothing, so the dialog stays open and its bound values stay as they were.
std::optional<QList<int>> ReadIntegerEdits(QWidget *dialog, const QList<QLineEdit *> &edits);

#pragma once

#include <QByteArray>

#include <vector>

class QCustomPlot;
class QWidget;

// The charts as shown on the page, as a one-page PDF in vector form: every
// shown chart drawn by QCustomPlot itself at its place on the page, one point
// per pixel. Empty when the PDF cannot be made.
QByteArray ChartsPdf(const QWidget *page, const std::vector<QCustomPlot *> &charts);

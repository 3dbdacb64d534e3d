#include "WavePlot.h"

#include "RefreshPacer.h"

WavePlot::WavePlot(QWidget *parent) : QCustomPlot(parent) {}

void WavePlot::paintEvent(QPaintEvent *event)
{
    const double before = ThreadCpuSeconds();
    QCustomPlot::paintEvent(event);
    if (m_onPaintCpu)
        m_onPaintCpu(ThreadCpuSeconds() - before);
}

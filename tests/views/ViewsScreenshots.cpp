// Renders the views offscreen from a generated run of 8 channels and writes the
// pictures of the documentation: views-wave-combined.png, views-wave-split.png,
// views-wave-reading.png, views-table.png, views-axis-dialog.png and
// views-axis-split-dialog.png.
// Usage: views_screenshots <output folder>
#include "GeneratedRun.h"
#include "views/AxisRangeProfile.h"
#include "views/CDataDlg.h"
#include "views/CSetMinMaxDlg.h"
#include "views/CSetMinMaxSplitDlg.h"
#include "views/CWaveDlg.h"
#include "views/WaveChartTools.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool Save(QWidget &widget, const QDir &folder, const char *name)
{
    QCoreApplication::processEvents();
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A profile of its own, so that the user's axis ranges stay untouched.
    QTemporaryDir profile;
    qputenv("XDG_CONFIG_HOME", profile.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Differences of the generated run reach about 130 when a key is pressed.
    SaveAxisRange(kDifferenceChart, {-20, 150});
    if (argc < 2) {
        std::fprintf(stderr, "usage: views_screenshots <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    SampleSet set;

    CWaveDlg wave;
    wave.resize(800, 450);
    wave.show();
    GeneratedRun run(8);
    for (int i = 0; i < 60; ++i) {
        run.next(set);
        wave.OnSampleSet(set);
    }
    wave.RepaintNow();
    ok &= Save(wave, folder, "views-wave-combined.png");

    wave.OnSplitWaves(1);
    for (int i = 0; i < 60; ++i) {
        run.next(set);
        wave.OnSampleSet(set);
    }
    wave.RepaintNow();
    ok &= Save(wave, folder, "views-wave-split.png");

    // Automatic range on every chart, the legends, and the readout of a point
    // on the current chart under the mouse.
    for (int c = 0; c < kWaveChartCount; ++c) {
        wave.SetMenuChart(c);
        wave.OnCommand(CWaveDlg::ID_AUTO_RANGE);
    }
    wave.RepaintNow();
    QCustomPlot *current = wave.Chart(kCurrentChart);
    const double sample = current->xAxis->range().lower + current->xAxis->range().size() * 0.62;
    const QPointF at(current->xAxis->coordToPixel(sample), current->axisRect()->rect().center().y());
    QMouseEvent move(QEvent::MouseMove, at, current->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(current, &move);
    const QString readout = wave.Tools()->ShowReadout(kCurrentChart, at);
    // The mouse is on the nearest series' point, as a user would put it.
    std::printf("readout: %s\n", qPrintable(readout));
    ok &= Save(wave, folder, "views-wave-reading.png");

    CDataDlg table;
    table.resize(800, 450);
    table.show();
    GeneratedRun tableRun(8);
    for (int i = 0; i < 4; ++i) {
        tableRun.next(set);
        table.OnSampleSet(set);
    }
    table.RefreshNow();
    ok &= Save(table, folder, "views-table.png");

    CSetMinMaxDlg axes;
    axes.m_min = 0;
    axes.m_max = 3000;
    axes.show();
    ok &= Save(axes, folder, "views-axis-dialog.png");

    CSetMinMaxSplitDlg splitAxes;
    for (int i = 0; i < 3; ++i) {
        splitAxes.m_min[i] = i == 2 ? -5 : 0;
        splitAxes.m_max[i] = i == 2 ? 5 : 3000;
    }
    splitAxes.show();
    ok &= Save(splitAxes, folder, "views-axis-split-dialog.png");
    return ok ? 0 : 1;
}

// Renders the views offscreen from a generated run of 8 channels and writes the
// pictures of the documentation: views-wave-combined.png, views-wave-split.png,
// views-wave-reading.png, views-table.png, views-axis-dialog.png and
// views-axis-split-dialog.png, views-wave-cursors.png.
// Usage: views_screenshots <output folder>
#include "GeneratedRun.h"
#include "views/AxisRangeProfile.h"
#include "views/CDataDlg.h"
#include "views/CSetMinMaxDlg.h"
#include "views/CSetMinMaxSplitDlg.h"
#include "views/FrameHistory.h"
#include "views/WaveCursorPair.h"
#include "views/CWaveDlg.h"
#include "views/WaveChartTools.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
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

    // The X axis in seconds and two cursors on channel 0's press: A half a
    // second before its difference first passes half its height, B at its top.
    wave.Tools()->HideReadout();
    wave.SetFrameRate(100);
    wave.OnCommand(CWaveDlg::ID_TIME_SECONDS);
    wave.RepaintNow();
    {
        const FrameHistory &frames = *wave.Frames();
        // The split charts hold the second half of the frames.
        const uint64_t first = frames.begin() + (frames.end() - frames.begin()) / 2 + 1;
        uint64_t top = first;
        for (uint64_t f = first; f < frames.end(); ++f)
            if (frames.Value(f, 2, 0) > frames.Value(top, 2, 0))
                top = f;
        uint64_t onset = top;
        while (onset > first && frames.Value(onset - 1, 2, 0) > frames.Value(top, 2, 0) / 2)
            --onset;
        QCustomPlot *diff = wave.Chart(kDifferenceChart);
        auto pixel = [&](uint64_t f) {
            return QPointF(diff->xAxis->coordToPixel(frames.x(f)), diff->yAxis->coordToPixel(frames.Value(f, 2, 0)));
        };
        ok &= wave.Cursors()->Place(0, kDifferenceChart, pixel(std::max(first, onset - 50)));
        ok &= wave.Cursors()->Place(1, kDifferenceChart, pixel(top));
        std::printf("cursors:\n%s\n", qPrintable(wave.Cursors()->Text()));
    }
    ok &= Save(wave, folder, "views-wave-cursors.png");
    wave.OnCommand(CWaveDlg::ID_TIME_SAMPLES);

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

#pragma once

#include "spectrum/LiveSpectrum.h"
#include "views/RefreshPacer.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QCustomPlot;
class QLabel;
class QTableWidget;

// The noise spectrum page ("噪声频谱") of the debugging page's inner tab: for
// each shown key the amplitude spectrum of its difference values over the
// last N frames (1024, 4096 or 16384, chosen here), touches left out, on
// logarithmic axes; below it each key's floor and three strongest tones.
//
// The handler only feeds the history and asks its pacer; the spectra are
// computed at most twice a second and only while the page can be seen.
class NoiseSpectrumView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 500;
    static constexpr int kDefaultPoints = 4096;

    explicit NoiseSpectrumView(QWidget *parent = nullptr);

    // Frames per second of the run as the status line measures it (0: not known).
    void SetRateSource(std::function<double()> rate) { m_rate = std::move(rate); }
    void StartRun(bool thresholdsKnown);
    void OnSampleSet(const SampleSet &set);

    // For the page's tests and screenshots.
    QComboBox *PointsBox() const { return m_points; }
    QCustomPlot *Chart() const { return m_chart; }
    QTableWidget *PeakTable() const { return m_peaks; }
    QLabel *Note() const { return m_note; }
    const std::vector<KeySpectrum> &Shown() const { return m_shown; }
    // Computes and shows at once instead of at the next tick.
    void RefreshNow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    LiveSpectrum m_history;
    std::function<double()> m_rate;
    QComboBox *m_points = nullptr;
    QLabel *m_note = nullptr;
    QCustomPlot *m_chart = nullptr;
    QTableWidget *m_peaks = nullptr;
    std::vector<KeySpectrum> m_shown;
    RefreshPacer m_pacer{kRefreshIntervalMs, 0.05};
};

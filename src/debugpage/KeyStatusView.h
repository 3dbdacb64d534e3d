#pragma once

#include "keytest/KeyStatus.h"
#include "keytest/KeyStatusTile.h"

#include "views/RefreshPacer.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QPushButton;

// The key status page ("按键状态") of the debugging page's inner tab: one tile
// per channel of the run, in channel order, four to a line. A tile shows the
// channel and its key, a lamp lit while touched, a bar of the latest
// difference with the touch level marked, the noise, the SNR (red below 5.0)
// and the touch count; a channel outside the display mask is grey.
//
// The handler only feeds the KeyStatus and asks its pacer for a refresh (at
// most 10 a second, drawing at most a twentieth of a core); a hidden,
// minimised or covered page draws nothing, and showing it draws what came
// meanwhile, as the waveforms and the table do.
class KeyStatusView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 100;
    static constexpr int kColumns = 4;

    explicit KeyStatusView(QWidget *parent = nullptr);

    // The page's key map (entry k: channel of key k + 1), read when drawing.
    void SetKeyMap(const std::array<int32_t, 32> *keyMap) { m_keyMap = keyMap; }
    // A live run (thresholds known) or a replay begins.
    void StartRun(bool thresholdsKnown);
    void OnSampleSet(const SampleSet &set);
    // The live run has ended: the lamps go out, the figures stay.
    void OnAcquisitionEnd();
    // "清零统计"
    void OnClearStatistics();

    // For the page's tests and screenshots.
    const KeyStatus &Status() const { return m_status; }
    KeyStatusTile Tile(int slot) const;
    int KeyNumber(int slot) const;
    QRect TileRect(int slot) const;
    QPushButton *ClearButton() const { return m_clear; }
    QLabel *Note() const { return m_note; }
    bool RefreshPending() const { return m_pacer.Pending(); }
    // Tiles drawn so far (each paint of the tile area counts once).
    int PaintCount() const { return m_paints; }
    // Shows what is pending at once instead of at the next tick.
    void RefreshNow();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class TileArea;
    friend class TileArea;

    void refresh();
    void layoutChildren();
    void paintTiles(QWidget &area);
    void paintTile(class QPainter &painter, const QRect &rect, int slot) const;
    QString noteText() const;

    KeyStatus m_status;
    const std::array<int32_t, 32> *m_keyMap = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_clear = nullptr;
    QWidget *m_area = nullptr;
    RefreshPacer m_pacer{kRefreshIntervalMs, 0.05};
    int m_paints = 0;
};

#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>

// Which keys the views show: bit (channel number mod 32) of the display mask
// that the sample sets carry (SampleSet::displayMask, which the reader thread
// reads while the page writes it). This is the one way to change it, so that
// the channel panel's check boxes, the legend and the charts hear of every
// change, whichever of them made it.
//
// A click on a key (its legend entry or swatch) shows that key alone among
// the run's channels, and on the key already alone shows them all again; with
// Ctrl it turns that one key on or off and leaves the others as they are.
// Channels outside the run keep their bits.
class ShownKeys : public QObject
{
    Q_OBJECT
public:
    explicit ShownKeys(std::atomic<uint32_t> &mask, QObject *parent = nullptr);

    uint32_t Mask() const { return m_mask.load(std::memory_order_relaxed); }
    bool Shown(int channel) const { return (Mask() >> (channel % 32)) & 1u; }
    // The run's channels, a bit each (0 until known: then every channel counts).
    void SetChannels(uint32_t channels) { m_channels = channels; }
    uint32_t Channels() const { return m_channels; }
    // True when the key is the only one of the run's channels shown.
    bool Alone(int channel) const;

    // A check box of the channel panel.
    void SetShown(int channel, bool on);
    void Click(int channel, bool ctrl);
    // "只看此通道": that key alone, or all again when it is alone already.
    void Solo(int channel) { Click(channel, false); }
    void ShowAll();

signals:
    void changed(uint32_t mask);

private:
    void set(uint32_t mask);

    std::atomic<uint32_t> &m_mask;
    uint32_t m_channels = 0;
};

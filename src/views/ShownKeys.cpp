/*
 * Wraps a shared atomic display mask: every change goes through set, which emits changed only when
 * the value differs. Clicks without Ctrl act only on the run's channel bits, or on all 32 bits
 * while those channels are unknown.
 */
#include "ShownKeys.h"

namespace {
uint32_t Bit(int channel)
{
    // Mod 32 keeps the shift in range: channel 33 uses bit 1.
    return 1u << (unsigned(channel) % 32);
}
} // namespace

ShownKeys::ShownKeys(std::atomic<uint32_t> &mask, QObject *parent) : QObject(parent), m_mask(mask) {}

void ShownKeys::set(uint32_t mask)
{
    if (m_mask.exchange(mask, std::memory_order_relaxed) != mask)
        emit changed(mask);
}

bool ShownKeys::Alone(int channel) const
{
    const uint32_t among = m_channels ? m_channels : ~0u;
    return (Mask() & among) == Bit(channel);
}

void ShownKeys::SetShown(int channel, bool on)
{
    set(on ? Mask() | Bit(channel) : Mask() & ~Bit(channel));
}

void ShownKeys::Click(int channel, bool ctrl)
{
    if (ctrl) {
        set(Mask() ^ Bit(channel));
        return;
    }
    if (Alone(channel)) {
        ShowAll();
        return;
    }
    const uint32_t among = m_channels ? m_channels : ~0u;
    set((Mask() & ~among) | Bit(channel));
}

void ShownKeys::ShowAll()
{
    set(~0u);
}

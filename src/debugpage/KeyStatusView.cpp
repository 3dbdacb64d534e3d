/*
 * Draws the key status page: a header row with a note label and a clear button, and below it a
 * tile area that paints one tile per channel held in a KeyStatus. Sample sets go into the
 * KeyStatus and only mark the RefreshPacer as changed. The pacer's refresh signal, or RefreshNow
 * after a run starts or ends or the statistics are cleared, updates the note and repaints the area
 * while the view is visible. The tile area forwards its paint event to paintTiles; each tile gets
 * its texts from MakeKeyStatusTile and its place from TileRect.
 */
#include "KeyStatusView.h"

#include "views/ChannelColour.h"
#include "views/ColorRefToQColor.h"
#include "views/IsOnScreen.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

// layoutChildren places the note and the button inside this header height, and the tile area
// starts below it.
constexpr int kMargin = 6;
constexpr int kHeaderHeight = 26;
// Caps the tile height so that a few channels in a tall window stay compact instead of stretching.
constexpr int kMaxTileHeight = 120;

const QColor kLampLit(0x1f, 0xc0, 0x3a);
const QColor kLampOff(0x70, 0x70, 0x70);
const QColor kLow(0xd0, 0x00, 0x00);
const QColor kMark(0xd0, 0x00, 0x00);
const QColor kGreyText(0x90, 0x90, 0x90);

} // namespace

// The tiles, drawn in one paint.
class KeyStatusView::TileArea : public QWidget
{
public:
    // The owner is also the Qt parent, so the referenced view outlives this child.
    explicit TileArea(KeyStatusView &view) : QWidget(&view), m_view(view) {}

protected:
    void paintEvent(QPaintEvent *) override { m_view.paintTiles(*this); }

private:
    KeyStatusView &m_view;
};

KeyStatusView::KeyStatusView(QWidget *parent) : QWidget(parent)
{
    m_note = new QLabel(this);
    m_note->setTextFormat(Qt::PlainText);
    m_clear = new QPushButton(QStringLiteral("清零统计"), this);
    m_clear->setAutoDefault(false);
    connect(m_clear, &QPushButton::clicked, this, &KeyStatusView::OnClearStatistics);
    m_area = new TileArea(*this);
    m_area->setAutoFillBackground(true);
    QPalette p = m_area->palette();
    p.setColor(QPalette::Window, Qt::white);
    m_area->setPalette(p);

    // The pacer gets both tests as callbacks; the view keeps no visibility state of its own.
    m_pacer.SetOnScreenCheck([this] { return IsOnScreen(this); }, [this] { return isVisible(); });
    connect(&m_pacer, &RefreshPacer::refresh, this, &KeyStatusView::refresh);
    m_note->setText(noteText());
    layoutChildren();
}

void KeyStatusView::StartRun(bool thresholdsKnown)
{
    m_status.StartRun(thresholdsKnown);
    // This skips the pacer, so the new run's note and tiles show without waiting for a sample.
    RefreshNow();
}

void KeyStatusView::OnSampleSet(const SampleSet &set)
{
    m_status.OnSampleSet(set);
    m_pacer.Changed();
}

void KeyStatusView::OnAcquisitionEnd()
{
    // An immediate refresh follows because no further sample will arrive to wake the pacer and put
    // the lamps out.
    m_status.ReleaseAll();
    RefreshNow();
}

void KeyStatusView::OnClearStatistics()
{
    m_status.ResetStatistics();
    RefreshNow();
}

void KeyStatusView::RefreshNow()
{
    // Cancelling first drops the pending paced refresh, which would otherwise repaint the same
    // state at the next tick.
    m_pacer.Cancel();
    refresh();
}

void KeyStatusView::refresh()
{
    m_note->setText(noteText());
    // The note stays current while the view is hidden; only the tile repaint is skipped.
    if (!isVisible())
        return; // showing the page draws it
    // repaint paints synchronously instead of queueing, so PaintCount has already risen when
    // refresh returns.
    m_area->repaint();
}

void KeyStatusView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the note needs setting here; the tile area gets its own paint event when it is shown.
    m_note->setText(noteText());
}

QString KeyStatusView::noteText() const
{
    // The order of the checks matters: no channels, then device thresholds, then no comparison
    // level, then the two fallback texts, told apart by ThresholdsKnown. Only channel 0's level is
    // shown as the comparison value.
    if (m_status.ChannelCount() == 0)
        return QStringLiteral("开始调试或回放数据文件后，每个通道一格");
    const int level = m_status.ChannelStatus(0).level;
    if (m_status.Source() == KeyStatus::LevelSource::DeviceThresholds)
        return QStringLiteral("按设备阈值判断触摸，低于阈值的四分之三时松开");
    if (level <= 0)
        return QStringLiteral("没有比较值，不判断触摸");
    if (!m_status.ThresholdsKnown())
        return QStringLiteral("数据文件不带设备阈值：按比较值 %1 判断触摸").arg(level);
    return QStringLiteral("帧中不带设备阈值：按比较值 %1 判断触摸").arg(level);
}

void KeyStatusView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void KeyStatusView::layoutChildren()
{
    const int buttonWidth = m_clear->sizeHint().width() + 8;
    m_clear->setGeometry(width() - kMargin - buttonWidth, 2, buttonWidth, kHeaderHeight - 4);
    // The note takes the width left of the button, clamped to zero in a very narrow window.
    m_note->setGeometry(kMargin, 2, std::max(0, m_clear->x() - 2 * kMargin), kHeaderHeight - 4);
    m_area->setGeometry(0, kHeaderHeight, width(), std::max(0, height() - kHeaderHeight));
}

int KeyStatusView::KeyNumber(int slot) const
{
    // 0 means no key: it is returned when no map is set or the slot is out of range.
    if (!m_keyMap || slot < 0 || slot >= m_status.ChannelCount())
        return 0;
    const int channel = m_status.ChannelStatus(slot).channel;
    // The first ChannelCount map entries are searched for the slot's channel. Key numbers start at
    // 1, so if entry 2 holds the channel, the result is key 3. If the channel is mapped twice, the
    // lowest key wins.
    for (int k = 0; k < m_status.ChannelCount(); ++k)
        if ((*m_keyMap)[k] == channel)
            return k + 1;
    return 0;
}

KeyStatusTile KeyStatusView::Tile(int slot) const
{
    return MakeKeyStatusTile(m_status.ChannelStatus(slot), KeyNumber(slot), m_status.Source(),
                             m_status.ThresholdsKnown());
}

QRect KeyStatusView::TileRect(int slot) const
{
    const int count = m_status.ChannelCount();
    if (slot < 0 || slot >= count)
        return {};
    // Example: 6 channels give 4 columns and 2 rows. In a 400 by 300 area after margins, each tile
    // is 100 wide and min(120, 150) = 120 high. Slot 5 lands in column 1, row 1, and each rect is
    // then inset by 2 pixels on every side.
    const int columns = std::min(kColumns, count);
    const int rows = (count + columns - 1) / columns;
    const QRect area = m_area->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int w = area.width() / columns;
    const int h = std::min(kMaxTileHeight, area.height() / rows);
    return QRect(area.left() + (slot % columns) * w, area.top() + (slot / columns) * h, w, h)
        .adjusted(2, 2, -2, -2);
}

void KeyStatusView::paintTiles(QWidget &area)
{
    QPainter painter(&area);
    for (int s = 0; s < m_status.ChannelCount(); ++s)
        paintTile(painter, TileRect(s), s);
    ++m_paints;
}

void KeyStatusView::paintTile(QPainter &painter, const QRect &rect, int slot) const
{
    const KeyStatus::Channel c = m_status.ChannelStatus(slot);
    const KeyStatusTile tile = MakeKeyStatusTile(c, KeyNumber(slot), m_status.Source(), m_status.ThresholdsKnown());
    // A channel that is not shown gets grey fill, edge, lamp, bar and text, and its low SNR is not
    // drawn red.
    const bool grey = !c.shown;
    const QColor text = grey ? kGreyText : QColor(Qt::black);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(0xb0, 0xb0, 0xb0));
    painter.setBrush(grey ? QColor(0xe4, 0xe4, 0xe4) : (c.touched ? QColor(0xe6, 0xf7, 0xe6) : QColor(0xfa, 0xfa, 0xfa)));
    // A 1-pixel pen draws one pixel past the rect's width and height, so the rect is shrunk by one
    // to stay inside the tile.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    // The channel's waveform colour along the left edge.
    painter.fillRect(QRect(rect.left() + 1, rect.top() + 1, 4, rect.height() - 2),
                     grey ? QColor(0xc8, 0xc8, 0xc8) : ColorRefToQColor(ChannelColour(slot)));

    const QFontMetrics fm = painter.fontMetrics();
    const int line = fm.height();
    const int pad = 4;
    const QRect inner = rect.adjusted(5 + pad, pad, -pad, -pad);
    int y = inner.top();

    // Lamp, title, touch count.
    const int lamp = std::min(line, 14);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(grey ? QColor(0xd0, 0xd0, 0xd0) : (c.touched ? kLampLit : kLampOff));
    // The lamp is at most 14 pixels and is centred vertically in the first text line.
    painter.drawEllipse(QRect(inner.left(), y + (line - lamp) / 2, lamp, lamp));
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont bold = painter.font();
    bold.setBold(true);
    // save and restore limit the bold font to the title, so the touch count and later lines use
    // the normal font.
    painter.save();
    painter.setFont(bold);
    painter.setPen(text);
    painter.drawText(QRect(inner.left() + lamp + 5, y, inner.width() - lamp - 5, line), Qt::AlignLeft | Qt::AlignVCenter,
                     tile.title);
    painter.restore();
    painter.setPen(text);
    painter.drawText(QRect(inner.left(), y, inner.width(), line), Qt::AlignRight | Qt::AlignVCenter, tile.touches);
    y += line + 3;

    // Bar of the difference, the touch level marked.
    const int barHeight = std::clamp(inner.bottom() - y - 2 * line - 4, 4, 12);
    const QRect bar(inner.left(), y, inner.width(), barHeight);
    const int level = c.level;
    // The scale is twice the touch level, or 100 when there is none, raised to 1.25 times the peak
    // when that is larger. With level 40 and peak 120 it is max(80, 150, 1) = 150. The floor of 1
    // keeps the divisions below from dividing by zero.
    const int scale = std::max({level > 0 ? 2 * level : 100, c.peak > 0 ? c.peak * 5 / 4 : 0, 1});
    painter.setPen(QColor(0xa0, 0xa0, 0xa0));
    painter.setBrush(Qt::white);
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    if (c.hasSample && c.difference > 0) {
        // The 64-bit product keeps the multiplication from overflowing. Capping the difference at
        // scale keeps the fill inside the bar: with a 202-pixel bar, scale 150 and difference 75,
        // the fill is 100 pixels.
        const int w = int(int64_t(bar.width() - 2) * std::min(c.difference, scale) / scale);
        painter.fillRect(QRect(bar.left() + 1, bar.top() + 1, w, bar.height() - 2),
                         grey ? QColor(0xb8, 0xb8, 0xb8) : (c.touched ? kLampLit : QColor(0x4a, 0x7f, 0xd0)));
    }
    if (level > 0) {
        // Because the scale is at least twice a positive level, the mark never lies past the
        // middle of the bar.
        const int x = bar.left() + 1 + int(int64_t(bar.width() - 2) * level / scale);
        painter.fillRect(QRect(x - 1, bar.top() - 2, 2, bar.height() + 4), grey ? kGreyText : kMark);
    }
    y += barHeight + 3;

    // Difference and level; noise and SNR.
    painter.setPen(text);
    painter.drawText(QRect(inner.left(), y, inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                     tile.difference + QStringLiteral("   ") + tile.level);
    y += line;
    painter.drawText(QRect(inner.left(), y, inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter, tile.noise);
    painter.setPen(tile.snrLow && !grey ? kLow : text);
    // The SNR is drawn right-aligned on the same line as the noise.
    painter.drawText(QRect(inner.left(), y, inner.width(), line), Qt::AlignRight | Qt::AlignVCenter, tile.snr);
}

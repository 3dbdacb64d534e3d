/*
 * Two measuring cursors shared by all charts: each chart gets a CursorMarks layerable that draws
 * the A and B lines and, on one chart only, the readout box. Place() asks the Finder for the
 * stored point nearest a pixel and stores it as A or B; Place() and Clear() both end in refresh(),
 * which rebuilds the text with CursorPairText and replots the cursor layer of each visible chart.
 * Shift-clicks, the three menu actions and Escape drive it, and a rate change of the time axis
 * rebuilds the text while any cursor is placed.
 */
#include "WaveCursorPair.h"

#include "WaveCursor.h"
#include "WaveTimeAxis.h"

#include <QFontMetrics>

#include <cmath>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <qcustomplot.h>

#include <optional>

// What one chart draws of the cursors: their lines, and the readout when the
// chart shows it. On the readout's layer, above the data.
class CursorMarks : public QCPLayerable
{
public:
    // On the readout's layer, so replotting that layer redraws these marks with the readout.
    explicit CursorMarks(QCustomPlot *chart) : QCPLayerable(chart, WaveCursor::kLayer) {}

    // Sample numbers of A (0) and B (1); an empty optional draws no line.
    std::optional<double> line[2];
    QString text;

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override { painter->setAntialiasing(false); }
    QRect clipRect() const override { return mParentPlot ? mParentPlot->axisRect()->rect() : QRect(); }
    void draw(QCPPainter *painter) override
    {
        static const QColor kColour[2] = {QColor(0x00, 0x50, 0xc8), QColor(0xc0, 0x30, 0x00)};
        const QRect area = mParentPlot->axisRect()->rect();
        const QFontMetrics metrics(mParentPlot->font());
        painter->setFont(mParentPlot->font());
        for (int i = 0; i < 2; ++i) {
            if (!line[i])
                continue;
            // On a whole pixel: one crisp column, the one the sample rounds to.
            const double px = std::round(mParentPlot->xAxis->coordToPixel(*line[i]));
            painter->setPen(QPen(kColour[i], 1));
            painter->drawLine(QLineF(px, area.top(), px, area.bottom()));
            // A's name left of its line, B's right of it: both readable when close.
            const QString name = i == 0 ? QStringLiteral("A") : QStringLiteral("B");
            // With a name 7 pixels wide and the line at pixel 100, A's name spans 90 to 97 and B's
            // starts at 103.
            const double nameX = i == 0 ? px - 3 - metrics.horizontalAdvance(name) : px + 3;
            painter->drawText(QPointF(nameX, area.top() + metrics.ascent() + 1), name);
        }
        if (text.isEmpty())
            return;
        // The large rectangle only bounds the measurement, giving the size of text that may span
        // several lines.
        const QRect inner = metrics.boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop, text);
        // Top right, below where the note of a held X range goes; the legend is at the left.
        QRect box(QPoint(0, 0), inner.size() + QSize(10, 6));
        // Moved down by one text line plus 8 pixels to stay below the held-range note.
        box.moveTopRight(area.topRight() + QPoint(-4, metrics.height() + 8));
        painter->setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        painter->setBrush(QColor(255, 255, 255, 235));
        painter->drawRect(box);
        painter->setPen(Qt::black);
        // The insets match the 10 by 6 padding added to the box size.
        painter->drawText(box.adjusted(5, 3, -5, -3), Qt::AlignLeft | Qt::AlignTop, text);
    }
};

WaveCursorPair::WaveCursorPair(const std::array<QCustomPlot *, kWaveChartCount> &charts, Finder finder,
                               const WaveTimeAxis &time, QObject *parent)
    : QObject(parent), m_charts(charts), m_find(std::move(finder)), m_time(time)
{
    for (int c = 0; c < kWaveChartCount; ++c) {
        m_marks[c] = new CursorMarks(charts[c]);
        // A click gives the chart the keyboard, so that Escape reaches it.
        charts[c]->setFocusPolicy(Qt::ClickFocus);
        charts[c]->installEventFilter(this);
        // One press position for all charts; the release compares against it to tell a click from
        // a drag.
        connect(charts[c], &QCustomPlot::mousePress, this, [this](QMouseEvent *e) { m_pressAt = e->position(); });
        // A click, not the end of a drag (which pans the chart).
        connect(charts[c], &QCustomPlot::mouseRelease, this, [this, c](QMouseEvent *e) {
            // A press at (100, 50) and release at (102, 51) move 3 pixels, within kClickSlop, and
            // place a cursor; a release at (103, 52) moves 5 and counts as a drag.
            if (e->modifiers() & Qt::ShiftModifier && (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
                && (e->position() - m_pressAt).manhattanLength() <= kClickSlop)
                Place(e->button() == Qt::LeftButton ? 0 : 1, c, e->position());
        });
    }
    // Escape also where the page itself has the keyboard.
    if (auto *page = qobject_cast<QWidget *>(parent))
        page->installEventFilter(this);
    // The rate enters the seconds in the text; with no cursor there is nothing to rebuild.
    connect(&time, &WaveTimeAxis::rateChanged, this, [this] {
        if (m_cursors.Any())
            refresh();
    });
}

void WaveCursorPair::AddMenuItems(QMenu *menu, int placeAId, int placeBId, int clearId)
{
    m_placeA = menu->addAction(QStringLiteral("光标 A 放在此处"));
    m_placeB = menu->addAction(QStringLiteral("光标 B 放在此处"));
    m_clear = menu->addAction(QStringLiteral("清除光标"));
    m_placeA->setProperty("commandId", placeAId);
    m_placeB->setProperty("commandId", placeBId);
    m_clear->setProperty("commandId", clearId);
    connect(m_placeA, &QAction::triggered, this, [this] { Place(0, m_menuChart, m_menuPos); });
    connect(m_placeB, &QAction::triggered, this, [this] { Place(1, m_menuChart, m_menuPos); });
    connect(m_clear, &QAction::triggered, this, &WaveCursorPair::Clear);
    // With no menu point yet, both place items start disabled.
    SetMenuPoint(-1, {});
}

void WaveCursorPair::SetMenuPoint(int chart, QPointF pos)
{
    m_menuChart = chart;
    m_menuPos = pos;
    if (m_placeA) {
        m_placeA->setEnabled(chart >= 0);
        m_placeB->setEnabled(chart >= 0);
        // Clear is enabled only while a cursor exists; refresh() keeps this current after each
        // change.
        m_clear->setEnabled(m_cursors.Any());
    }
}

bool WaveCursorPair::Place(int which, int chart, QPointF pos)
{
    // Rejects chart -1, which SetMenuPoint stores when the menu opened away from the charts.
    if (chart < 0 || chart >= kWaveChartCount)
        return false;
    // Not found: the cursors and the readout chart stay as they were.
    const Readout found = m_find(chart, pos);
    if (!found.found)
        return false;
    (which == 0 ? m_cursors.a : m_cursors.b) = found;
    // The readout moves to the chart where a cursor was last placed.
    m_textChart = chart;
    refresh();
    return true;
}

void WaveCursorPair::Clear()
{
    // Nothing placed: no refresh and no replot.
    if (!m_cursors.Any())
        return;
    m_cursors.Clear();
    refresh();
}

void WaveCursorPair::refresh()
{
    m_text = CursorPairText(m_cursors, m_time.Shown(), m_time.Rate());
    for (int c = 0; c < kWaveChartCount; ++c) {
        CursorMarks *marks = m_marks[c];
        // Every chart gets the lines, hidden ones too, so they are current when shown; only
        // visible charts are replotted.
        marks->line[0] = m_cursors.a.found ? std::optional<double>(m_cursors.a.sample) : std::nullopt;
        marks->line[1] = m_cursors.b.found ? std::optional<double>(m_cursors.b.sample) : std::nullopt;
        marks->text = c == m_textChart ? m_text : QString();
        if (!m_charts[c]->isHidden())
            m_charts[c]->layer(WaveCursor::kLayer)->replot();
    }
    if (m_clear)
        m_clear->setEnabled(m_cursors.Any());
}

bool WaveCursorPair::eventFilter(QObject *watched, QEvent *event)
{
    // Escape is consumed only while cursors exist; otherwise it goes on to other handlers.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && m_cursors.Any()) {
        Clear();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

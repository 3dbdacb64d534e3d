#include "support/TestSupport.h"
#include "SampleSetMaker.h"
#include "views/CDataDlg.h"
#include "views/ColorRefToQColor.h"
#include "views/SampleTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

TEST(CDataDlg, ColumnsColoursAndEmptyCells)
{
    CDataDlg dlg;
    EXPECT_EQ(dlg.dialogId(), 131);
    EXPECT_EQ(dlg.GetDlgItem(1117), dlg.List());
    // Three channels, channel 1 outside the display mask.
    dlg.OnSampleSet(*MakeSampleSet({0, 1, 2}, 5, 40, 0b101));
    ASSERT_EQ(dlg.ColumnCount(), 10);
    EXPECT_EQ(dlg.HeaderText(0), "TIME");
    EXPECT_EQ(dlg.HeaderText(4), "TK1_B");
    EXPECT_EQ(dlg.HeaderText(9), "TK2_D");
    ASSERT_EQ(dlg.RowCount(), 5);
    EXPECT_EQ(dlg.CellText(4, 0), "44");
    EXPECT_EQ(dlg.CellText(4, 1), "1004");
    EXPECT_EQ(dlg.CellText(4, 3), "-4");
    EXPECT_EQ(dlg.CellText(4, 5), QString());

    dlg.RefreshNow();
    const SampleTableModel *model = dlg.Model();
    auto background = [model](int row, int column) {
        return model->data(model->index(row, column), Qt::BackgroundRole);
    };
    EXPECT_EQ(background(0, 0).value<QBrush>().color(), ColorRefToQColor(0x00ACCEE6));
    EXPECT_EQ(background(0, 1).value<QBrush>().color(), ColorRefToQColor(0x00B7D5D6));
    EXPECT_EQ(background(0, 2).value<QBrush>().color(), ColorRefToQColor(0x00C0C0C0));
    EXPECT_EQ(background(0, 3).value<QBrush>().color(), ColorRefToQColor(0x00C7EDBE));
    EXPECT_FALSE(background(0, 4).isValid());
    EXPECT_TRUE(model->data(model->index(0, 3), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model->data(model->index(0, 4), Qt::FontRole).isValid());
    EXPECT_EQ(model->data(model->index(0, 3), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // "_B" and "_R" mean the other way round in a data file: the tooltips say which is which.
    QStringList tips;
    for (int column = 0; column < 7; ++column)
        tips << model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
    EXPECT_EQ(tips, (QStringList{"采样序号", "TK0 基值 (base)", "TK0 当前值 (current)", "TK0 差值 (difference)",
                                 "TK1 基值 (base)", "TK1 当前值 (current)", "TK1 差值 (difference)"}));

    // Fixed sizes: 19-pixel rows, 50-pixel columns.
    EXPECT_EQ(dlg.List()->rowHeight(3), 19);
    EXPECT_EQ(dlg.List()->columnWidth(7), 50);
    EXPECT_EQ(dlg.List()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

// The list paints its cells itself, not through the style: what it shows must
// look as the model's roles ask (colour, bold black centred number, empty
// cells blank), which the style draws from the same roles. Cell by cell, the
// ground and the ink of the number are compared with the style's drawing
// (glyph edges may be smoothed a little differently).
TEST(CDataDlg, CellsLookAsTheStyleDrawsThemFromTheModel)
{
    CDataDlg dlg;
    dlg.resize(700, 300);
    dlg.show();
    // Channel 1 outside the display mask: empty cells among written ones.
    for (int i = 0; i < 4; ++i)
        dlg.OnSampleSet(*MakeSampleSet({0, 1, 2, 7}, 40, uint32_t(i) * 40 + 99990, 0b10000101));
    dlg.RefreshNow();
    QTableView *list = dlg.List();
    const QImage ours = list->viewport()->grab().toImage();
    list->setItemDelegate(new QStyledItemDelegate(list));
    const QImage styled = list->viewport()->grab().toImage();
    ASSERT_EQ(ours.size(), styled.size());

    struct Ink
    {
        QRect box;
        int pixels = 0;
    };
    auto inkIn = [](const QImage &image, const QRect &cell) {
        Ink ink;
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            for (int x = cell.left() + 1; x < cell.right(); ++x)
                if (qGray(image.pixel(x, y)) < 96) {
                    ink.box |= QRect(x, y, 1, 1);
                    ++ink.pixels;
                }
        return ink;
    };
    const QRect shown = list->viewport()->rect();
    int cells = 0, written = 0;
    for (int row = list->rowAt(0); row >= 0 && row <= list->rowAt(shown.height() - 1); ++row)
        for (int column = 0; column < dlg.ColumnCount(); ++column) {
            const QRect cell = list->visualRect(list->model()->index(row, column));
            if (!shown.contains(cell))
                continue;
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            ++cells;
            const QPoint ground = cell.topLeft() + QPoint(2, 2);
            EXPECT_EQ(ours.pixel(ground), styled.pixel(ground));
            const Ink a = inkIn(ours, cell), b = inkIn(styled, cell);
            EXPECT_EQ(a.pixels == 0, b.pixels == 0);
            if (b.pixels == 0)
                continue;
            ++written;
            EXPECT_LE(std::abs(a.box.left() - b.box.left()), 1);
            EXPECT_LE(std::abs(a.box.right() - b.box.right()), 1);
            EXPECT_LE(std::abs(a.box.top() - b.box.top()), 1);
            EXPECT_LE(std::abs(a.box.bottom() - b.box.bottom()), 1);
            EXPECT_NEAR(a.pixels, b.pixels, b.pixels / 4 + 2);
        }
    EXPECT_GT(cells, 50);
    EXPECT_GT(written, 30);
    EXPECT_LT(written, cells); // the hidden channel's cells are there, blank
}

// The same number in every column, each column on its own ground: a number
// is drawn on its cell's ground, never on another column's (the rendered
// numbers are kept per value and ground). Smoothed glyph edges blend the ink
// into the ground, so no pixel of a cell is lighter than its ground in any
// component, and none holds another column's ground.
TEST(CDataDlg, EachNumberIsDrawnOnItsOwnColumnsGround)
{
    CDataDlg dlg;
    dlg.resize(700, 300);
    dlg.show();
    auto set = std::make_unique<SampleSet>();
    set->channelCount = 2;
    set->channelNumbers[0] = 4;
    set->channelNumbers[1] = 9;
    set->sampleCount = 12;
    for (int j = 0; j < set->sampleCount; ++j) {
        set->sampleNumbers[j] = uint32_t(500 + j % 3);
        for (int s = 0; s < 2; ++s) {
            set->baseValues[s][j] = uint16_t(500 + j % 3);
            set->currentValues[s][j] = uint16_t(500 + j % 3);
            set->differenceValues[s][j] = int16_t(500 + j % 3);
        }
    }
    dlg.OnSampleSet(*set);
    dlg.RefreshNow();
    QTableView *list = dlg.List();
    ASSERT_EQ(dlg.ColumnCount(), 7);
    const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    int checked = 0;
    for (int row = 0; row < dlg.RowCount(); ++row)
        for (int column = 0; column < dlg.ColumnCount(); ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            const QRect cell = list->visualRect(list->model()->index(row, column));
            if (!list->viewport()->rect().contains(cell))
                continue;
            const QColor ground = SampleTableModel::CellColour(column);
            int ink = 0, wrong = 0, lighter = 0;
            for (int y = int((cell.top() + 1) * ratio); y < int(cell.bottom() * ratio); ++y)
                for (int x = int((cell.left() + 1) * ratio); x < int(cell.right() * ratio); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    ink += pixel != ground;
                    for (int other = 0; other < 4; ++other) {
                        const QColor otherGround = SampleTableModel::CellColour(other);
                        wrong += otherGround != ground && pixel == otherGround;
                    }
                    lighter += pixel.red() > ground.red() || pixel.green() > ground.green()
                               || pixel.blue() > ground.blue();
                }
            EXPECT_GT(ink, 10) << "the number is there";
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(lighter, 0);
            ++checked;
        }
    EXPECT_GE(checked, 7 * 10);
}

TEST(CDataDlg, ShowSwitchesAffectOnlyNewRows)
{
    CDataDlg dlg;
    dlg.OnSampleSet(*MakeSampleSet({3}, 2, 0));
    dlg.OnShowBase(0);
    dlg.OnShowCurrent(0);
    EXPECT_EQ(dlg.KindMask(), 4u);
    dlg.OnSampleSet(*MakeSampleSet({3}, 2, 2));
    EXPECT_EQ(dlg.CellText(1, 1), "1001");
    EXPECT_EQ(dlg.CellText(2, 1), QString());
    EXPECT_EQ(dlg.CellText(2, 2), QString());
    EXPECT_EQ(dlg.CellText(2, 3), "0");
    dlg.OnShowBase(1);
    dlg.OnSampleSet(*MakeSampleSet({3}, 1, 4));
    EXPECT_EQ(dlg.CellText(4, 1), "1000");
}

TEST(CDataDlg, ClearingAndEmptySets)
{
    CDataDlg dlg;
    dlg.OnSampleSet(*MakeSampleSet({0, 1}, 0, 0)); // columns, no rows
    EXPECT_EQ(dlg.ColumnCount(), 7);
    EXPECT_EQ(dlg.RowCount(), 0);
    dlg.OnSampleSet(*MakeSampleSet({0, 1}, 3, 0));
    EXPECT_EQ(dlg.RowCount(), 3);
    dlg.RefreshNow();
    dlg.OnAcquisitionEnd();
    dlg.OnAcquisitionEnd();
    EXPECT_FALSE(dlg.RefreshPending());
    EXPECT_EQ(dlg.ColumnCount(), 0);
    EXPECT_EQ(dlg.RowCount(), 0);
    EXPECT_EQ(dlg.List()->horizontalHeader()->count(), 0);
    dlg.OnSampleSet(*MakeSampleSet({5}, 1, 0));
    EXPECT_EQ(dlg.HeaderText(3), "TK5_D");
}

TEST(CDataDlg, ScrollsToTheNewestRow)
{
    CDataDlg dlg;
    dlg.resize(400, 200);
    dlg.show();
    for (int i = 0; i < 20; ++i)
        dlg.OnSampleSet(*MakeSampleSet({0, 1, 2, 3}, 128, uint32_t(i) * 128));
    // The handlers only stored; the list catches up at the next refresh.
    EXPECT_EQ(dlg.Model()->rowCount(), 0);
    EXPECT_EQ(dlg.RowCount(), 20 * 128);
    EXPECT_TRUE(dlg.RefreshPending());
    ASSERT_SOON_EQ(dlg.Model()->rowCount(), 20 * 128, 2000);
    EXPECT_EQ(dlg.Model()->columnCount(), 13);
    QScrollBar *bar = dlg.List()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    const QRect last = dlg.List()->visualRect(dlg.Model()->index(20 * 128 - 1, 0));
    EXPECT_TRUE(dlg.List()->viewport()->rect().intersects(last));
}

TEST(CDataDlg, APageBehindTheWaveformsShowsItsRowsOnceShown)
{
    QWidget tab;
    tab.resize(400, 200);
    auto *dlg = new CDataDlg(&tab);
    dlg->setGeometry(tab.rect());
    dlg->hide();
    tab.show();
    dlg->OnSampleSet(*MakeSampleSet({0, 1}, 128, 0));
    // Hidden, the page does not even wake up for it: showing it asks.
    EXPECT_FALSE(dlg->RefreshPending());
    QTest::qWait(150);
    EXPECT_EQ(dlg->Model()->rowCount(), 0);
    EXPECT_EQ(dlg->RowCount(), 128);

    dlg->show();
    ASSERT_SOON_EQ(dlg->Model()->rowCount(), 128, 2000);
    EXPECT_EQ(dlg->List()->verticalScrollBar()->value(), dlg->List()->verticalScrollBar()->maximum());
}

TEST(CDataDlg, ThirtyTwoChannelsWithExtremeValuesAndNumbersGoingBack)
{
    CDataDlg dlg;
    std::vector<int> channels;
    for (int c = 0; c < 32; ++c)
        channels.push_back(c);
    auto set = MakeSampleSet(channels, 2, 500);
    set->baseValues[31][0] = 65535;
    set->currentValues[31][0] = 0;
    set->differenceValues[31][0] = -32768;
    dlg.OnSampleSet(*set);
    dlg.OnSampleSet(*MakeSampleSet(channels, 2, 7)); // a replay restarting its numbering
    ASSERT_EQ(dlg.ColumnCount(), 97);
    EXPECT_EQ(dlg.HeaderText(96), "TK31_D");
    EXPECT_EQ(dlg.CellText(0, 94), "65535");
    EXPECT_EQ(dlg.CellText(0, 95), "0");
    EXPECT_EQ(dlg.CellText(0, 96), "-32768");
    EXPECT_EQ(dlg.CellText(2, 0), "7");
    dlg.RefreshNow();
    EXPECT_EQ(dlg.Model()->rowCount(), 4);
    EXPECT_EQ(dlg.Model()->data(dlg.Model()->index(0, 96)).toString(), "-32768");
}

TEST(CDataDlg, PastTheRowLimitTheOldestRowsGo)
{
    CDataDlg dlg;
    const int chunk = int(TableRowStore::kRowsPerChunk);
    const_cast<SampleTableModel *>(dlg.Model())->SetRowLimit(2 * chunk, chunk);
    for (int i = 0; i < 2 * chunk / 128; ++i)
        dlg.OnSampleSet(*MakeSampleSet({0}, 128, uint32_t(i) * 128));
    dlg.RefreshNow();
    EXPECT_EQ(dlg.Model()->rowCount(), 2 * chunk);
    dlg.OnSampleSet(*MakeSampleSet({0}, 5, 2 * chunk));
    dlg.RefreshNow();
    EXPECT_EQ(dlg.Model()->rowCount(), chunk + 5);
    EXPECT_EQ(dlg.Model()->data(dlg.Model()->index(0, 0)).toString(), QString::number(chunk));
    EXPECT_EQ(dlg.Model()->data(dlg.Model()->index(chunk + 4, 0)).toString(), QString::number(2 * chunk + 4));
}

TEST(CDataDlg, DroppingAtTheRowLimitInsideOneRunOfSettingsKeepsEveryValue)
{
    const int chunk = int(TableRowStore::kRowsPerChunk);
    // The show switches change once, early or never: the drop point lies inside
    // the unchanged run that follows.
    for (int changeAt : {0, 128, 1000}) {
        CDataDlg dlg;
        const_cast<SampleTableModel *>(dlg.Model())->SetRowLimit(2 * chunk, chunk);
        uint32_t number = 0;
        for (; number < uint32_t(2 * chunk + 256); number += 128) {
            dlg.OnShowBase(int(number) < changeAt ? 1 : 0);
            dlg.OnSampleSet(*MakeSampleSet({0, 1}, 128, number));
        }
        dlg.RefreshNow();
        const SampleTableModel *model = dlg.Model();
        ASSERT_EQ(model->rowCount(), chunk + 256) << changeAt;
        for (int row : {0, 1, 127, chunk - 1, chunk, chunk + 255}) {
            const int j = (chunk + row) % 128;
            auto text = [&](int column) { return model->data(model->index(row, column)).toString(); };
            EXPECT_EQ(text(0), QString::number(chunk + row)) << changeAt << " row " << row;
            EXPECT_EQ(text(1), QString()) << changeAt << " row " << row; // base unticked before the drop
            EXPECT_EQ(text(2), QString::number(2000 + j)) << changeAt << " row " << row;
            EXPECT_EQ(text(3), QString::number(-j)) << changeAt << " row " << row;
            EXPECT_EQ(text(6), QString::number(1 - j)) << changeAt << " row " << row;
        }
    }
}

TEST(CDataDlg, AMinimisedWindowListsItsRowsOnceRestored)
{
    CDataDlg dlg;
    dlg.resize(600, 300);
    dlg.show();
    dlg.showMinimized();
    dlg.OnSampleSet(*MakeSampleSet({0}, 128, 0));
    QTest::qWait(3 * CDataDlg::kRefreshIntervalMs);
    EXPECT_EQ(dlg.Model()->rowCount(), 0);
    dlg.showNormal();
    ASSERT_SOON_EQ(dlg.Model()->rowCount(), 128, 5000);
}

namespace {

// A table page over a history far longer than the window of rows its list
// holds: one channel, sample numbers (the "TIME" column) equal to the row.
struct LongTable
{
    explicit LongTable(int rows)
    {
        dlg.resize(600, 300);
        dlg.show();
        auto set = MakeSampleSet({0}, 128, 0);
        for (int held = 0; held < rows; held += 128) {
            set->sampleCount = std::min(128, rows - held);
            for (int j = 0; j < 128; ++j)
                set->sampleNumbers[j] = uint32_t(held + j);
            dlg.OnSampleSet(*set);
        }
        dlg.RefreshNow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    SampleTableView *list() const { return dlg.List(); }
    QScrollBar *bar() const { return dlg.List()->HistoryBar(); }
    // The "TIME" text of a row the list shows, counted from its top.
    QString shown(int fromTop) const
    {
        const QAbstractItemModel *model = list()->model();
        return model->data(model->index(list()->rowAt(0) + fromTop, 0)).toString();
    }
    // The first row shown whole (at the end of the history the one above may show in part).
    qint64 top() const
    {
        const int partly = list()->rowViewportPosition(list()->rowAt(0)) < 0 ? 1 : 0;
        return shown(partly).toLongLong();
    }
    qint64 current() const
    {
        const QModelIndex current = list()->currentIndex();
        return current.isValid() ? current.siblingAtColumn(0).data().toString().toLongLong() : -1;
    }
    // The "TIME" of the rows the list has selected.
    std::vector<qint64> selected() const
    {
        std::vector<qint64> rows;
        for (const QModelIndex &index : list()->selectionModel()->selectedRows(0))
            rows.push_back(index.data().toString().toLongLong());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The rows shown are the history's, one after another from the bar's value.
    void expectShownFromBar() const
    {
        EXPECT_EQ(top(), bar()->value());
        for (int k : {1, 5, 10})
            EXPECT_EQ(shown(k), QString::number(shown(0).toLongLong() + k)) << k;
    }
    void wheel(int notches)
    {
        QWidget *viewport = list()->viewport();
        const QPointF at = viewport->rect().center();
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
    void clickRow(int fromTop, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect cell = list()->visualRect(list()->model()->index(list()->rowAt(0) + fromTop, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    CDataDlg dlg;
};

constexpr int kLongHistory = 2'000'000;

} // namespace

// The list holds a window of the rows; the scroll bar, the wheel and the keys
// still reach every row, across the window's edges, and show them in order.
TEST(CDataDlg, EveryRowOfALongHistoryIsReachable)
{
    LongTable t(kLongHistory);
    EXPECT_EQ(t.dlg.Model()->rowCount(), SampleTableModel::kWindowRows);
    ASSERT_TRUE(t.bar()->isVisible());
    // Following: the bar at its end over the whole history, the newest row shown.
    EXPECT_EQ(t.bar()->value(), t.bar()->maximum());
    EXPECT_GT(t.bar()->maximum(), kLongHistory - 20);
    t.expectShownFromBar();
    const int lastShown = t.list()->rowAt(t.list()->viewport()->height() - 1);
    EXPECT_EQ(t.list()->model()->index(lastShown, 0).data().toString(), QString::number(kLongHistory - 1));

    QTest::keyClick(t.list(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(t.top(), 0);
    EXPECT_EQ(t.current(), 0);
    t.expectShownFromBar();

    t.bar()->setValue(1'234'567);
    t.expectShownFromBar();
    EXPECT_EQ(t.top(), 1'234'567);

    // A notch is three rows; 2000 notches cross the window's edge.
    t.wheel(1);
    EXPECT_EQ(t.top(), 1'234'570);
    for (int i = 0; i < 2000; ++i)
        t.wheel(1);
    EXPECT_EQ(t.top(), 1'240'570);
    t.expectShownFromBar();
    for (int i = 0; i < 4000; ++i)
        t.wheel(-1);
    EXPECT_EQ(t.top(), 1'228'570);
    t.expectShownFromBar();

    // Keys from a row clicked there: a page at a time, then row by row, far
    // past the window's edge; the current row stays in view.
    t.clickRow(2);
    ASSERT_EQ(t.current(), 1'228'572);
    const int page = t.list()->viewport()->height() / CDataDlg::kRowHeight;
    for (int i = 0; i < 600; ++i)
        QTest::keyClick(t.list(), Qt::Key_PageDown);
    EXPECT_GT(t.current(), 1'228'572 + 600 * (page - 2));
    EXPECT_GE(t.current(), t.top());
    EXPECT_LT(t.current(), t.top() + page);
    t.expectShownFromBar();
    const qint64 afterPages = t.current();
    for (int i = 0; i < 5000; ++i)
        QTest::keyClick(t.list(), Qt::Key_Up);
    EXPECT_EQ(t.current(), afterPages - 5000);
    EXPECT_EQ(t.top(), t.current());
    t.expectShownFromBar();

    QTest::keyClick(t.list(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(t.current(), kLongHistory - 1);
    EXPECT_EQ(t.bar()->value(), t.bar()->maximum());
    t.expectShownFromBar();

    // Dragged to the very top and then followed: new rows bring it to the end.
    t.bar()->setValue(0);
    EXPECT_EQ(t.top(), 0);
    t.dlg.OnSampleSet(*MakeSampleSet({0}, 100, kLongHistory));
    t.dlg.RefreshNow();
    EXPECT_EQ(t.bar()->value(), t.bar()->maximum());
    t.expectShownFromBar();
    const int newest = t.list()->rowAt(t.list()->viewport()->height() - 1);
    EXPECT_EQ(t.list()->model()->index(newest, 0).data().toString(), QString::number(kLongHistory + 99));
}

// The list holds selected rows only in its window: the page keeps them by
// frame, so a selection stays on its frames, not on the window's rows.
TEST(CDataDlg, SelectedRowsStayOnTheirFramesWhileTheWindowMoves)
{
    LongTable t(kLongHistory);
    t.bar()->setValue(1'000'000);
    t.clickRow(0);
    t.clickRow(3, Qt::ShiftModifier);
    const std::vector<qint64> picked{1'000'000, 1'000'001, 1'000'002, 1'000'003};
    ASSERT_EQ(t.selected(), picked);

    // Far away, the window's rows are other frames: none of them is selected.
    t.bar()->setValue(10);
    EXPECT_EQ(t.selected(), std::vector<qint64>{});
    EXPECT_EQ(t.current(), -1);
    // New rows arrive and the list follows them; then back.
    t.dlg.OnSampleSet(*MakeSampleSet({0}, 100, kLongHistory));
    t.dlg.RefreshNow();
    EXPECT_EQ(t.selected(), std::vector<qint64>{});
    t.bar()->setValue(999'990);
    EXPECT_EQ(t.selected(), picked);
    EXPECT_EQ(t.current(), 1'000'003);
    EXPECT_EQ(t.top(), 999'990) << "bringing the current row back must not scroll to it";
    const RowRangeSet::Range range{1'000'000, 1'000'004};
    EXPECT_EQ(t.list()->SelectedRows().ranges(), std::vector<RowRangeSet::Range>{range});

    // Keys move on from the current row as before.
    QTest::keyClick(t.list(), Qt::Key_Down);
    EXPECT_EQ(t.selected(), std::vector<qint64>{1'000'004});
    // Clicking elsewhere while the old selection is out of the window replaces it.
    t.bar()->setValue(1'500'000);
    t.clickRow(1);
    t.bar()->setValue(999'990);
    EXPECT_EQ(t.selected(), std::vector<qint64>{});
    t.bar()->setValue(1'499'999);
    EXPECT_EQ(t.selected(), std::vector<qint64>{1'500'001});

    // Selecting all selects the whole history, not only the window.
    QTest::keyClick(t.list(), Qt::Key_A, Qt::ControlModifier);
    t.bar()->setValue(10);
    EXPECT_EQ(t.selected().size(), size_t(SampleTableModel::kWindowRows));
    EXPECT_EQ(t.list()->SelectedRows().ranges(), (std::vector<RowRangeSet::Range>{{0, kLongHistory + 100}}));
}

// Extending with Shift starts from the frame where the selection began,
// however far the list has moved since (the list's own anchor is a row of its
// window, which is another frame once the window has moved).
TEST(CDataDlg, ShiftExtendsFromTheAnchorsFrameAcrossTheWindow)
{
    LongTable t(kLongHistory);
    t.bar()->setValue(1'000'000);
    t.clickRow(0);
    for (int i = 0; i < 600; ++i)
        QTest::keyClick(t.list(), Qt::Key_PageDown, Qt::ShiftModifier);
    const qint64 reached = t.current();
    const int page = t.list()->viewport()->height() / CDataDlg::kRowHeight;
    ASSERT_GT(reached, 1'000'000 + 600 * (page - 2)) << "far past the window of rows the list holds";
    EXPECT_EQ(t.list()->SelectedRows().ranges(), (std::vector<RowRangeSet::Range>{{1'000'000, uint64_t(reached) + 1}}));

    // With the mouse, far from the anchor, and back above it.
    t.bar()->setValue(1'500'000);
    t.clickRow(1, Qt::ShiftModifier);
    EXPECT_EQ(t.list()->SelectedRows().ranges(), (std::vector<RowRangeSet::Range>{{1'000'000, 1'500'002}}));
    t.bar()->setValue(500'000);
    t.clickRow(0, Qt::ShiftModifier);
    EXPECT_EQ(t.list()->SelectedRows().ranges(), (std::vector<RowRangeSet::Range>{{500'000, 1'000'001}}));

    // Ctrl+click starts another range beside the first; Shift extends only that one.
    t.bar()->setValue(1'800'000);
    t.clickRow(0, Qt::ControlModifier);
    t.bar()->setValue(1'900'000);
    t.clickRow(0, Qt::ShiftModifier);
    EXPECT_EQ(t.list()->SelectedRows().ranges(),
              (std::vector<RowRangeSet::Range>{{500'000, 1'000'001}, {1'800'000, 1'900'001}}));
    EXPECT_EQ(t.current(), 1'900'000);
}

// Past the row limit the oldest rows go while the list shows others: the rows
// shown and the selection stay on their frames, the bar spans what is left.
TEST(CDataDlg, RowsDroppedAtTheLimitLeaveTheRowsShownInPlace)
{
    const int chunk = int(TableRowStore::kRowsPerChunk);
    LongTable t(8 * chunk);
    const_cast<SampleTableModel *>(t.dlg.Model())->SetRowLimit(8 * chunk, chunk);
    t.bar()->setValue(6 * chunk);
    t.clickRow(2);
    ASSERT_EQ(t.current(), 6 * chunk + 2);
    t.dlg.OnSampleSet(*MakeSampleSet({0}, 5, uint32_t(8 * chunk)));
    t.dlg.RefreshNow(); // drops one block and follows the newest rows
    EXPECT_EQ(t.dlg.RowCount(), 7 * chunk + 5);
    EXPECT_EQ(t.bar()->value(), t.bar()->maximum());
    EXPECT_EQ(t.list()->SelectedRows().ranges(),
              (std::vector<RowRangeSet::Range>{{uint64_t(5 * chunk + 2), uint64_t(5 * chunk + 3)}}));
    t.bar()->setValue(0);
    EXPECT_EQ(t.top(), chunk);
    EXPECT_EQ(t.shown(5), QString::number(chunk + 5));
    t.bar()->setValue(5 * chunk);
    EXPECT_EQ(t.top(), 6 * chunk);
    EXPECT_EQ(t.selected(), std::vector<qint64>{6 * chunk + 2});
    EXPECT_EQ(t.current(), 6 * chunk + 2);
}

// The bar over the whole history takes the place of the list's own, which
// spans only the window: there when the rows do not fit, and nowhere else.
TEST(CDataDlg, TheHistoryBarLiesExactlyOverTheListsOwnBar)
{
    CDataDlg dlg;
    dlg.resize(500, 300);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    SampleTableView *list = dlg.List();
    QScrollBar *own = list->verticalScrollBar();
    auto expectCovered = [&] {
        EXPECT_EQ(list->HistoryBar()->isVisible(), own->isVisible());
        if (own->isVisible())
            EXPECT_EQ(list->HistoryBar()->geometry(), QRect(own->mapTo(list, QPoint(0, 0)), own->size()));
    };
    dlg.OnSampleSet(*MakeSampleSet({0, 1}, 5, 0));
    dlg.RefreshNow();
    EXPECT_FALSE(list->HistoryBar()->isVisible());
    for (int i = 0; i < 300; ++i)
        dlg.OnSampleSet(*MakeSampleSet({0, 1}, 128, uint32_t(5 + 128 * i)));
    dlg.RefreshNow();
    EXPECT_TRUE(list->HistoryBar()->isVisible());
    expectCovered();
    dlg.resize(700, 420);
    QApplication::processEvents();
    expectCovered();
    EXPECT_EQ(list->HistoryBar()->value(), list->HistoryBar()->maximum());
    EXPECT_EQ(list->HistoryBar()->pageStep(), own->pageStep());
    // It claims to paint all it covers (the bar beneath is not painted): no
    // pixel may show what lay there before.
    QPixmap painted(list->HistoryBar()->size());
    painted.fill(Qt::magenta);
    list->HistoryBar()->render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
    const QImage image = painted.toImage();
    int leftOver = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            leftOver += image.pixelColor(x, y) == QColor(Qt::magenta);
    EXPECT_EQ(leftOver, 0);
    dlg.OnAcquisitionEnd();
    QApplication::processEvents();
    EXPECT_FALSE(list->HistoryBar()->isVisible());
}

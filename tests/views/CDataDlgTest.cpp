#include "SampleSetMaker.h"
#include "views/CDataDlg.h"
#include "views/ColorRefToQColor.h"
#include "views/SampleTableModel.h"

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
    QTRY_COMPARE_WITH_TIMEOUT(dlg.Model()->rowCount(), 20 * 128, 2000);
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
    EXPECT_TRUE(dlg->RefreshPending());
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->RefreshPending(), 2000);
    EXPECT_EQ(dlg->Model()->rowCount(), 0);
    EXPECT_EQ(dlg->RowCount(), 128);

    dlg->show();
    QTRY_COMPARE_WITH_TIMEOUT(dlg->Model()->rowCount(), 128, 2000);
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
    QTRY_COMPARE_WITH_TIMEOUT(dlg.Model()->rowCount(), 128, 5000);
}

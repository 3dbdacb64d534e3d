#include "ConfigPageFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

const QColor kRed(255, 0, 0);
const QColor kGrey(185, 196, 202);

const QByteArray kPackages =
    "ChipPackageTypeItemCount=3\n"
    "[ChipPackageTypeItem0]\nItemName=DIP8\nItemType=0\npinCnt=8\n"
    "pin1=VDD\npin2=P1.2/TK3\npin3=tk5\npin4=TKA/TK6\npin5=TK40\npin6=P0.1/TK1\npin7=P0.0/TK0\npin8=VSS\n"
    "[ChipPackageTypeItem1]\nItemName=QFN16\nItemType=1\npinCnt=16\n"
    "pin1=P0.0/TK0\npin2=TK1\npin3=TK2\npin4=TK3\npin5=BOTTOM\npin6=\npin7=A\npin8=B\n"
    "pin9=C\npin10=D\npin11=E\npin12=F\npin13=G\npin14=H\npin15=\npin16=TOPLABEL\n"
    "[ChipPackageTypeItem2]\nItemName=BGA\nItemType=2\npinCnt=8\n"
    "pin1=TK0\npin2=TK1\npin3=TK2\npin4=TK3\npin5=TK0\npin6=TK1\npin7=TK2\npin8=TK3\n";

class PackageDiagramPage : public ConfigPage
{
protected:
    Page &openChip()
    {
        addChip("QZKP", chipCfg(1, 0, 0, 0, kPackages));
        // Channels 0 to 3 offered, only TK0 enabled; TK3's threshold is 33.
        addHeader("QZKP_TOUCH_LIB_CFG.H", headerText(4, 0b1, 50));
        Page &page = open();
        EXPECT_TRUE(takeMessages().isEmpty());
        return page;
    }
    void selectPackage(int index)
    {
        m_page->PackageList()->setCurrentIndex(index);
        emit m_page->PackageList()->activated(index);
    }
    const PinGeometry &pinNumbered(const PackageGeometry &g, int number)
    {
        for (const PinGeometry &pin : g.pins)
            if (pin.number == number)
                return pin;
        ADD_FAILURE() << "no pin " << number;
        return g.pins.first();
    }
    // True when the diagram is painted again after the action, without being asked.
    bool repaints(const std::function<void()> &action)
    {
        struct Counter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                paints += e->type() == QEvent::Paint;
                return false;
            }
        } counter;
        QCoreApplication::processEvents();
        m_page->PackageArea()->installEventFilter(&counter);
        action();
        const bool painted = QTest::qWaitFor([&] { return counter.paints > 0; }, 10000);
        m_page->PackageArea()->removeEventFilter(&counter);
        return painted;
    }
    // Clicks a point of the group box, as the user would.
    void clickAt(QPoint local) { QTest::mouseClick(m_page->PackageArea(), Qt::LeftButton, {}, local); }
    void clickPin(int number)
    {
        const PinRect box = pinNumbered(m_page->DiagramGeometry(false), number).box;
        clickAt(QPoint(box.left + 3, box.top + 3));
    }
    // The fill of a pin's box as drawn now, just inside its outline.
    QColor pinFill(int number)
    {
        const PinRect box = pinNumbered(m_page->DiagramGeometry(false), number).box;
        return m_page->PackageArea()->grab().toImage().pixelColor(box.left + 2, box.top + 2);
    }
};

} // namespace

TEST_F(PackageDiagramPage, PinClickTogglesTheChannelLikeItsCheckBox)
{
    Page &page = openChip();
    const PackageGeometry g = page.DiagramGeometry(false);
    ASSERT_TRUE(g.drawn);
    EXPECT_EQ(pinFill(7), kRed);  // P0.0/TK0: enabled by the header
    EXPECT_EQ(pinFill(2), kGrey); // P1.2/TK3: offered, disabled

    clickPin(2);
    EXPECT_TRUE(page.ChannelBox(3)->isChecked());
    EXPECT_TRUE(page.ThresholdEdit(3)->isEnabled());
    EXPECT_EQ(page.ThresholdEdit(3)->text(), "33");
    EXPECT_EQ(record().ChannelEnabled[3], 1);
    EXPECT_EQ(pinFill(2), kRed);

    clickPin(2);
    EXPECT_FALSE(page.ChannelBox(3)->isChecked());
    EXPECT_FALSE(page.ThresholdEdit(3)->isEnabled());
    EXPECT_EQ(page.ThresholdEdit(3)->text(), "");
    EXPECT_EQ(record().ChannelEnabled[3], 0);
    EXPECT_EQ(pinFill(2), kGrey);

    // tk5 names a channel the header does not offer; TKA/TK6, TK40 and VDD name none;
    // the body and the margins are no pins.
    const ChipDefinition before = record();
    for (int number : {3, 4, 5, 1})
        clickPin(number);
    clickAt(QPoint(g.body.left + 30, g.body.top + 30));
    clickAt(QPoint(2, 2));
    EXPECT_EQ(record(), before);

    // Pin clicks, the check boxes, invert and select all repaint the pins at once.
    EXPECT_TRUE(repaints([&] { clickPin(2); }));
    EXPECT_TRUE(repaints([&] { QTest::mouseClick(page.ChannelBox(3), Qt::LeftButton); }));
    EXPECT_EQ(pinFill(2), kGrey);
    EXPECT_TRUE(repaints([&] { QTest::mouseClick(page.Item<QCheckBox>(Page::IDC_INVERT), Qt::LeftButton); }));
    EXPECT_EQ(pinFill(2), kRed);
    EXPECT_EQ(pinFill(7), kGrey);
    EXPECT_TRUE(repaints([&] { QTest::mouseClick(page.Item<QCheckBox>(Page::IDC_SELECT_ALL), Qt::LeftButton); }));
    EXPECT_EQ(pinFill(6), kRed);
}

TEST_F(PackageDiagramPage, FourSidedLabelsStandUpAndOtherOutlinesDrawNothing)
{
    Page &page = openChip();
    selectPackage(1);
    const PackageGeometry g = page.DiagramGeometry(false);
    ASSERT_TRUE(g.drawn);
    ASSERT_EQ(g.pins.size(), 16);

    // A vertical label is taller than wide; an empty one leaves its box plain.
    const QImage image = page.PackageArea()->grab().toImage();
    auto inkBounds = [&](const PinRect &box) {
        QRect ink;
        for (int y = box.top + 1; y < box.bottom - 1; ++y)
            for (int x = box.left + 1; x < box.right - 1; ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    };
    const QRect top = inkBounds(pinNumbered(g, 16).box);
    ASSERT_FALSE(top.isEmpty());
    EXPECT_GT(top.height(), 2 * top.width());
    const QRect bottom = inkBounds(pinNumbered(g, 5).box);
    EXPECT_GT(bottom.height(), 2 * bottom.width());
    EXPECT_TRUE(inkBounds(pinNumbered(g, 15).box).isEmpty());
    EXPECT_TRUE(inkBounds(pinNumbered(g, 6).box).isEmpty());
    EXPECT_EQ(image.pixelColor(pinNumbered(g, 15).box.left + 2, pinNumbered(g, 15).box.top + 2), kGrey);

    clickPin(4); // TK3 on the left side
    EXPECT_TRUE(page.ChannelBox(3)->isChecked());

    // ItemType 2: nothing drawn, no pin takes a click.
    selectPackage(2);
    EXPECT_FALSE(page.DiagramGeometry(false).drawn);
    const ChipDefinition before = record();
    for (int y = 0; y < page.PackageArea()->height(); y += 7)
        clickAt(QPoint(page.PackageArea()->width() / 4, y));
    EXPECT_EQ(record(), before);
}

TEST_F(PackageDiagramPage, APackageIndexTheChipDoesNotHaveDrawsNothing)
{
    // An import selects its chip without refilling the package list.
    addChip("ABC", chipCfg(1));
    addHeader("ABC_TOUCH_LIB_CFG.H", headerText(4, 0b1, 50));
    Page &page = openChip();
    selectChip("QZKP");
    selectPackage(1);
    const PinRect tk0 = pinNumbered(page.DiagramGeometry(false), 1).box;
    selectChip("ABC");
    selectChip("QZKP");
    selectPackage(1);
    page.ChipList()->setCurrentIndex(page.ChipList()->findText("ABC"));
    EXPECT_EQ(page.PackageList()->currentIndex(), 1);
    EXPECT_FALSE(page.DiagramGeometry(false).drawn);
    page.PackageArea()->grab(); // paints without a package
    clickAt(QPoint(tk0.left + 3, tk0.top + 3));
    EXPECT_EQ(record().ChannelEnabled[0], 1);
}

// "kelvra --demo": the simulated target and the page made ready for it.
#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "app/CKelvraDlg.h"
#include "app/DemoTarget.h"
#include "views/CWaveDlg.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(Demo, StartDebuggingAloneShowsTwelveLiveChannels)
{
    std::unique_ptr<DeviceSimulator> target = StartDemoTarget();
    ASSERT_TRUE(target);
    CKelvraDlg dlg;
    PrepareDemoPage(dlg, *target);
    dlg.show();
    CVexloDlg &page = *dlg.debugPage();
    EXPECT_TRUE(page.waveView()->isVisible()); // "测试" and its waveforms are in front

    QSignalSpy started(&page, &CVexloDlg::startFinished);
    page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    ASSERT_TRUE(started.wait(20000));
    ASSERT_TRUE(started.first().at(0).toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.waveView()->PointCount(0) > 0; }, 20000));
    EXPECT_EQ(page.sampleSet().channelCount, 12);
    EXPECT_TRUE(page.Item<QPushButton>(CVexloDlg::IDC_KEY_TEST)->isEnabled());
    page.OnMainWindowClosing();
}

// "kelvra --demo": the simulated target and the page made ready for it.
#include "DeviceSimulator.h"
#include "debugpage/CVexloDlg.h"
#include "app/CKelvraDlg.h"
#include "app/DemoTarget.h"
#include "debugpage/CKeyTestDlg.h"
#include "views/CWaveDlg.h"

#include <QListWidget>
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

// The demo's presses follow the key test's prompts, so a test started at any
// moment (here while the demo is pressing keys by itself) measures all twelve
// keys: quiet noise, each key's own touch change, nothing missed.
TEST(Demo, AKeyTestStartedAtAnyTimeFollowsItsPrompts)
{
    std::unique_ptr<DeviceSimulator> target = StartDemoTarget();
    ASSERT_TRUE(target);
    CKelvraDlg dlg;
    PrepareDemoPage(dlg, *target);
    dlg.show();
    CVexloDlg &page = *dlg.debugPage();
    QSignalSpy started(&page, &CVexloDlg::startFinished);
    page.Item<QPushButton>(CVexloDlg::IDC_START_STOP)->click();
    ASSERT_TRUE(started.wait(20000));
    ASSERT_TRUE(started.first().at(0).toBool());
    // The demo presses keys by itself (every 5 s, each held 2 s); the test
    // starts 30 s into the run (a script on the clock from launch was over by
    // 18 s) and right after one of the demo's own presses, as a person starts
    // it with hands just off the keys. Later starts differ only in where in
    // the 5 s cycle they fall, and this is the cycle's worst place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->SecondsStreamed() >= 30; }, 45000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->AddedPressHeld(); }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !target->AddedPressHeld(); }, 4000));
    QTest::qWait(600); // the frames of the press on their way through the reader

    CKeyTestDlg *keyTest = page.keyTestDialog();
    QSignalSpy done(keyTest, &CKeyTestDlg::keyTestDone);
    page.Item<QPushButton>(CVexloDlg::IDC_KEY_TEST)->click();
    ASSERT_TRUE(done.wait(300000)) << "twelve keys, three presses each, in about three minutes";
    const KeyTestResults &results = keyTest->Test().Results();
    ASSERT_EQ(results.testedCount, 12);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(results.testedChannels[size_t(k)], k);
        EXPECT_NEAR(results.results[size_t(k)], 100 + 10 * (k % 4), 12) << "key " << k + 1;
    }
    QStringList said;
    auto *messages = qobject_cast<QListWidget *>(keyTest->GetDlgItem(CKeyTestDlg::IDC_MESSAGES));
    ASSERT_NE(messages, nullptr);
    for (int i = 0; i < messages->count(); ++i)
        said << messages->item(i)->text();
    EXPECT_FALSE(said.join('\n').contains("噪声过大")) << said.join('\n').toStdString();
    EXPECT_FALSE(said.join('\n').contains("未检测到")) << said.join('\n').toStdString();
    page.OnMainWindowClosing();
}

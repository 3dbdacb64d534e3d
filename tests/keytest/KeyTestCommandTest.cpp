// kelvra-cli keytest on data files written here: results, JSON, the report
// as text, where it starts, and the ways it refuses bad input.

#include "../cli/RunCli.h"
#include "support/FullDisk.h"
#include "support/RecordingFile.h"
#include "support/TestSupport.h"

#include "acquisition/DataFileWriter.h"
#include "keytest/KeyTestRun.h"
#include "model/SampleSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The script of a recording: noise, then per key three presses of 300 frames
// with 300 quiet frames after each. While TK3 is pressed TK8 follows at 40 %
// of the press; while TK8 is pressed TK12 follows at 60 %.
constexpr int kNoise = 200;
constexpr int kPress = 300;
constexpr int kKeyFrames = 3 * 2 * kPress;
// Row k holds the three press levels of slot k, which is TK3, TK8 and TK12 in the order
// WriteRecording gets the channels. The largest of each row is the touch change the tests expect
// (100, 80, 66), and the smallest is the weakest attempt.
const int kPresses[3][3] = {{100, 90, 95}, {80, 80, 80}, {60, 66, 63}};

// Returns the value of recording slot `slot` at frame `i`. Slots 0, 1 and 2 are TK3, TK8 and TK12
// here; the reversed recording calls it with 2 - slot.
int16_t Scripted(int slot, int i)
{
    // A fixed wobble instead of random noise, so every run sees the same peak-to-peak of 4. Since
    // i and slot are never negative, the remainder stays in 0..4.
    const int noise = (i * 7 + slot * 3) % 5 - 2; // -2 .. 2
    if (i < kNoise)
        return int16_t(noise);
    // Frame 2000, for example, gives key (2000 - 200) / 1800 = 1, within 0 and attempt 0, so TK8
    // is pressed at 80.
    const int key = (i - kNoise) / kKeyFrames;
    const int within = (i - kNoise) % kKeyFrames;
    const int attempt = within / (2 * kPress);
    // Past key 2 (the trailing 200 frames), or in the second, quiet half of an attempt, every slot
    // carries only noise.
    if (key > 2 || within % (2 * kPress) >= kPress)
        return int16_t(noise);
    const int press = kPresses[key][attempt];
    // Only the pressed slot gets the scripted level plus noise; this is why the reported touch
    // changes are checked within ±1.
    if (slot == key)
        return int16_t(press + noise);
    // The cross-talk carries no noise: 40 % of a TK3 press of 90 lands on TK8 as exactly 36.
    if (key == 0 && slot == 1)
        return int16_t(press * 40 / 100);
    // 60 % of TK8's 80 lands on TK12 as 48. Nothing is echoed onto TK3 or TK8 while TK12 is
    // pressed, so TK12's worst share stays at the noise level.
    if (key == 1 && slot == 2)
        return int16_t(press * 60 / 100);
    return int16_t(noise);
}

// 200 frames of noise, three keys of 1800 frames and 200 trailing frames make 5800 frames.
constexpr int kAllFrames = kNoise + 3 * kKeyFrames + 200;

class KeyTestCommand : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Written fresh for each test into that test's own temporary directory. dir is declared first,
    // so it is constructed before this initializer uses it.
    QString recording = WriteRecording(dir.filePath("run.csv"), {3, 8, 12}, kAllFrames, Scripted);
};

// Parses standard output as one JSON object. Output that is not a JSON object yields an empty
// object, so the field checks then fail instead of crashing.
QJsonObject Json(const CliRun &run)
{
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// Extracts the PDF's text with pdftotext -layout, which keeps each table row on one line with its
// columns separated by spaces and ends every page with a form feed.
QString PdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Waits at most 60 s. If pdftotext is missing or hangs, the text comes back empty, and the
    // callers' isEmpty checks report that.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(KeyTestCommand, ResultsMarginsAndCrossTalkAsJson)
{
    ASSERT_FALSE(recording.isEmpty());
    // --percent 50 makes each suggestion half the touch change, which the margin checks below
    // compute as touch / 2.
    const CliRun run = RunCli({"keytest", recording, "--percent", "50", "--json"});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    const QJsonObject doc = Json(run);
    // A recording that runs to the end leaves no key untested.
    EXPECT_TRUE(doc["untested"].toArray().isEmpty());
    const QJsonArray keys = doc["keys"].toArray();
    ASSERT_EQ(keys.size(), 3);

    struct Expected
    {
        int channel, touchChange, weakest;
        int worstChannel;
        double worstShare;
    };
    // The press means carry the noise of the streak's first 128 frames.
    const Expected expected[] = {{3, 100, 90, 8, 0.4}, {8, 80, 80, 12, 0.6}, {12, 66, 60, 3, 0.0}};
    // For key 1 the touch is 100 and the weakest press 90. That gives a suggestion of 50, a
    // falseDetectionMargin of 50 - 2 = 48, a detectionMargin of 90 - 50 = 40 and a detectionShare
    // of 40 / 50 = 0.8.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject key = keys[k].toObject();
        const Expected &e = expected[k];
        EXPECT_EQ(key["key"].toInt(), k + 1);
        EXPECT_EQ(key["channel"].toInt(), e.channel);
        EXPECT_NEAR(key["touchChange"].toInt(), e.touchChange, 1);
        // The later checks use the reported touch change rather than the scripted one, so they
        // hold whichever of ±1 the noise adds.
        const int touch = key["touchChange"].toInt();
        EXPECT_EQ(key["suggested"].toInt(), touch / 2);
        // The wobble takes all five values within the first few frames, so the noise window sees
        // exactly 2 and -2.
        EXPECT_EQ(key["noiseMax"].toInt(), 2);
        EXPECT_EQ(key["noiseMin"].toInt(), -2);
        // The SNR is the touch change over the peak-to-peak noise of 4, rounded to one decimal:
        // 100 / 4 gives 25.0 and 66 / 4 gives 16.5.
        EXPECT_DOUBLE_EQ(key["snr"].toDouble(), std::round(touch / 4.0 * 10) / 10);
        const QJsonArray attempts = key["attempts"].toArray();
        ASSERT_EQ(attempts.size(), 3);
        // Starting from touch, the minimum over the reported attempts gives the weakest press.
        int weakest = touch;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(attempts[a].toInt(), kPresses[k][a], 1);
            weakest = std::min(weakest, attempts[a].toInt());
        }
        // The false-detection margin is how far the suggestion lies above the noise maximum; the
        // detection margin is how far the weakest press lies above the suggestion.
        EXPECT_EQ(key["falseDetectionMargin"].toInt(), touch / 2 - 2);
        EXPECT_EQ(key["detectionMargin"].toInt(), weakest - touch / 2);
        EXPECT_DOUBLE_EQ(key["detectionShare"].toDouble(), double(weakest - touch / 2) / (touch / 2));
        const QJsonObject worst = key["worstCrossTalk"].toObject();
        // TK12 echoes onto no tested channel, so its worst share is only noise of about 2 against
        // a touch of 66.
        if (e.worstShare > 0) {
            EXPECT_EQ(worst["channel"].toInt(), e.worstChannel);
            EXPECT_NEAR(worst["share"].toDouble(), e.worstShare, 0.02);
        } else {
            EXPECT_LT(worst["share"].toDouble(), 0.05); // noise only
        }
        EXPECT_TRUE(key["pass"].toBool());
    }
}

TEST_F(KeyTestCommand, KeysInTheOrderGivenAndOnlyTestedKeysCountForCrossTalk)
{
    // The same presses played TK12 first, then TK8, then TK3.
    const QString reversed = WriteRecording(dir.filePath("reversed.csv"), {3, 8, 12}, kAllFrames,
                                            [](int slot, int i) { return Scripted(2 - slot, i); });
    // --keys takes TK-prefixed and bare numbers, with spaces after commas, and the keys come out
    // in the order given rather than the recording's column order.
    const CliRun run = RunCli({"keytest", reversed, "--keys", "TK12, 8,3", "--json"});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    const QJsonArray keys = Json(run)["keys"].toArray();
    ASSERT_EQ(keys.size(), 3);
    const int channels[] = {12, 8, 3};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(keys[k].toObject()["channel"].toInt(), channels[k]);
    // Reversed, TK12 is pressed first and its 40 % echo lands on TK8, so TK8 is TK12's worst
    // cross-talk.
    EXPECT_EQ(keys[0].toObject()["worstCrossTalk"].toObject()["channel"].toInt(), 8);

    // Alone, TK3 has no other tested channel: its neighbour's 40 % is not counted.
    const CliRun alone = RunCli({"keytest", recording, "--keys", "3", "--json"});
    ASSERT_EQ(alone.exitCode, 0) << Shown(alone).toStdString();
    const QJsonObject key = Json(alone)["keys"].toArray().at(0).toObject();
    EXPECT_EQ(key["channel"].toInt(), 3);
    // Null rather than an object with a share of 0.
    EXPECT_TRUE(key["worstCrossTalk"].isNull());
}

TEST_F(KeyTestCommand, TheTableAndTheReportShowTheSameNumbers)
{
    const QString report = dir.filePath("report.pdf");
    const CliRun run = RunCli({"keytest", recording, "--report", report});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // Five non-empty lines: a summary line, the column headings, and one row per key from lines[2]
    // on.
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << run.out.toStdString();
    // Without --percent the suggestions are at 40 %, so every number checked here comes from the
    // same default.
    EXPECT_TRUE(lines[0].contains("3 key(s), thresholds at 40%"));

    // The same recording run for JSON supplies the numbers that each table row and each report row
    // are checked against.
    const CliRun json = RunCli({"keytest", recording, "--json"});
    const QJsonArray keys = Json(json)["keys"].toArray();
    ASSERT_EQ(keys.size(), 3);
    const QString text = PdfText(report);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext found no text";
    // The report's headings and the recording's file name must all appear in the PDF text.
    for (const char *word : {"按键调试报告", "信噪比", "余量", "串扰", "通过", "run.csv"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject key = keys[k].toObject();
        const QString line = lines[2 + k];
        // simplified() collapses the column padding, so split gives one field per column. The two
        // margins form one field, written as +a/+b, and cross-talk takes two fields.
        const QStringList fields = line.simplified().split(u' ');
        // key, channel, preset, touch, suggested, noise max, noise min, snr, margins, cross-talk (2), verdict
        ASSERT_EQ(fields.size(), 12) << line.toStdString();
        EXPECT_EQ(fields[0], QStringLiteral("Key%1").arg(k + 1));
        EXPECT_EQ(fields[1], QStringLiteral("TK%1").arg(key["channel"].toInt()));
        EXPECT_EQ(fields[2], "-") << "a recording has no device thresholds";
        EXPECT_EQ(fields[3].toInt(), key["touchChange"].toInt());
        EXPECT_EQ(fields[4].toInt(), key["suggested"].toInt());
        // The table prints the JSON's SNR with one decimal, so both show the same rounding.
        EXPECT_EQ(fields[7], QString::number(key["snr"].toDouble(), 'f', 1));
        // %+d always prints a sign, so margins of 38 and 50 appear as +38/+50.
        EXPECT_EQ(fields[8], QString::asprintf("%+d/%+d", key["falseDetectionMargin"].toInt(),
                                               key["detectionMargin"].toInt()));
        EXPECT_EQ(fields[11], "pass");

        // The report's summary row and the key's own page.
        const QString row = QStringLiteral("Key%1 +TK%2 +%3 +2 +-2 +4 +%4 +%5")
                                .arg(k + 1)
                                .arg(key["channel"].toInt())
                                .arg(key["touchChange"].toInt())
                                .arg(fields[7])
                                .arg(key["suggested"].toInt());
        // The summary row must show noise 2 and -2 and a peak-to-peak of 4 between the touch
        // change and the SNR. ' +' absorbs the layout's padding, and the SNR text is the table's
        // own, so all three outputs agree.
        EXPECT_TRUE(text.contains(QRegularExpression(row))) << row.toStdString();
        // Each key's page is headed Key n（TKc） with full-width brackets, and lists each attempt's
        // mean after 平均.
        EXPECT_TRUE(text.contains(QStringLiteral("Key%1（TK%2）").arg(k + 1).arg(key["channel"].toInt())));
        for (const QJsonValue &a : key["attempts"].toArray())
            EXPECT_TRUE(text.contains(QStringLiteral("平均 %1").arg(a.toInt()))) << a.toInt();
    }
    EXPECT_EQ(text.count(u'\f'), 5) << "a first page, the details and one page per key";
}

TEST_F(KeyTestCommand, BadInputIsRefusedAndAShortRecordingSaysWhatItCouldNotTest)
{
    // Ends during TK8's second press.
    const QString shortFile = WriteRecording(dir.filePath("short.csv"), {3, 8, 12},
                                             kNoise + kKeyFrames + 2 * kPress + 50, Scripted);
    // 2650 frames: the 200 of noise, TK3's 1800, TK8's first attempt of 600, then 50 frames into
    // its second press.
    const CliRun cut = RunCli({"keytest", shortFile, "--json"});
    // Exit 1, yet the JSON for the key that was tested is still printed, with the other keys under
    // untested in key order.
    EXPECT_EQ(cut.exitCode, 1) << Shown(cut).toStdString();
    const QJsonObject doc = Json(cut);
    ASSERT_EQ(doc["keys"].toArray().size(), 1);
    EXPECT_EQ(doc["keys"].toArray()[0].toObject()["channel"].toInt(), 3);
    const QJsonArray untested = doc["untested"].toArray();
    ASSERT_EQ(untested.size(), 2);
    EXPECT_EQ(untested[0].toObject()["channel"].toInt(), 8);
    EXPECT_EQ(untested[0].toObject()["key"].toInt(), 2);
    EXPECT_EQ(untested[1].toObject()["channel"].toInt(), 12);
    // One line names every untested key with its channel and gives the frame count, 2650 here.
    EXPECT_EQ(cut.ErrLines(),
              QStringList{shortFile + QStringLiteral(": the file ended after %1 frames, before Key2 (TK8), Key3 (TK12) "
                                                    "could be tested")
                                          .arg(kNoise + kKeyFrames + 2 * kPress + 50)});

    // 100 frames on one channel end before the 128-frame noise measurement is done, so not even
    // key 1 starts.
    const QString tiny = WriteRecording(dir.filePath("tiny.csv"), {3}, 100, Scripted);
    const CliRun noNoise = RunCli({"keytest", tiny});
    EXPECT_EQ(noNoise.exitCode, 1);
    EXPECT_TRUE(noNoise.err.contains("before Key1 (TK3) could be tested (the noise alone takes 128 frames)"))
        << noNoise.err.toStdString();

    struct Case
    {
        QStringList args;
        int exit;
        QString error;
    };
    const QString missing = dir.filePath("missing.csv");
    // Exit 1 means the file cannot serve the keys asked for; exit 2 means an option is malformed
    // whatever the file holds. Only the first error line is compared.
    const Case cases[] = {
        {{"--keys", "3,9,TK20"}, 1, recording + ": TK9, TK20 are not in the file; it has TK3, TK8, TK12"},
        {{"--keys", "9"}, 1, recording + ": TK9 is not in the file; it has TK3, TK8, TK12"},
        {{"--keys", "3,TK3"}, 1, recording + ": TK3 is given twice"},
        {{"--keys", "3,x"}, 2, "kelvra-cli keytest: --keys takes channel numbers 0 to 31, such as 3,8,TK12"},
        {{"--keys", "32"}, 2, "kelvra-cli keytest: --keys takes channel numbers 0 to 31, such as 3,8,TK12"},
        {{"--percent", "45"}, 2, "kelvra-cli keytest: --percent takes 40, 50 or 60"},
        {{"--compare", "ten"}, 2, "kelvra-cli keytest: --compare takes a whole number"},
        {{"--min-threshold", "-1"}, 2, "kelvra-cli keytest: --min-threshold takes a whole number of at least 0"},
        {{"--rate", "0"}, 2, "kelvra-cli keytest: --rate takes frames per second above 0, at most 20000"},
        {{"--rate", "fast"}, 2, "kelvra-cli keytest: --rate takes frames per second above 0, at most 20000"},
        {{"--customer", "ACME"}, 2, "kelvra-cli keytest: --customer goes with --report"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Each case runs against the full recording, so only the option decides the outcome, and
        // standard output must stay empty.
        const CliRun run = RunCli(QStringList{"keytest", recording} + c.args);
        EXPECT_EQ(run.exitCode, c.exit) << Shown(run).toStdString();
        ASSERT_FALSE(run.ErrLines().isEmpty());
        EXPECT_EQ(run.ErrLines().first(), c.error);
        EXPECT_TRUE(run.out.isEmpty());
    }
    // A file that does not exist fails with exit 1 and an error prefixed by its path. The reason
    // after the prefix is left unchecked.
    const CliRun gone = RunCli({"keytest", missing});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.err.startsWith(missing + ": ")) << gone.err.toStdString();
    // A one-line CSV with no TIME heading is refused as not a recording.
    const QString notData = WriteFile(dir, "notes.csv", "hello\n");
    const CliRun wrong = RunCli({"keytest", notData});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("no TIME column")) << wrong.err.toStdString();
}

TEST_F(KeyTestCommand, AReportThatCannotBeWrittenLeavesNoFileBehind)
{
    // A folder that does not exist, and a full disk: the results are still
    // printed, the report is named with its reason, and no partial file stays.
    const QString nowhere = dir.filePath("no/such/folder/report.pdf");
    // None of the folders exist, so the report cannot be created, yet the results still reach
    // standard output.
    const CliRun run = RunCli({"keytest", recording, "--report", nowhere});
    EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();
    EXPECT_FALSE(run.out.isEmpty());
    ASSERT_EQ(run.ErrLines().size(), 1);
    EXPECT_TRUE(run.ErrLines()[0].startsWith(nowhere + ": ")) << run.err.toStdString();
    // Not even an empty PDF may be left at the target path.
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    // This half needs a mounted tmpfs and is skipped without one; by then the missing-folder case
    // has already run.
    FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // An earlier report already sits on the disk that is about to be filled; the failed run must
    // leave its bytes as they are.
    const QString old = disk.filePath("report.pdf");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the report of last week");
    }
    // The disk is filled only after the old report is written, so the only thing that cannot fit
    // is the new report.
    disk.Fill();
    const CliRun full = RunCli({"keytest", recording, "--report", old});
    EXPECT_EQ(full.exitCode, 1) << Shown(full).toStdString();
    ASSERT_EQ(full.ErrLines().size(), 1);
    EXPECT_TRUE(full.ErrLines()[0].startsWith(old + ": ")) << full.err.toStdString();
    QFile kept(old);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the report of last week");
    // QDir::Hidden includes dot-files, so a hidden scratch copy left beside the report would raise
    // the count above one.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).filter("report").size(), 1)
        << "no scratch file left beside it";
}

// The press level (--compare) and the chip's smallest threshold
// (--min-threshold) are two settings: presses of 55 count only under a level
// below 55, whatever the minimum, and the report names the minimum given.
TEST_F(KeyTestCommand, ThePressLevelAndTheMinimumThresholdAreTwoSettings)
{
    // 200 frames at 0, then 20 cycles on TK3 alone of 300 frames at 55 and 300 at 0.
    const QString presses = WriteRecording(dir.filePath("presses.csv"), {3}, 200 + 20 * 600, [](int, int i) {
        return int16_t(i >= 200 && (i - 200) % 600 < 300 ? 55 : 0);
    });
    struct Case
    {
        const char *compare, *minimum;
        int touchChange, suggested;
    };
    // At level 60, above the presses, nothing counts: the touch change and every attempt are 0. At
    // level 20 with a minimum of 60, the presses count at 55 and the 40 % suggestion is 55 × 40 /
    // 100 = 22, reported as it is although it is below the minimum.
    for (const Case &c : {Case{"60", "20", 0, 0}, Case{"20", "60", 55, 22}}) {
        SCOPED_TRACE(std::string("--compare ") + c.compare + " --min-threshold " + c.minimum);
        // The report names differ by compare value, so the second case cannot pass on the first
        // case's file.
        const QString report = dir.filePath(QStringLiteral("r%1.pdf").arg(c.compare));
        const CliRun run = RunCli(
            {"keytest", presses, "--compare", c.compare, "--min-threshold", c.minimum, "--report", report, "--json"});
        ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
        const QJsonObject key = Json(run)["keys"].toArray().at(0).toObject();
        EXPECT_EQ(key["touchChange"].toInt(), c.touchChange);
        EXPECT_EQ(key["attempts"].toArray(), (QJsonArray{c.touchChange, c.touchChange, c.touchChange}));
        // The suggestion is checked only when a press was found.
        if (c.touchChange)
            EXPECT_EQ(key["suggested"].toInt(), c.suggested);
        const QString text = PdfText(report);
        // The report's minimum-threshold line shows the --min-threshold that was given, followed
        // by the end of the line.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("最小阈值 +%1\\n").arg(c.minimum))))
            << text.toStdString();
    }
}

// A live test started 1000 frames into a recording that began with a press
// and an early try: from the first frame the recording's test measures its
// noise during the press and counts the try; from the live start (--from)
// it gives the live test's numbers.
TEST_F(KeyTestCommand, FromStartsWhereTheLiveTestStartedAndAPressInTheNoiseIsSaid)
{
    constexpr int kStart = 1000;
    // TK3 (slot 0) is pressed at 80 for frames 0..149 and tried at 70 for 400..699. From frame
    // 1300 come six attempts of 600 frames, 300 of them pressed: attempts 0–2 on TK3 at 90, 93 and
    // 97, attempts 3–5 on TK8 at 60, 62 and 64.
    const auto script = [](int slot, int i) -> int16_t {
        const int noise = (i * 7 + slot * 3) % 5 - 2;
        if (slot == 0 && i < 150)
            return int16_t(80 + noise); // the recording begins during a press
        if (slot == 0 && i >= 400 && i < 700)
            return int16_t(70 + noise); // a try before the test
        const int at = i - 1300;
        if (at >= 0 && at < 6 * 600 && at % 600 < 300) {
            const int press = at / 600;
            const int values[] = {90, 93, 97, 60, 62, 64};
            if (slot == press / 3)
                return int16_t(values[press] + noise);
        }
        return int16_t(noise);
    };
    // 1300 lead frames, 3600 frames of attempts and 200 trailing frames make 5100.
    constexpr int kFrames = 1300 + 6 * 600 + 200;
    const QString late = WriteRecording(dir.filePath("late.csv"), {3, 8}, kFrames, script);

    // The live test, handed the run's sets of 20 from the start on.
    KeyTestRun live;
    // As with a recording, the live run is told it knows no device presets.
    live.SetPresetsKnown(false);
    live.Start();
    // One set is reused: each pass overwrites its first sampleCount frames for both channels.
    auto set = std::make_unique<SampleSet>();
    set->channelCount = 2;
    set->channelNumbers[0] = 3;
    set->channelNumbers[1] = 8;
    set->compareValue = 30;
    set->minimumThreshold = 30;
    // KeyMap maps key index to channel, and -1 marks an unused key, so only key 1 (TK3) and key 2
    // (TK8) are tested.
    KeyTestRun::KeyMap keys{};
    keys.fill(-1);
    keys[0] = 3;
    keys[1] = 8;
    std::vector<KeyTestMessage> messages;
    bool finished = false;
    // Sets of 20 frames starting at sample 1000. The last set is cut to the frames left, and the
    // loop stops once OnSampleSet reports that the run has finished.
    for (int at = kStart; at < kFrames && !finished; at += 20) {
        set->sampleCount = std::min(20, kFrames - at);
        for (int j = 0; j < set->sampleCount; ++j) {
            // The sample numbers are absolute, so the run's start sample is 1000, not 0.
            set->sampleNumbers[j] = uint32_t(at + j);
            for (int s = 0; s < 2; ++s)
                set->differenceValues[s][j] = script(s, at + j);
        }
        finished = live.OnSampleSet(*set, keys, messages);
    }
    ASSERT_TRUE(finished);
    ASSERT_EQ(live.Record().Keys().size(), 2u);
    EXPECT_EQ(live.StartSample(), kStart);

    // --from 1000 skips the early press and the try, so the offline numbers must equal the live
    // ones key by key.
    const CliRun from = RunCli({"keytest", late, "--from", QString::number(kStart), "--json"});
    ASSERT_EQ(from.exitCode, 0) << Shown(from).toStdString();
    EXPECT_TRUE(from.err.isEmpty()) << from.err.toStdString();
    const QJsonObject doc = Json(from);
    EXPECT_EQ(doc["startSample"].toInt(), kStart);
    EXPECT_EQ(doc["frames"].toInt(), kFrames);
    // From sample 1000 the noise window holds no press, so pressInNoise is null and nothing goes
    // to the error stream.
    EXPECT_TRUE(doc["pressInNoise"].isNull());
    const QJsonArray offline = doc["keys"].toArray();
    ASSERT_EQ(offline.size(), 2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const KeyRecord &l = live.Record().Keys()[size_t(k)];
        const QJsonObject o = offline[k].toObject();
        EXPECT_EQ(o["channel"].toInt(), l.channel);
        EXPECT_EQ(o["touchChange"].toInt(), int(l.touchChange));
        EXPECT_EQ(o["noiseMax"].toInt(), l.noiseMax);
        EXPECT_EQ(o["noiseMin"].toInt(), l.noiseMin);
        EXPECT_EQ(o["attempts"].toArray(),
                  (QJsonArray{int(l.presses[0].mean), int(l.presses[1].mean), int(l.presses[2].mean)}));
    }
    // TK3's largest attempt is scripted at 97; the ±2 allows for the noise added to it.
    EXPECT_NEAR(live.Record().Keys()[0].touchChange, 97, 2);

    // From the first frame: other numbers, and the reason said.
    const CliRun first = RunCli({"keytest", late, "--json"});
    ASSERT_EQ(first.exitCode, 0) << Shown(first).toStdString();
    const QJsonObject whole = Json(first);
    EXPECT_EQ(whole["startSample"].toInt(), 0);
    // The press is reported with its channel and the sample where it was seen, 0 here.
    EXPECT_EQ(whole["pressInNoise"].toObject(), (QJsonObject{{"channel", 3}, {"sample", 0}}));
    EXPECT_NE(whole["keys"].toArray().at(0).toObject()["attempts"], offline.at(0).toObject()["attempts"]);
    ASSERT_EQ(first.ErrLines().size(), 1) << first.err.toStdString();
    EXPECT_TRUE(first.ErrLines()[0].startsWith(late + ": TK3 was pressed from sample 0, inside the noise measurement"))
        << first.err.toStdString();

    // A start beyond the recording, and no number.
    const CliRun beyond = RunCli({"keytest", late, "--from", "99999"});
    // 99999 lies past the 5100 frames, so the run exits 1 and the message gives the frame count.
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_EQ(beyond.ErrLines(),
              QStringList{late + QStringLiteral(": no frame from sample 99999 on; the file has %1 frames").arg(kFrames)});
    const CliRun bad = RunCli({"keytest", late, "--from", "-3"});
    // A negative start is a usage error (exit 2). The accepted range is that of an unsigned 32-bit
    // sample number.
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.ErrLines().value(0), "kelvra-cli keytest: --from takes a sample number from 0 to 4294967295");
}

// One rounding: an SNR of 4.85 is 4.9 in the table, the JSON and the report,
// and fails; 4.95 is 5.0 everywhere, and passes.
TEST_F(KeyTestCommand, TheRatioReadsTheSameEverywhereAndTheVerdictFollowsIt)
{
    // Noise -10 .. +10 on both keys, then TK3 pressed with 97 and TK8 with 99.
    const QString ratio = WriteRecording(dir.filePath("ratio.csv"), {3, 8}, 200 + 6 * 600, [](int slot, int i) {
        // Frames 0 and 1 set the noise to +10 and -10, and the rest of the first 200 frames are 0,
        // so the peak-to-peak is 20.
        if (i < 200)
            return int16_t(i == 0 ? 10 : i == 1 ? -10 : 0);
        const int at = i - 200;
        // at / 1800 picks the key: TK3 for the first three attempts and TK8 for the next three.
        // The presses carry no noise, so the touch changes are exactly 97 and 99, giving 97 / 20 =
        // 4.85 and 99 / 20 = 4.95.
        return int16_t(at % 600 < 300 && slot == at / 1800 ? (slot == 0 ? 97 : 99) : 0);
    });
    const QString report = dir.filePath("ratio.pdf");
    const CliRun table = RunCli({"keytest", ratio, "--report", report});
    ASSERT_EQ(table.exitCode, 0) << Shown(table).toStdString();
    const QStringList lines = table.out.split(u'\n', Qt::SkipEmptyParts);
    // Two header lines and one row per key.
    ASSERT_EQ(lines.size(), 4) << table.out.toStdString();
    const QStringList first = lines[2].simplified().split(u' ');
    const QStringList second = lines[3].simplified().split(u' ');
    ASSERT_EQ(first.size(), 12);
    ASSERT_EQ(second.size(), 12);
    // Field 7 is the SNR and field 11 the verdict, in the same 12-field layout as the three-key
    // table.
    EXPECT_EQ(first[7], "4.9");
    EXPECT_EQ(first[11], "FAIL");
    EXPECT_EQ(second[7], "5.0");
    EXPECT_EQ(second[11], "pass");

    const QJsonArray keys = Json(RunCli({"keytest", ratio, "--json"}))["keys"].toArray();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_DOUBLE_EQ(keys[0].toObject()["snr"].toDouble(), 4.9);
    EXPECT_FALSE(keys[0].toObject()["pass"].toBool());
    EXPECT_DOUBLE_EQ(keys[1].toObject()["snr"].toDouble(), 5.0);
    EXPECT_TRUE(keys[1].toObject()["pass"].toBool());

    const QString text = PdfText(report);
    // The summary rows give the touch change, noise max, noise min, peak-to-peak 20, then the
    // rounded SNR.
    EXPECT_TRUE(text.contains(QRegularExpression("Key1 +TK3 +97 +10 +-10 +20 +4\\.9 "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Key2 +TK8 +99 +10 +-10 +20 +5\\.0 "))) << text.toStdString();
    // On each key's page the SNR line is followed, on the next line, by the verdict.
    EXPECT_TRUE(text.contains(QRegularExpression("信噪比 4\\.9[^\\n]*\\n[^\\n]*结论 ✗ 不通过"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("信噪比 5\\.0[^\\n]*\\n[^\\n]*结论 通过"))) << text.toStdString();
}

// A recording made at 830 frames/s: each key is first touched for 0.5 s
// (415 frames) at a higher level, then pressed three times for 1.6 s. At its
// own rate the test wants 1.28 s and ignores the touch, as a live test at
// that rate does; counted as at 100 frames/s the touch would pass for a press
// of 128 frames and set the touch change.
TEST_F(KeyTestCommand, TheRateScalesTheLimitsToTheirTimes)
{
    constexpr int kRate = 830;
    // Attempt 0 is the 0.5 s touch; attempts 1–3 are the 1.6 s presses.
    const double holds[4] = {0.5, 1.6, 1.6, 1.6};
    // Each attempt is 0.5 s of quiet, its hold, then 2 s of quiet; t is moved past one attempt at
    // a time until it falls inside one. The touch is 150 and the presses 100, plus 10 for the
    // second key, with no noise on the pressed slot.
    const auto script = [&](int slot, int i) -> int16_t {
        const int16_t noise = int16_t((i * 7 + slot * 3) % 5 - 2);
        double t = double(i) / kRate - 1.5; // after 1.5 s of noise
        for (int key = 0; key < 2 && t >= 0; ++key)
            for (int a = 0; a < 4; ++a) {
                if (t >= 0.5 && t < 0.5 + holds[a])
                    return slot == key ? int16_t((a == 0 ? 150 : 100) + 10 * key) : noise;
                t -= 0.5 + holds[a] + 2;
                if (t < 0)
                    return noise;
            }
        return noise;
    };
    // 1.5 s of noise, then per key 4 × 2.5 s + 0.5 s + 3 × 1.6 s = 15.3 s for two keys, then 1 s
    // spare: 33.1 s, some 27 470 frames at 830 frames/s.
    const int frames = int((1.5 + 2 * (4 * 2.5 + 0.5 + 3 * 1.6) + 1) * kRate);
    const QString file = WriteRecording(dir.filePath("fast.csv"), {4, 9}, frames, script);

    const CliRun timed = RunCli({"keytest", file, "--rate", QString::number(kRate), "--json"});
    ASSERT_EQ(timed.exitCode, 0) << Shown(timed).toStdString();
    const QJsonObject pacing = Json(timed)["pacing"].toObject();
    // The pacing gives the times in frames at 830 frames/s: 1.28 s ≈ 1062 for noise and for press,
    // 1.50 s = 1245 for release, and 25.0 s = 20750 per attempt.
    EXPECT_EQ(pacing["framesPerSecond"].toDouble(), kRate);
    EXPECT_EQ(pacing["noiseFrames"].toInt(), 1062);
    EXPECT_EQ(pacing["pressFrames"].toInt(), 1062);
    EXPECT_EQ(pacing["releaseFrames"].toInt(), 1245);
    EXPECT_EQ(pacing["attemptFrames"].toInt(), 20750);
    const QJsonArray keys = Json(timed)["keys"].toArray();
    ASSERT_EQ(keys.size(), 2);
    // At 830 frames/s the 415-frame touch is shorter than the 1062-frame hold, so only the three
    // 1328-frame presses count.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const int level = 100 + 10 * k;
        EXPECT_EQ(keys[k].toObject()["attempts"].toArray(), (QJsonArray{level, level, level}));
        EXPECT_EQ(keys[k].toObject()["touchChange"].toInt(), level);
    }

    // Without --rate no rate is reported and a hold is 128 frames, so the 415-frame touch counts
    // and its 150 becomes TK4's touch change.
    const CliRun counted = RunCli({"keytest", file, "--json"});
    ASSERT_EQ(counted.exitCode, 0) << Shown(counted).toStdString();
    EXPECT_EQ(Json(counted)["pacing"].toObject()["framesPerSecond"], QJsonValue());
    EXPECT_EQ(Json(counted)["keys"].toArray()[0].toObject()["touchChange"].toInt(), 150);
    // The table's first line ends with the pacing in frames and the rate that was given.
    const CliRun table = RunCli({"keytest", file, "--rate", "830"});
    EXPECT_TRUE(table.out.section(u'\n', 0, 0).endsWith(
        "noise 1062, press 1062, release 1245, attempt 20750 frames (830 frames/s)"))
        << table.out.toStdString();
}

// The report's first page, for the customer, from the command line.
TEST_F(KeyTestCommand, TheReportsFirstPageTakesTheProjectFields)
{
    const QString report = dir.filePath("customer.pdf");
    // Each project option fills its field on the report's first page, and --rate 150 shows as the
    // frame rate.
    const CliRun run = RunCli({"keytest", recording, "--report", report, "--rate", "150", "--project", "门铃面板",
                               "--board", "KB-2 rev C", "--customer", "青禾电器", "--operator", "李工", "--firmware",
                               "v1.4.2", "--chip", "QZK2316 SOP16", "--notes", "样机 3 号"});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    QProcess p;
    // Only page 1 is extracted, so no check can be met by text on a later page.
    p.start("pdftotext", {"-layout", "-f", "1", "-l", "1", report, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString page = QString::fromUtf8(p.readAllStandardOutput());
    // A data file carries no chip identifier, so that field reads '-', and the port field holds
    // the data file's path.
    ASSERT_FALSE(page.isEmpty()) << "pdftotext found no text";
    for (const char *field : {"项目 +门铃面板", "电路板 +KB-2 rev C", "客户 +青禾电器", "测试人员 +李工",
                              "固件版本 +v1.4.2", "芯片（型号 / 封装） +QZK2316 SOP16", "备注 +样机 3 号",
                              "帧率 +150 帧/秒", "端口 / 数据文件 +\\S*run.csv", "芯片标识 +-"})
        EXPECT_TRUE(page.contains(QRegularExpression(QString::fromUtf8(field)))) << field << "\n" << page.toStdString();
    // The JSON at the same rate supplies each summary row's touch change, suggestion and SNR, and
    // the row must end in the pass verdict 通过.
    const QJsonArray keys = Json(RunCli({"keytest", recording, "--rate", "150", "--json"}))["keys"].toArray();
    ASSERT_EQ(keys.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const QJsonObject key = keys[k].toObject();
        const QString row = QStringLiteral("Key%1 \\(TK%2\\) +%3 +%4 +%5 .*通过")
                                .arg(k + 1)
                                .arg(key["channel"].toInt())
                                .arg(key["touchChange"].toInt())
                                .arg(key["suggested"].toInt())
                                .arg(QString::number(key["snr"].toDouble(), 'f', 1));
        EXPECT_TRUE(page.contains(QRegularExpression(row))) << row.toStdString() << "\n" << page.toStdString();
    }
    // At 150 frames/s, 1.28 s, 1.50 s and 25.0 s come to 192, 225 and 3750 frames.
    EXPECT_TRUE(page.contains("按住 1.28 秒，松开 1.50 秒，每次最长等待 25.0 秒")) << page.toStdString();
}

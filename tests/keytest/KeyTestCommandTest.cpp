// kelvra-cli keytest on data files written here: results, JSON, the report
// as text, and the ways it refuses bad input.

#include "../cli/RunCli.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include "acquisition/DataFileWriter.h"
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

QString Shown(const CliRun &run)
{
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(run.exitCode).arg(run.out, run.err);
}

// A recording of `frames` frames on the given channels; difference(slot, i)
// is the difference value of slot at frame i (base 1000, current = base +
// difference).
QString WriteRecording(const QString &path, const std::vector<int> &channels, int frames,
                       const std::function<int16_t(int slot, int i)> &difference)
{
    auto set = std::make_unique<SampleSet>();
    set->channelCount = uint8_t(channels.size());
    for (size_t s = 0; s < channels.size(); ++s)
        set->channelNumbers[s] = uint8_t(channels[s]);
    QByteArray bytes;
    for (int done = 0; done < frames || done == 0;) {
        const int count = std::min(frames - done, SampleSet::kMaxSamples);
        set->sampleCount = count;
        for (int j = 0; j < count; ++j) {
            set->sampleNumbers[j] = uint32_t(done + j);
            for (size_t s = 0; s < channels.size(); ++s) {
                const int16_t d = difference(int(s), done + j);
                set->baseValues[s][j] = 1000;
                set->currentValues[s][j] = uint16_t(1000 + d);
                set->differenceValues[s][j] = d;
            }
        }
        QByteArray block;
        DataFileWriter::Format(*set, done == 0, block);
        bytes += block;
        done += std::max(count, 1);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The script of a recording: noise, then per key three presses of 300 frames
// with 300 quiet frames after each. While TK3 is pressed TK8 follows at 40 %
// of the press; while TK8 is pressed TK12 follows at 60 %.
constexpr int kNoise = 200;
constexpr int kPress = 300;
constexpr int kKeyFrames = 3 * 2 * kPress;
const int kPresses[3][3] = {{100, 90, 95}, {80, 80, 80}, {60, 66, 63}};

int16_t Scripted(int slot, int i)
{
    const int noise = (i * 7 + slot * 3) % 5 - 2; // -2 .. 2
    if (i < kNoise)
        return int16_t(noise);
    const int key = (i - kNoise) / kKeyFrames;
    const int within = (i - kNoise) % kKeyFrames;
    const int attempt = within / (2 * kPress);
    if (key > 2 || within % (2 * kPress) >= kPress)
        return int16_t(noise);
    const int press = kPresses[key][attempt];
    if (slot == key)
        return int16_t(press + noise);
    if (key == 0 && slot == 1)
        return int16_t(press * 40 / 100);
    if (key == 1 && slot == 2)
        return int16_t(press * 60 / 100);
    return int16_t(noise);
}

constexpr int kAllFrames = kNoise + 3 * kKeyFrames + 200;

class KeyTestCommand : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString recording = WriteRecording(dir.filePath("run.csv"), {3, 8, 12}, kAllFrames, Scripted);
};

QJsonObject Json(const CliRun &run)
{
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

QString PdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(KeyTestCommand, ResultsMarginsAndCrossTalkAsJson)
{
    ASSERT_FALSE(recording.isEmpty());
    const CliRun run = RunCli({"keytest", recording, "--percent", "50", "--json"});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    const QJsonObject doc = Json(run);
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
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject key = keys[k].toObject();
        const Expected &e = expected[k];
        EXPECT_EQ(key["key"].toInt(), k + 1);
        EXPECT_EQ(key["channel"].toInt(), e.channel);
        EXPECT_NEAR(key["touchChange"].toInt(), e.touchChange, 1);
        const int touch = key["touchChange"].toInt();
        EXPECT_EQ(key["suggested"].toInt(), touch / 2);
        EXPECT_EQ(key["noiseMax"].toInt(), 2);
        EXPECT_EQ(key["noiseMin"].toInt(), -2);
        EXPECT_DOUBLE_EQ(key["snr"].toDouble(), std::round(touch / 4.0 * 10) / 10);
        const QJsonArray attempts = key["attempts"].toArray();
        ASSERT_EQ(attempts.size(), 3);
        int weakest = touch;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(attempts[a].toInt(), kPresses[k][a], 1);
            weakest = std::min(weakest, attempts[a].toInt());
        }
        EXPECT_EQ(key["falseDetectionMargin"].toInt(), touch / 2 - 2);
        EXPECT_EQ(key["detectionMargin"].toInt(), weakest - touch / 2);
        EXPECT_DOUBLE_EQ(key["detectionShare"].toDouble(), double(weakest - touch / 2) / (touch / 2));
        const QJsonObject worst = key["worstCrossTalk"].toObject();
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
    const CliRun run = RunCli({"keytest", reversed, "--keys", "TK12, 8,3", "--json"});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    const QJsonArray keys = Json(run)["keys"].toArray();
    ASSERT_EQ(keys.size(), 3);
    const int channels[] = {12, 8, 3};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(keys[k].toObject()["channel"].toInt(), channels[k]);
    EXPECT_EQ(keys[0].toObject()["worstCrossTalk"].toObject()["channel"].toInt(), 8);

    // Alone, TK3 has no other tested channel: its neighbour's 40 % is not counted.
    const CliRun alone = RunCli({"keytest", recording, "--keys", "3", "--json"});
    ASSERT_EQ(alone.exitCode, 0) << Shown(alone).toStdString();
    const QJsonObject key = Json(alone)["keys"].toArray().at(0).toObject();
    EXPECT_EQ(key["channel"].toInt(), 3);
    EXPECT_TRUE(key["worstCrossTalk"].isNull());
}

TEST_F(KeyTestCommand, TheTableAndTheReportShowTheSameNumbers)
{
    const QString report = dir.filePath("report.pdf");
    const CliRun run = RunCli({"keytest", recording, "--report", report});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << run.out.toStdString();
    EXPECT_TRUE(lines[0].contains("3 key(s), thresholds at 40%"));

    const CliRun json = RunCli({"keytest", recording, "--json"});
    const QJsonArray keys = Json(json)["keys"].toArray();
    ASSERT_EQ(keys.size(), 3);
    const QString text = PdfText(report);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext found no text";
    for (const char *word : {"按键调试报告", "信噪比", "余量", "串扰", "通过", "run.csv"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject key = keys[k].toObject();
        const QString line = lines[2 + k];
        const QStringList fields = line.simplified().split(u' ');
        // key, channel, preset, touch, suggested, noise max, noise min, snr, margins, cross-talk (2), verdict
        ASSERT_EQ(fields.size(), 12) << line.toStdString();
        EXPECT_EQ(fields[0], QStringLiteral("Key%1").arg(k + 1));
        EXPECT_EQ(fields[1], QStringLiteral("TK%1").arg(key["channel"].toInt()));
        EXPECT_EQ(fields[2], "-") << "a recording has no device thresholds";
        EXPECT_EQ(fields[3].toInt(), key["touchChange"].toInt());
        EXPECT_EQ(fields[4].toInt(), key["suggested"].toInt());
        EXPECT_EQ(fields[7], QString::number(key["snr"].toDouble(), 'f', 1));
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
        EXPECT_TRUE(text.contains(QRegularExpression(row))) << row.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Key%1（TK%2）").arg(k + 1).arg(key["channel"].toInt())));
        for (const QJsonValue &a : key["attempts"].toArray())
            EXPECT_TRUE(text.contains(QStringLiteral("平均 %1").arg(a.toInt()))) << a.toInt();
    }
    EXPECT_EQ(text.count(u'\f'), 4) << "a summary page and one page per key";
}

TEST_F(KeyTestCommand, BadInputIsRefusedAndAShortRecordingSaysWhatItCouldNotTest)
{
    // Ends during TK8's second press.
    const QString shortFile = WriteRecording(dir.filePath("short.csv"), {3, 8, 12},
                                             kNoise + kKeyFrames + 2 * kPress + 50, Scripted);
    const CliRun cut = RunCli({"keytest", shortFile, "--json"});
    EXPECT_EQ(cut.exitCode, 1) << Shown(cut).toStdString();
    const QJsonObject doc = Json(cut);
    ASSERT_EQ(doc["keys"].toArray().size(), 1);
    EXPECT_EQ(doc["keys"].toArray()[0].toObject()["channel"].toInt(), 3);
    const QJsonArray untested = doc["untested"].toArray();
    ASSERT_EQ(untested.size(), 2);
    EXPECT_EQ(untested[0].toObject()["channel"].toInt(), 8);
    EXPECT_EQ(untested[0].toObject()["key"].toInt(), 2);
    EXPECT_EQ(untested[1].toObject()["channel"].toInt(), 12);
    EXPECT_EQ(cut.ErrLines(),
              QStringList{shortFile + QStringLiteral(": the file ended after %1 frames, before Key2 (TK8), Key3 (TK12) "
                                                    "could be tested")
                                          .arg(kNoise + kKeyFrames + 2 * kPress + 50)});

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
    const Case cases[] = {
        {{"--keys", "3,9,TK20"}, 1, recording + ": TK9, TK20 are not in the file; it has TK3, TK8, TK12"},
        {{"--keys", "9"}, 1, recording + ": TK9 is not in the file; it has TK3, TK8, TK12"},
        {{"--keys", "3,TK3"}, 1, recording + ": TK3 is given twice"},
        {{"--keys", "3,x"}, 2, "kelvra-cli keytest: --keys takes channel numbers 0 to 31, such as 3,8,TK12"},
        {{"--keys", "32"}, 2, "kelvra-cli keytest: --keys takes channel numbers 0 to 31, such as 3,8,TK12"},
        {{"--percent", "45"}, 2, "kelvra-cli keytest: --percent takes 40, 50 or 60"},
        {{"--compare", "ten"}, 2, "kelvra-cli keytest: --compare takes a whole number"},
        {{"--min-threshold", "-1"}, 2, "kelvra-cli keytest: --min-threshold takes a whole number of at least 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = RunCli(QStringList{"keytest", recording} + c.args);
        EXPECT_EQ(run.exitCode, c.exit) << Shown(run).toStdString();
        ASSERT_FALSE(run.ErrLines().isEmpty());
        EXPECT_EQ(run.ErrLines().first(), c.error);
        EXPECT_TRUE(run.out.isEmpty());
    }
    const CliRun gone = RunCli({"keytest", missing});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.err.startsWith(missing + ": ")) << gone.err.toStdString();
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
    const CliRun run = RunCli({"keytest", recording, "--report", nowhere});
    EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();
    EXPECT_FALSE(run.out.isEmpty());
    ASSERT_EQ(run.ErrLines().size(), 1);
    EXPECT_TRUE(run.ErrLines()[0].startsWith(nowhere + ": ")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString old = disk.filePath("report.pdf");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the report of last week");
    }
    disk.Fill();
    const CliRun full = RunCli({"keytest", recording, "--report", old});
    EXPECT_EQ(full.exitCode, 1) << Shown(full).toStdString();
    ASSERT_EQ(full.ErrLines().size(), 1);
    EXPECT_TRUE(full.ErrLines()[0].startsWith(old + ": ")) << full.err.toStdString();
    QFile kept(old);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the report of last week");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).filter("report").size(), 1)
        << "no scratch file left beside it";
}

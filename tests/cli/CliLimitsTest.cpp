// kelvra-cli and kelvra against what the system imposes and what names hold:
// a file size limit (`ulimit -f`) in a child that has the system's default
// for it, and output names holding "%2".

#include "RunCli.h"
#include "support/TestSupport.h"

#include "JournalRun.h"
#include "platform/UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// The child gets a file size limit and the system's default for SIGXFSZ
// (which ends the process), whatever the test process does with it.
std::function<void()> LimitFileSize(rlim_t bytes)
{
    return [bytes] {
        const struct rlimit limit = {bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    };
}

struct Outputs
{
    QTemporaryDir dir;
    QString runs, capture, data;
    QString runName;
};

// A capture, the data file decoded from it and the same run's journal, each
// large enough that its output passes 64 KiB.
void MakeInputs(Outputs &o)
{
    o.runs = o.dir.filePath("runs");
    QDir().mkpath(o.runs);
    const QByteArray raw = WriteJournalRun(o.runs, 160).raw;
    o.runName = QDir(o.runs).entryList({"*.kelvra-run"}).value(0).chopped(11);
    o.capture = WriteFile(o.dir, "capture.bin", raw);
    o.data = o.dir.filePath("run.csv");
    RunCli({"decode", o.capture, "-o", o.data});
}

} // namespace

// Past the limit each writer is refused with the system's reason, exit
// status 1, as on a full disk: the program is not killed, no scratch file is
// left, and a file that was there keeps its content.
TEST(CliFileSizeLimit, EachOutputIsRefusedWithTheReasonAndLeavesNothingBehind)
{
    Outputs o;
    MakeInputs(o);
    ASSERT_GT(QFileInfo(o.data).size(), 64 * 1024);
    const QString out = o.dir.filePath("out");
    QDir().mkpath(out);
    const struct
    {
        const char *name;
        QStringList args;
    } cases[] = {
        {"decode", {"decode", o.capture, "-o", out + "/decoded.csv"}},
        {"convert", {"convert", o.data, "--utf8", "-o", out + "/utf8.csv"}},
        {"runs export", {"runs", "export", o.runName, "-o", out + "/run.csv", "--folder", o.runs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.args[c.args.indexOf("-o") + 1];
        for (const bool existed : {false, true}) {
            if (existed)
                WriteFile(o.dir, "out/" + QFileInfo(target).fileName(), "the old content\n");
            const CliRun run = RunCli(c.args, 120000, LimitFileSize(64 * 1024));
            EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();
            EXPECT_TRUE(run.err.contains("File too large")) << Shown(run).toStdString();
            EXPECT_TRUE(run.err.startsWith(target + ": ")) << Shown(run).toStdString();
            if (existed)
                EXPECT_EQ(ReadFile(target), "the old content\n");
            else
                EXPECT_FALSE(QFile::exists(target));
            EXPECT_EQ(QDir(out).entryList({ScratchFileGlob()}, QDir::Files | QDir::Hidden), QStringList());
            QFile::remove(target);
        }
    }
}

// The window program too: a write past the limit fails instead of ending it
// (its journal then stops as on a full disk). Its stdout into a file with no
// room at all is the first write it makes.
TEST(CliFileSizeLimit, TheWindowProgramIsNotEndedByIt)
{
    QTemporaryDir dir;
    QProcess kelvra;
    kelvra.setChildProcessModifier(LimitFileSize(0));
    kelvra.setStandardOutputFile(dir.filePath("version.txt"));
    kelvra.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra"), {"--version"});
    ASSERT_TRUE(kelvra.waitForFinished(60000));
    EXPECT_EQ(kelvra.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(kelvra.exitCode(), 0);
    EXPECT_EQ(QFileInfo(dir.filePath("version.txt")).size(), 0);
}

// One arg() with every value: a "%2" in a file name stays part of the name
// and never takes another value's place.
TEST(CliOutputNames, APercentSignInAnOutputNameIsPrintedAsGiven)
{
    Outputs o;
    MakeInputs(o);
    const QString base = o.dir.filePath("out %2 %3 %4 %L1");
    const struct
    {
        const char *name;
        QStringList args;
        const char *then;
    } cases[] = {
        {"decode", {"decode", o.capture, "-o", base + " decoded.csv"}, ": 4000 frames of 2 channel(s)"},
        {"convert", {"convert", o.data, "--utf8", "-o", base + " utf8.csv"}, ": 4000 frames, 2 channel(s)"},
        {"runs export",
         {"runs", "export", o.runName, "-o", base + " run.csv", "--folder", o.runs},
         ": 4000 frames of 2 channel(s)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.args[c.args.indexOf("-o") + 1];
        const CliRun run = RunCli(c.args);
        ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
        EXPECT_TRUE(run.out.startsWith(target + QString::fromLatin1(c.then))) << Shown(run).toStdString();
        EXPECT_TRUE(QFile::exists(target));
    }
}

// kelvra-cli runs: the journals of live runs listed, exported and deleted.

#include "RunCli.h"
#include "support/TestSupport.h"

#include "JournalRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(CliRuns, ListsExportsAsDecodeWouldAndDeletes)
{
    QTemporaryDir home;
    const QString folder = home.filePath("Kelvra/runs");
    ASSERT_TRUE(QDir().mkpath(folder));
    // At 25 frames per read, the older run's 8 reads make 200 frames and the newer run's 4 reads
    // make 100.
    const JournalRun older = WriteJournalRun(folder, 8, "/dev/ttyUSB0");
    const JournalRun newer = WriteJournalRun(folder, 4, "/dev/ttyACM1");
    const QString olderName = QFileInfo(older.path).completeBaseName();
    const QString newerName = QFileInfo(newer.path).completeBaseName();

    // The user's data folder by default.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const CliRun list = RunCli({"runs", "list"});
    qunsetenv("XDG_DATA_HOME");
    ASSERT_EQ(list.exitCode, 0) << Shown(list).toStdString();
    const QStringList lines = list.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << list.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(newerName + "  ")) << "newest first: " << list.out.toStdString();
    EXPECT_TRUE(lines[0].contains("/dev/ttyACM1  115200 baud  100 frames")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("/dev/ttyUSB0  115200 baud  200 frames")) << lines[1].toStdString();

    const CliRun json = RunCli({"runs", "list", "--json", "--folder", folder});
    ASSERT_EQ(json.exitCode, 0) << Shown(json).toStdString();
    const QJsonArray runs = QJsonDocument::fromJson(json.out.toUtf8()).object()["runs"].toArray();
    ASSERT_EQ(runs.size(), 2);
    // The JSON keeps the newest-first order, so the older run is at index 1.
    const QJsonObject first = runs[1].toObject();
    EXPECT_EQ(first["name"].toString(), olderName);
    EXPECT_EQ(first["frames"].toInt(), 200);
    // The link byte count must equal every raw byte appended; the power choice written into the
    // header was 1.
    EXPECT_EQ(first["linkBytes"].toInteger(), older.raw.size());
    EXPECT_EQ(first["power"].toInt(), 1);
    EXPECT_TRUE(first["ended"].toBool());
    EXPECT_FALSE(first["damaged"].toBool());

    // The export is the data file that decode makes of the same link bytes.
    QTemporaryDir out;
    const QString capture = WriteFile(out, "capture.bin", older.raw);
    // Decoding a capture of the same raw bytes gives the reference the export must match byte for
    // byte.
    ASSERT_EQ(RunCli({"decode", capture, "-o", out.filePath("decoded.csv")}).exitCode, 0);
    const CliRun exported = RunCli({"runs", "export", olderName, "-o", out.filePath("run.csv"), "--folder", folder});
    ASSERT_EQ(exported.exitCode, 0) << Shown(exported).toStdString();
    EXPECT_TRUE(exported.out.contains("200 frames of 2 channel(s)")) << exported.out.toStdString();
    EXPECT_EQ(ReadFile(out.filePath("run.csv")), ReadFile(out.filePath("decoded.csv")));
    // A path names a journal as well.
    EXPECT_EQ(RunCli({"runs", "export", newer.path, "-o", out.filePath("newer.csv"), "--folder", folder}).exitCode, 0);

    // The name is accepted with the journal suffix here and without it below. There the run is
    // already gone, so the second delete fails with exit 1.
    const CliRun deleted = RunCli({"runs", "delete", newerName + ".kelvra-run", "--folder", folder});
    ASSERT_EQ(deleted.exitCode, 0) << Shown(deleted).toStdString();
    EXPECT_FALSE(QFile::exists(newer.path));
    EXPECT_TRUE(QFile::exists(older.path));
    const CliRun again = RunCli({"runs", "delete", newerName, "--folder", folder});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err.trimmed(), newerName + ": no such run");
}

TEST(CliRuns, ADamagedJournalExportsUpToTheDamageAndSaysWhere)
{
    QTemporaryDir dir;
    const JournalRun run = WriteJournalRun(dir.path(), 10, "/dev/pts/7");
    // The fifth read starts at recordStarts[4]. Cutting 333 bytes into it leaves four whole reads,
    // which is 100 frames. The damage is reported at that record's start, not at the end of the
    // file.
    QFile::resize(run.path, run.recordStarts[4] + 333); // cut inside the fifth read
    const qint64 size = QFileInfo(run.path).size();

    const CliRun list = RunCli({"runs", "list", "--folder", dir.path()});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.out.contains(QStringLiteral("(cut short at byte %1)").arg(run.recordStarts[4])))
        << list.out.toStdString();

    const QString csv = dir.filePath("cut.csv");
    const CliRun exported = RunCli({"runs", "export", run.path, "-o", csv, "--folder", dir.path()});
    EXPECT_EQ(exported.exitCode, 1) << Shown(exported).toStdString();
    // The export exits 1 but still writes the CSV from the whole reads. The message gives the cut
    // offset and the file's size.
    EXPECT_EQ(exported.err.trimmed(), QStringLiteral("%1: cut short at byte %2 of %3; read up to there")
                                          .arg(run.path).arg(run.recordStarts[4]).arg(size));
    EXPECT_TRUE(exported.out.contains("100 frames of 2 channel(s)")) << "four whole reads";
    EXPECT_TRUE(QFile::exists(csv));
}

TEST(CliRuns, BadUsageAndFilesThatAreNoJournal)
{
    QTemporaryDir dir;
    // The name carries the journal suffix, but the content is CSV text, so only reading the file
    // shows it is no journal.
    const QString notJournal = WriteFile(dir, "x.kelvra-run", "TIME,TK01_R\r\n");
    struct Case
    {
        QStringList args;
        int exit;
        const char *says;
    };
    // Exit 2 means usage errors; exit 1 means a named run that is missing or not a journal.
    const Case cases[] = {
        {{"runs"}, 2, "runs"},
        {{"runs", "frob"}, 2, "unknown action frob"},
        {{"runs", "export", "x"}, 2, "-o FILE.csv is required"},
        {{"runs", "list", "x"}, 2, "list takes no RUN"},
        {{"runs", "export", notJournal, "-o", dir.filePath("o.csv"), "--folder", dir.path()}, 1, "is not a run journal"},
        {{"runs", "export", "nothing", "-o", dir.filePath("o.csv"), "--folder", dir.path()}, 1, "no such run"},
    };
    for (const Case &c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, c.exit) << Shown(run).toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << Shown(run).toStdString();
    }
    // Neither failing export may leave an o.csv behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("o.csv")));
    // A folder that does not exist lists as empty, with exit 0.
    const CliRun empty = RunCli({"runs", "list", "--folder", dir.filePath("none")});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_TRUE(empty.out.startsWith("no runs in")) << empty.out.toStdString();
}

// `runs delete` and `runs export` take a run's name or the path of a journal
// inside the runs folder; any other file, however it is named, is refused
// and left as it was, and so is a run a live run is still writing.
TEST(CliRuns, OnlyJournalsInTheRunsFolderAreDeletedOrExported)
{
    QTemporaryDir home, work;
    const QString folder = home.filePath("runs");
    ASSERT_TRUE(QDir().mkpath(folder));
    const JournalRun kept = WriteJournalRun(folder, 2, "/dev/ttyUSB0");
    const JournalRun outside = WriteJournalRun(work.path(), 2, "/dev/ttyUSB1");
    const QString notes = WriteFile(work, "notes.txt", "my notes\n");
    const QString notesInside = WriteFile(home, "runs/notes.txt", "my notes\n");
    const QString named = WriteFile(home, "runs/named.kelvra-run", "TIME,TK01_R\r\n");
    const QString link = folder + "/link.kelvra-run";
    // A journal-named symlink inside the runs folder points at a journal outside it. It must be
    // refused and must still be a symlink after every case.
    ASSERT_TRUE(QFile::link(outside.path, link));
    RunJournalOptions options;
    options.folder = folder;
    options.budgetBytes = qint64(1) << 30;
    // The live journal stays open in the Writing state through all the cases, and is only closed
    // after the loop.
    RunJournal live(options);
    live.Open();
    ASSERT_EQ(live.CurrentState(), RunJournal::State::Writing);

    const struct
    {
        QString run;
        const char *says;
        bool exportable;
    } cases[] = {
        {"./notes.txt", "is not in the runs folder", false}, // relative to the working folder
        {notes, "is not in the runs folder", false},
        {outside.path, "is not in the runs folder", false},
        {notesInside, "is not a run journal", false},
        {"notes.txt", "no such run", false},
        {"named", "is not a run journal", false},
        {link, "link", false},
        {QFileInfo(live.Path()).completeBaseName(), "is being written by a live run", true},
    };
    const QString workFolder = work.path();
    // The child changes to the work folder before running. "./notes.txt" therefore resolves
    // outside the runs folder, while a bare "notes.txt" is taken as a run name, which is not
    // found.
    auto inWork = [workFolder] { (void)!::chdir(QFile::encodeName(workFolder).constData()); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.run.toStdString());
        // Every file's bytes are recorded before each case, so any deletion or change by delete or
        // export shows up in the check at the end.
        const QStringList files = {notes, notesInside, named, outside.path, kept.path, live.Path()};
        QList<QByteArray> before;
        for (const QString &f : files)
            before << ReadFile(f);
        const CliRun deleted = RunCli({"runs", "delete", c.run, "--folder", folder}, 120000, inWork);
        EXPECT_EQ(deleted.exitCode, 1) << Shown(deleted).toStdString();
        EXPECT_TRUE(deleted.err.contains(c.says)) << Shown(deleted).toStdString();
        EXPECT_FALSE(deleted.out.contains("deleted")) << Shown(deleted).toStdString();
        const QString csv = work.filePath("out.csv");
        const CliRun exported = RunCli({"runs", "export", c.run, "-o", csv, "--folder", folder}, 120000, inWork);
        // A run still being written cannot be deleted but may be exported. The only requirement
        // here is that this is not a usage error.
        if (c.exportable) {
            EXPECT_NE(exported.exitCode, 2) << "a run being written may be exported as far as it is";
        } else {
            EXPECT_EQ(exported.exitCode, 1) << Shown(exported).toStdString();
            EXPECT_TRUE(exported.err.contains(c.says)) << Shown(exported).toStdString();
            EXPECT_FALSE(QFile::exists(csv));
        }
        QFile::remove(csv);
        for (int i = 0; i < files.size(); ++i)
            EXPECT_EQ(ReadFile(files[i]), before[i]) << files[i].toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    live.Close(0, 0);
    // Once closed, the kept journal can be deleted by its full path inside the runs folder.
    const CliRun byPath = RunCli({"runs", "delete", kept.path, "--folder", folder});
    EXPECT_EQ(byPath.exitCode, 0) << Shown(byPath).toStdString();
    EXPECT_FALSE(QFile::exists(kept.path));
}

// A journal's header holds whatever the run was given as its port: the list
// prints it as text, every control character (a terminal's escape sequences)
// spelled out.
TEST(CliRuns, ListPrintsThePortAsPrintableText)
{
    QTemporaryDir dir;
    // The port holds escape sequences, BEL, a tab, a backslash, U+0085 and CJK text.
    const QString hostile = QStringLiteral("/dev/tty\x1b]0;owned\x07\x1b[2J\tX\\Y\u0085端口");
    WriteJournalRun(dir.path(), 1, hostile);
    const CliRun list = RunCli({"runs", "list", "--folder", dir.path()});
    ASSERT_EQ(list.exitCode, 0) << Shown(list).toStdString();
    // Control characters appear as \xNN, and the backslash is doubled so the spelled-out form is
    // not ambiguous. The CJK text stays as it is.
    EXPECT_TRUE(list.out.contains(QStringLiteral("/dev/tty\\x1b]0;owned\\x07\\x1b[2J\\x09X\\\\Y\\x85端口  115200 baud")))
        << list.out.toStdString();
    for (const QChar c : list.out)
        EXPECT_TRUE(c == u'\n' || c.isPrint()) << "U+" << std::hex << int(c.unicode());
    const CliRun json = RunCli({"runs", "list", "--json", "--folder", dir.path()});
    // The JSON output carries the raw port string unchanged.
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object()["runs"].toArray()[0].toObject()["port"].toString(),
              hostile) << "JSON escapes by itself and keeps the text";
}

// The one reader and writer of the user's files, on real file systems: named
// pipes, devices, dangling links, a full disk and a file-size limit.

#include "platform/UserFile.h"
#include "support/FullDisk.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList ScratchFiles(const QString &folder)
{
    return QDir(folder).entryList(QStringList{ScratchFileGlob()}, QDir::Files | QDir::Hidden);
}

bool IsFifo(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

TEST(UserFile, ReadingRefusesWhatIsNoRegularFileAtOnce)
{
    QTemporaryDir dir;
    const QString fine = WriteFile(dir, "fine.h", "#define A 1\r\n");
    const QString big = WriteFile(dir, "big.h", "");
    ASSERT_TRUE(QFile::resize(big, kMaxReadFileBytes + 1));
    const QString fifo = dir.filePath("fifo.h");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.h");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString dangling = dir.filePath("dangling.h");
    ASSERT_TRUE(QFile::link(dir.filePath("gone.h"), dangling));
    const QString folder = dir.filePath("folder.h");
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case { QString path; bool ok; const char *reasonHas; };
    const Case cases[] = {
        {fine, true, ""},
        {big, false, "larger than 16 MiB"},
        {fifo, false, "named pipe"},
        {zero, false, "device"},
        {dangling, false, "does not exist"},
        {folder, false, "folder"},
        {dir.filePath("missing.h"), false, "no such file"},
    };
    for (const Case &c : cases) {
        QElapsedTimer clock;
        clock.start();
        QByteArray bytes;
        QString reason;
        EXPECT_EQ(ReadUserFile(c.path, &bytes, &reason), c.ok) << c.path.toStdString();
        EXPECT_TRUE(reason.contains(QLatin1String(c.reasonHas))) << reason.toStdString();
        // The streaming open refuses the same, without blocking on the pipe.
        QFile file;
        EXPECT_EQ(OpenUserFileForReading(c.path, file, &reason), c.ok || c.path == big) << c.path.toStdString();
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

TEST(UserFile, WritingReplacesWholeAndKeepsLinks)
{
    QTemporaryDir dir;
    const QString real = WriteFile(dir, "real.h", "old\r\n");
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = dir.filePath("link.h");
    ASSERT_TRUE(QFile::link(real, link));

    QString reason;
    QString note;
    ASSERT_TRUE(WriteUserFile(link, "new\r\n", &reason, &note)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(real), QByteArray("new\r\n"));
    EXPECT_EQ(QFile::permissions(real) & 0xF0FF, // owner, group, others (not "user")
               QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_TRUE(note.isEmpty());
    EXPECT_TRUE(ScratchFiles(dir.path()).isEmpty());

    // A hard link is split by the replacement: said, and the other name keeps the old bytes.
    const QString other = dir.filePath("other.h");
    ASSERT_EQ(::link(QFile::encodeName(real).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_TRUE(WriteUserFile(real, "newer\r\n", &reason, &note));
    EXPECT_TRUE(note.contains(QLatin1String("hard link"))) << note.toStdString();
    EXPECT_EQ(ReadFile(other), QByteArray("new\r\n"));
}

TEST(UserFile, WritingRefusesPipesDevicesAndDanglingLinks)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("out.h");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString null = dir.filePath("null.h");
    ASSERT_TRUE(QFile::link("/dev/null", null));
    const QString dangling = dir.filePath("dangling.h");
    ASSERT_TRUE(QFile::link(dir.filePath("gone.h"), dangling));

    for (const QString &path : {fifo, null, dangling, dir.path()}) {
        QString reason;
        EXPECT_FALSE(WriteUserFile(path, "x", &reason)) << path.toStdString();
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_TRUE(IsFifo(fifo));
    EXPECT_TRUE(QFileInfo(null).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone.h")));
    EXPECT_TRUE(ScratchFiles(dir.path()).isEmpty());
}

TEST(UserFile, AFullDiskKeepsTheOldFileAndSaysSo)
{
    FullFileSystem disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString path = disk.filePath("cfg.h");
    const QByteArray old = "#define TKLib_TK0_F_THRESHOLD 40\r\n";
    ASSERT_TRUE(WriteUserFile(path, old));
    disk.Fill();

    // Small writes sit in buffers until the flush: exactly the case that must not pass.
    for (const QByteArray &content : {QByteArray(100, 'a'), QByteArray(200 * 1024, 'b')}) {
        QString reason;
        EXPECT_FALSE(WriteUserFile(path, content, &reason)) << content.size();
        EXPECT_TRUE(reason.contains(QLatin1String("space"))) << reason.toStdString();
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_TRUE(ScratchFiles(disk.path()).isEmpty());
    }

    // Streaming writes fail at the write that did not fit, not later.
    UserFileWriter writer(path);
    if (writer.Open()) {
        bool ok = true;
        for (int i = 0; ok && i < 100; ++i)
            ok = writer.Write(QByteArray(4096, 'c'));
        EXPECT_FALSE(ok && writer.Commit());
    }
    EXPECT_FALSE(writer.Reason().isEmpty());
    EXPECT_EQ(ReadFile(path), old);
}

TEST(UserFile, AFileSizeLimitKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "data.csv", "old");
    FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.ok());
    QString reason;
    EXPECT_FALSE(WriteUserFile(path, QByteArray(5000, 'x'), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(ReadFile(path), QByteArray("old"));
    EXPECT_TRUE(ScratchFiles(dir.path()).isEmpty());
}

TEST(UserFile, AppendRefusesPipesWithoutBlocking)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("rec.csv");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile file;
    QString reason;
    EXPECT_FALSE(OpenUserFileForAppend(fifo, file, &reason));
    EXPECT_TRUE(reason.contains(QLatin1String("pipe"))) << reason.toStdString();

    const QString fresh = dir.filePath("new.csv");
    ASSERT_TRUE(OpenUserFileForAppend(fresh, file, &reason)) << reason.toStdString();
    EXPECT_EQ(file.write("ab"), 2);
    file.close();
    ASSERT_TRUE(OpenUserFileForAppend(fresh, file, &reason));
    EXPECT_EQ(file.write("c"), 1);
    file.close();
    EXPECT_EQ(ReadFile(fresh), QByteArray("abc"));
}

// A writer killed mid-write leaves its scratch file beside the target, named
// so that a user sees what it is; the next write into that folder removes
// those of a day and older, and nothing else.
TEST(UserFile, StaleScratchFilesOfOursAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    auto make = [&](const QString &name, bool old) {
        const QString path = WriteFile(dir, name, "left over\n");
        QFile file(path);
        if (old && (!file.open(QIODevice::ReadWrite) || !file.setFileTime(twoDaysAgo, QFileDevice::FileModificationTime)))
            ADD_FAILURE() << "cannot age " << name.toStdString();
        return path;
    };
    const QString stale = make(".run.csv.kelvra-unfinished.a1b2c3", true);
    const QString otherTarget = make(".report.pdf.kelvra-unfinished.00ff00", true);
    const QString fresh = make(".run.csv.kelvra-unfinished.d4e5f6", false); // may be another writer's, now
    const QString notOurs[] = {
        make(".run.csv.1a2b3c.tmp", true),                 // someone else's pattern
        make(".run.csv.kelvra-unfinished.XYZ123", true),   // not our hexadecimal tail
        make("run.csv.kelvra-unfinished.a1b2c3", true),    // not hidden
        make(".run.csv.kelvra-unfinished.a1b2c3d", true),  // longer tail
    };
    const QString link = dir.filePath(".x.kelvra-unfinished.abcdef");
    ASSERT_TRUE(QFile::link(stale, link));

    // While a write is under way, its own scratch file says what it is.
    UserFileWriter writer(dir.filePath("run.csv"));
    ASSERT_TRUE(writer.Open());
    QStringList scratch = ScratchFiles(dir.path());
    scratch.removeAll(QFileInfo(fresh).fileName());
    scratch.removeAll(QFileInfo(notOurs[1]).fileName());
    scratch.removeAll(QFileInfo(notOurs[3]).fileName());
    ASSERT_EQ(scratch.size(), 1) << scratch.join(' ').toStdString();
    EXPECT_TRUE(IsStaleScratchFileName(scratch[0])) << scratch[0].toStdString();
    EXPECT_TRUE(scratch[0].startsWith(".run.csv.kelvra-unfinished.")) << scratch[0].toStdString();
    ASSERT_TRUE(writer.Write(QByteArray("new\n")) && writer.Commit());

    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(QFile::exists(otherTarget));
    EXPECT_TRUE(QFile::exists(fresh));
    for (const QString &path : notOurs)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "a link of that name is left alone";
    EXPECT_EQ(ReadFile(dir.filePath("run.csv")), "new\n");
}

// ---------------------------------------------------------------------------
// The in-place write: a file the user may write in a folder that takes no new
// file beside it (so no scratch file). The file must end up holding exactly the
// new content, however long the old one was, or exactly the old one.

namespace {

// `old` in locked/cfg.h of a fresh folder; "locked" takes no new file while
// the test's thread runs without root's right to write anywhere.
struct LockedFolder
{
    QTemporaryDir dir;
    QString folder;
    QString path;

    explicit LockedFolder(const QByteArray &old, const QString &under = QString())
    {
        folder = (under.isEmpty() ? dir.path() : under) + QStringLiteral("/locked");
        QDir().mkpath(folder);
        path = folder + QStringLiteral("/cfg.h");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(old);
        file.close();
        ::chmod(QFile::encodeName(path).constData(), 0644);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    }
    ~LockedFolder() { ::chmod(QFile::encodeName(folder).constData(), 0755); }
    bool takesNewFiles() const
    {
        QFile probe(folder + QStringLiteral("/probe"));
        const bool taken = probe.open(QIODevice::WriteOnly);
        probe.remove();
        return taken;
    }
    QStringList files() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

ino_t Inode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST(UserFileInPlace, TheFileHoldsExactlyTheNewContentWhateverTheOldOnesLength)
{
    const QByteArray header = "#define TKLib_TK0_F_THRESHOLD 120\r\n#define TKLib_TK1_F_THRESHOLD 130\r\n";
    struct Case
    {
        const char *name;
        QByteArray old;
        QList<QByteArray> pieces; // written one Write() each
    };
    const Case cases[] = {
        {"shorter: no tail of the old file", header, {"#define A 1\r\n"}},
        {"longer", "x\r\n", {QByteArray(5000, 'L')}},
        {"as long", "abcdef", {"ghijkl"}},
        {"empty", header, {QByteArray()}},
        {"in pieces", QByteArray(300, 'o'), {"one ", QByteArray(), "two ", QByteArray(100, '3')}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LockedFolder locked(c.old);
        QByteArray expected;
        for (const QByteArray &piece : c.pieces)
            expected += piece;
        const ino_t inode = Inode(locked.path);
        WithoutFileOverride asUser;
        ASSERT_TRUE(asUser.ok());
        ASSERT_FALSE(locked.takesNewFiles());

        UserFileWriter writer(locked.path);
        ASSERT_TRUE(writer.Open()) << writer.Reason().toStdString();
        for (const QByteArray &piece : c.pieces)
            ASSERT_TRUE(writer.Write(piece));
        ASSERT_TRUE(writer.Commit()) << writer.Reason().toStdString();
        EXPECT_TRUE(writer.Note().contains(QLatin1String("written in place"))) << writer.Note().toStdString();
        EXPECT_EQ(ReadFile(locked.path), expected);
        EXPECT_EQ(Inode(locked.path), inode) << "the file itself was written, not replaced";
        EXPECT_EQ(locked.files(), QStringList{QStringLiteral("cfg.h")});
        // A committed writer is done: nothing more goes into the file.
        EXPECT_FALSE(writer.Write("more"));
        EXPECT_FALSE(writer.Commit());
        EXPECT_EQ(ReadFile(locked.path), expected);
    }
}

// The new content stops part-way (here at a file-size limit): the old content
// is put back whole, and the failure is said.
TEST(UserFileInPlace, AWriteThatStopsPartWayPutsTheOldContentBack)
{
    QByteArray old;
    for (int ch = 0; ch < 32; ++ch)
        old += QByteArray("#define TKLib_TK") + QByteArray::number(ch) + "_F_THRESHOLD 120\r\n";
    LockedFolder locked(old);
    WithoutFileOverride asUser;
    ASSERT_TRUE(asUser.ok());
    ASSERT_FALSE(locked.takesNewFiles());
    QString reason;
    bool written = true;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        written = WriteUserFile(locked.path, QByteArray(10000, 'n'), &reason);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(ReadFile(locked.path), old);
    EXPECT_EQ(locked.files(), QStringList{QStringLiteral("cfg.h")});
}

// On a full disk the file's own blocks still take a content no longer than
// the old one; a longer one is refused before a byte is written.
TEST(UserFileInPlace, AFullDiskTakesAShorterContentAndRefusesALongerOne)
{
    FullFileSystem disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const QByteArray old(6000, 'o');
    LockedFolder locked(old, disk.path());
    disk.Fill();
    WithoutFileOverride asUser;
    ASSERT_TRUE(asUser.ok());

    const QByteArray shorter(100, 's');
    QString reason;
    EXPECT_TRUE(WriteUserFile(locked.path, shorter, &reason)) << reason.toStdString();
    EXPECT_EQ(ReadFile(locked.path), shorter);

    EXPECT_FALSE(WriteUserFile(locked.path, QByteArray(40000, 'l'), &reason));
    EXPECT_TRUE(reason.contains(QLatin1String("more are needed"))) << reason.toStdString();
    EXPECT_EQ(ReadFile(locked.path), shorter);
}

// Every place that reads or writes a file the user owns, fed what is no file to
// read whole (a named pipe, a folder, /dev/zero, a file over the bound, a file
// the user may not read, a dangling link) and targets that cannot take a write
// (a full disk, a folder the user may not write, a pipe or a device): each is
// refused at once with its reason, and nothing the user had is lost.

#include "acquisition/DataFileReader.h"
#include "acquisition/DataFileWriter.h"
#include "acquisition/DebugSettings.h"
#include "chipconfig/ExportConfigHeader.h"
#include "chipconfig/ReadConfigHeader.h"
#include "keytest/WriteBackThresholds.h"
#include "model/SampleSet.h"
#include "platform/UserFile.h"
#include "support/FullDisk.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace {

// A pipe or a device must never hold a reader: fail the whole program rather
// than wait for ctest's time-out.
void MustReturn(const std::string &what, const std::function<void()> &call)
{
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !returned.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!returned.load()) {
            std::fprintf(stderr, "%s did not return\n", what.c_str());
            std::_Exit(1);
        }
    });
    call();
    returned.store(true);
    watchdog.join();
}

KeyTestResults OneKey()
{
    KeyTestResults r;
    r.testedChannels[0] = 3;
    r.results[0] = 52;
    r.testedCount = 1;
    return r;
}

const QByteArray kHeader = "#define EnTk3 1\n#define TKLib_TK3_F_THRESHOLD 120\n";

ChipDefinition Chip()
{
    ChipDefinition chip;
    chip.ChannelAvailable[3] = 1;
    chip.ChannelEnabled[3] = 1;
    chip.ChannelThreshold[3] = 77;
    return chip;
}

// A place that reads: where it looks (relative to the test folder), and the
// read itself, which gives false and the reason when refused.
struct ReadPlace
{
    const char *name;
    QString where;
    std::function<bool(const QString &path, QString *reason)> read;
};

QList<ReadPlace> ReadPlaces(const QString &folder)
{
    return {
        {"settings load", "debug.ini",
         [](const QString &path, QString *reason) {
             DebugSettings settings;
             settings.baudRate = 57600;
             const bool ok = LoadDebugSettings(path, settings, reason);
             EXPECT_TRUE(ok || settings.baudRate == 57600) << "settings changed by a refused load";
             return ok;
         }},
        {"data file (replay, stats)", "run.csv",
         [](const QString &path, QString *reason) {
             DataFileReader reader;
             switch (reader.Open(path)) {
             case DataFileReader::OpenResult::Opened: return true;
             case DataFileReader::OpenResult::NoTimeColumn: *reason = "no TIME column"; return false;
             case DataFileReader::OpenResult::CannotOpen: *reason = reader.OpenFailure(); return false;
             }
             return false;
         }},
        {"config header (import, C-language check)", "proj/A0_TOUCH_LIB_CFG.H",
         [](const QString &path, QString *reason) {
             QString text;
             return ReadConfigHeaderFile(path, &text, reason);
         }},
        {"write-back's header", "proj/cfg.h",
         [](const QString &path, QString *reason) {
             return WriteBackThresholds(path, OneKey(), 50, reason) != WriteBackOutcome::NotRead;
         }},
        {"export template", "Data/A0_TOUCH_LIB_CFG.H",
         [folder](const QString &, QString *reason) {
             const QString target = folder + "/out.h";
             const ConfigHeaderFileExport result = ExportConfigHeaderFile(folder, "A0", Chip(), true, false, false, target);
             *reason = result.reason;
             EXPECT_TRUE(result.outcome == ConfigHeaderFileExport::Written || !QFileInfo::exists(target));
             return result.outcome == ConfigHeaderFileExport::Written;
         }},
    };
}

// What stands at the place before a write, and the write.
struct WritePlace
{
    const char *name;
    std::function<bool(const QString &path, QString *reason)> write;
};

// The export's template is taken from <programFolder>/Data.
QList<WritePlace> WritePlaces(const QString &programFolder)
{
    return {
        {"settings save",
         [](const QString &path, QString *reason) {
             DebugSettings settings;
             settings.baudRate = 9600;
             settings.historyMemoryMB = QString(4000, u'9'); // more than a nearly full disk takes
             return SaveDebugSettings(path, settings, reason);
         }},
        {"write-back",
         [](const QString &path, QString *reason) {
             return WriteBackThresholds(path, OneKey(), 50, reason) == WriteBackOutcome::Saved;
         }},
        {"config export",
         [programFolder](const QString &path, QString *reason) {
             const ConfigHeaderFileExport result =
                 ExportConfigHeaderFile(programFolder, "A0", Chip(), true, false, false, path);
             *reason = result.reason;
             return result.outcome == ConfigHeaderFileExport::Written;
         }},
    };
}

} // namespace

TEST(UserFilePlaces, EveryReaderRefusesWhatIsNoFileAtOnce)
{
    for (const HostileCase &c : HostileCases()) {
        QTemporaryDir dir;
        for (const ReadPlace &place : ReadPlaces(dir.path())) {
            SCOPED_TRACE(std::string(place.name) + " x " + c.name);
            const QString path = dir.filePath(place.where);
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(MakeHostile(c.kind, path, kHeader));
            WithoutFileOverride asUser; // root reads any file; a user may not
            if (c.kind == HostileKind::Unreadable && !asUser.ok())
                continue; // honestly not testable without dropping root's rights
            bool read = true;
            QString reason;
            MustReturn(std::string(place.name) + " on " + c.name, [&] { read = place.read(path, &reason); });
            EXPECT_FALSE(read);
            // A data file is read as it streams, with no bound: a large one is
            // opened, and these zeros hold no header.
            const bool streamed = c.kind == HostileKind::OverBound && QString(place.name).startsWith("data file");
            EXPECT_TRUE(reason.contains(streamed ? "no TIME column" : c.reason)) << reason.toStdString();
        }
    }
}

// A disk that takes no more, a folder the user may not write holding a file
// the user may write, a target that is a pipe or a device: the old content is
// kept or the write is done in place, and every failure is said.
TEST(UserFilePlaces, EveryWriterKeepsTheOldFileOrSaysWhy)
{
    FullFileSystem disk(512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const QByteArray old = kHeader + QByteArray(1000, '/') + "\n";
    // The export's template, outside the full disk.
    QDir().mkpath(disk.filePath("program/Data"));
    {
        QFile t(disk.filePath("program/Data/A0_TOUCH_LIB_CFG.H"));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write(kHeader + QByteArray(4000, '/') + "\n");
    }
    QDir().mkpath(disk.filePath("full"));
    QDir().mkpath(disk.filePath("locked"));
    int n = 0;
    const QList<WritePlace> places = WritePlaces(disk.filePath("program"));
    for (const WritePlace &place : places) {
        (void)place;
        const QString name = QStringLiteral("f%1.h").arg(n++);
        for (const char *folder : {"full", "locked"}) {
            QFile f(disk.filePath(QStringLiteral("%1/%2").arg(folder, name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
    }
    disk.Fill();

    n = 0;
    for (const WritePlace &place : places) {
        SCOPED_TRACE(place.name);
        const QString name = QStringLiteral("f%1.h").arg(n++);

        const QString full = disk.filePath("full/" + name);
        QString reason;
        EXPECT_FALSE(place.write(full, &reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(ReadFile(full), old);
        EXPECT_EQ(QDir(disk.filePath("full")).entryList({ScratchFileGlob()}, QDir::Files | QDir::Hidden), QStringList());

        // Written in place only when the disk has room for the growth; here it has not.
        const QString locked = disk.filePath("locked/" + name);
        ::chmod(QFile::encodeName(disk.filePath("locked")).constData(), 0555);
        bool written = true;
        reason.clear();
        {
            WithoutFileOverride asUser;
            written = place.write(locked, &reason);
        }
        ::chmod(QFile::encodeName(disk.filePath("locked")).constData(), 0755);
        EXPECT_FALSE(written);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(ReadFile(locked), old);

        for (const QString &target : {QStringLiteral("/dev/null"), disk.filePath("pipe-" + name)}) {
            if (!target.startsWith("/dev"))
                ASSERT_TRUE(MakeHostile(HostileKind::NamedPipe, target));
            reason.clear();
            MustReturn(std::string(place.name) + " onto " + target.toStdString(),
                       [&] { EXPECT_FALSE(place.write(target, &reason)); });
            EXPECT_TRUE(reason.contains("is a device") || reason.contains("is a named pipe")) << reason.toStdString();
        }
        struct stat st {};
        EXPECT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
    }
}

// The in-place write of a file whose folder the user may not write, on a disk
// with room: the new content, said as a note, and no file beside it.
TEST(UserFilePlaces, AFileInAFolderTheUserMayNotWriteIsWrittenInPlace)
{
    QTemporaryDir dir;
    WriteFile(dir, "program/Data/A0_TOUCH_LIB_CFG.H", kHeader);
    const QString folder = dir.filePath("locked");
    QDir().mkpath(folder);
    int n = 0;
    for (const WritePlace &place : WritePlaces(dir.filePath("program"))) {
        SCOPED_TRACE(place.name);
        const QString path = WriteFile(dir, QStringLiteral("locked/f%1.h").arg(n++), kHeader);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        ::chmod(QFile::encodeName(path).constData(), 0666);
        QString reason;
        bool written = false;
        {
            WithoutFileOverride asUser;
            if (!asUser.ok())
                GTEST_SKIP() << "cannot drop root's right to write any folder";
            ASSERT_FALSE(QFile(folder + "/probe").open(QIODevice::WriteOnly)) << "the folder takes new files";
            written = place.write(path, &reason);
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        EXPECT_TRUE(written) << reason.toStdString();
        EXPECT_NE(ReadFile(path), kHeader);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), n);
    }
    QString note;
    const QString path = WriteFile(dir, "locked/note.h", kHeader);
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    {
        WithoutFileOverride asUser;
        EXPECT_TRUE(WriteUserFile(path, "new", nullptr, &note));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_TRUE(note.contains("written in place")) << note.toStdString();
}

// Recording appends to the data file set by sample set: a pipe or a device put
// in its place is refused without blocking (the full disk is DataFileWriter's
// own test).
TEST(UserFilePlaces, RecordingRefusesAPipeOrADevice)
{
    auto set = std::make_unique<SampleSet>();
    set->channelCount = 1;
    set->channelNumbers[0] = 3;
    set->sampleCount = 4;
    DataFileWriter writer;
    QTemporaryDir dir;
    const QString pipe = dir.filePath("run.csv");
    ASSERT_TRUE(MakeHostile(HostileKind::NamedPipe, pipe));
    MustReturn("append to a pipe", [&] { EXPECT_FALSE(writer.Append(pipe, *set)); });
    MustReturn("append to a device", [&] { EXPECT_FALSE(writer.Append("/dev/zero", *set)); });
    EXPECT_TRUE(writer.Append(dir.filePath("fine.csv"), *set));
}

// The bench the user left is there at the next start, kept in the user's own
// folders; nothing is kept in a program folder the user cannot write.

#include "debugpage/CVexloDlg.h"
#include "app/CKelvraDlg.h"
#include "app/DemoTarget.h"
#include "DeviceSimulator.h"
#include "chipconfig/CTouchKeyToolDlg.h"
#include "chipconfig/ChipTable.h"
#include "platform/BenchSettings.h"
#include "platform/CTabCtrl.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"
#include "platform/UserProfile.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"
#include "views/AxisRangeProfile.h"
#include "views/CWaveDlg.h"
#include "views/WaveChartTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

class BenchMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(m_program, "Data/alpha.cfg", "[General]\nChipID=7\n");
        WriteFile(m_program, "Data/beta.cfg", "[General]\nChipID=8\n");
        SetProgramFolderForTesting(m_program.path());
        SetUserFoldersForTesting(m_data.path(), m_config.path());
        SetBenchMemoryEnabled(true);
        ChipTable::instance().clear();
        SetFileDialogHandlerForTesting([this](const FileDialogRequest &request) {
            requests.push_back(request);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    void TearDown() override
    {
        SetFileDialogHandlerForTesting({});
        SetBenchMemoryEnabled(false);
        SetUserFoldersForTesting(QString(), QString());
        SetProgramFolderForTesting(QString());
    }

    // Opens the main window, lets `use` work on it and closes it with the close box.
    template <class Use> void Session(Use use)
    {
        ChipTable::instance().clear();
        CKelvraDlg dlg;
        dlg.show();
        use(dlg);
        dlg.close();
    }

    static bool Put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
               && file.flush();
    }
    static QComboBox *combo(CVexloDlg &page, int id) { return page.Item<QComboBox>(id); }
    static QCheckBox *check(CVexloDlg &page, int id) { return page.Item<QCheckBox>(id); }

    QTemporaryDir m_program, m_data, m_config;
    std::vector<FileDialogRequest> requests;
    QStringList answers;
};

TEST_F(BenchMemory, FirstStartHasTheDefaultsARestartHasTheBenchAsLeft)
{
    QTemporaryDir recordings;
    // A port that exists (a device node, here a file standing in for one).
    const QString port = WriteFile(recordings, "ttyKELVRA7", "");
    Session([&](CKelvraDlg &dlg) {
        CVexloDlg &page = *dlg.debugPage();
        EXPECT_EQ(combo(page, CVexloDlg::IDC_BAUD)->currentText(), "9600");
        EXPECT_EQ(combo(page, CVexloDlg::IDC_POWER)->currentText(), "5.0V");
        EXPECT_TRUE(check(page, CVexloDlg::IDC_SHOW_BASE)->isChecked());
        EXPECT_FALSE(check(page, CVexloDlg::IDC_SPLIT)->isChecked());

        combo(page, CVexloDlg::IDC_PORT)->setEditText(port);
        combo(page, CVexloDlg::IDC_BAUD)->setEditText("115200");
        combo(page, CVexloDlg::IDC_POWER)->setCurrentIndex(2);
        check(page, CVexloDlg::IDC_SHOW_BASE)->click();
        check(page, CVexloDlg::IDC_SPLIT)->click();
        page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->SetCurSel(1);
        page.OnInnerTabChanged(1);
        EXPECT_EQ(page.journalBudgetMB(), "") << "the default budget";
        page.SetJournalBudgetMB("512"); // as "运行记录空间..." sets it
        answers << recordings.filePath("run.csv");
        page.OnSaveDataFile();
        EXPECT_EQ(requests.back().initialName, FirstDialogFolder() + "/") << "no folder kept yet";
    });
    EXPECT_TRUE(QFile::exists(m_config.filePath("bench.ini")));

    Session([&](CKelvraDlg &dlg) {
        CVexloDlg &page = *dlg.debugPage();
        EXPECT_EQ(combo(page, CVexloDlg::IDC_PORT)->currentText(), port);
        EXPECT_EQ(combo(page, CVexloDlg::IDC_BAUD)->currentText(), "115200");
        EXPECT_EQ(combo(page, CVexloDlg::IDC_POWER)->currentText(), "外部供电");
        EXPECT_FALSE(check(page, CVexloDlg::IDC_SHOW_BASE)->isChecked());
        EXPECT_TRUE(check(page, CVexloDlg::IDC_SPLIT)->isChecked());
        EXPECT_EQ(page.Item<CTabCtrl>(CVexloDlg::IDC_INNER_TAB)->GetCurSel(), 1);
        EXPECT_TRUE(page.waveView()->isVisibleTo(&page));
        EXPECT_EQ(page.journalBudgetMB(), "512");
        // The data file dialogs open where the last data file was chosen.
        page.OnOpenDataFile();
        EXPECT_EQ(requests.back().initialName, recordings.path() + "/");
    });
}

// "LastSelChip.TXT" is the user's own: always in the user's configuration
// folder, and beside the program too where that folder can be written (not on
// a read-only mount, which even root cannot write). The user's copy wins over
// the one beside the program, which another user of the same program may have
// changed; without one, the copy an older version left in the user's data
// folder comes next, and the one beside the program last.
TEST_F(BenchMemory, TheLastChipIsTheUsersOwnAndStillBesideTheProgram)
{
    const auto selected = [this] {
        QString chip;
        Session([&](CKelvraDlg &dlg) {
            chip = dlg.configPage()->Item<QComboBox>(CTouchKeyToolDlg::IDC_CHIP_LIST)->currentText();
        });
        return chip;
    };
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only program folder" : "writable program folder");
        FullFileSystem disk(1 << 20);
        if (!disk.mounted())
            GTEST_SKIP() << "needs the right to mount a tmpfs";
        const QString program = disk.path();
        QDir().mkpath(program + "/Data");
        QFile::copy(m_program.filePath("Data/alpha.cfg"), program + "/Data/alpha.cfg");
        QFile::copy(m_program.filePath("Data/beta.cfg"), program + "/Data/beta.cfg");
        const QString besideProgram = program + "/LastSelChip.TXT";
        const QString usersCopy = m_config.filePath("LastSelChip.TXT");
        const QString oldUsersCopy = m_data.filePath("LastSelChip.TXT");
        if (readOnly) {
            Put(besideProgram, "ALPHA");
            ASSERT_EQ(::mount(nullptr, QFile::encodeName(program).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                              nullptr), 0);
        }
        SetProgramFolderForTesting(program);
        QFile::remove(usersCopy);
        QFile::remove(oldUsersCopy);

        Session([](CKelvraDlg &dlg) {
            auto *chips = dlg.configPage()->Item<QComboBox>(CTouchKeyToolDlg::IDC_CHIP_LIST);
            ASSERT_NE(chips, nullptr);
            EXPECT_EQ(chips->currentText(), "ALPHA");
            chips->setCurrentIndex(chips->findText("BETA"));
        });
        EXPECT_EQ(ReadFile(usersCopy), "BETA");
        EXPECT_EQ(ReadFile(besideProgram), readOnly ? "ALPHA" : "BETA");
        EXPECT_FALSE(QFile::exists(oldUsersCopy));
        EXPECT_EQ(selected(), "BETA");
        if (readOnly)
            continue;
        // Another user of this program chose ALPHA: this user keeps BETA.
        Put(besideProgram, "ALPHA");
        EXPECT_EQ(selected(), "BETA");
        EXPECT_EQ(ReadFile(besideProgram), "BETA") << "still written where it always was";
        // No copy of the user's own: an older version's, then the program's.
        QFile::remove(usersCopy);
        WriteFile(m_data, "LastSelChip.TXT", "BETA");
        Put(besideProgram, "ALPHA");
        EXPECT_EQ(selected(), "BETA");
        QFile::remove(usersCopy);
        QFile::remove(oldUsersCopy);
        Put(besideProgram, "ALPHA");
        EXPECT_EQ(selected(), "ALPHA");
    }
}

namespace {

// Qt's test mode and the test's own folders set aside: the folders come from
// HOME and the XDG variables, as for a user.
class UserHome
{
public:
    UserHome()
    {
        for (const char *name : kNames)
            m_saved.append(qgetenv(name));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(".local/share")));
        QStandardPaths::setTestModeEnabled(false);
        SetUserFoldersForTesting(QString(), QString());
    }
    ~UserHome()
    {
        QStandardPaths::setTestModeEnabled(true);
        for (int i = 0; i < 3; ++i)
            qputenv(kNames[i], m_saved[i]);
        ForgetUserProfile();
    }
    QString path() const { return m_home.path(); }
    // Every file under the home folder, relative to it, sorted; the libraries'
    // caches (fontconfig's) aside.
    QStringList Files() const
    {
        QStringList files;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString file = QDir(m_home.path()).relativeFilePath(it.next()); !file.startsWith(".cache/"))
                files << file;
        files.sort();
        return files;
    }

private:
    static constexpr const char *kNames[3] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    QTemporaryDir m_home;
    QList<QByteArray> m_saved;
};

} // namespace

// Everything remembered lands in the user's own ~/.config/Kelvra: the bench,
// the charts' ranges and "自动量程", the last chip; nothing anywhere else in
// the home folder (nothing under the old organisation's name).
TEST_F(BenchMemory, EveryRememberedValueIsInTheUsersConfigurationFolder)
{
    UserHome home;
    QTemporaryDir ports;
    const QString port = WriteFile(ports, "ttyKELVRA3", "");
    Session([&](CKelvraDlg &dlg) {
        CVexloDlg &page = *dlg.debugPage();
        combo(page, CVexloDlg::IDC_PORT)->setEditText(port);
        combo(page, CVexloDlg::IDC_BAUD)->setEditText("115200");
        page.waveView()->Tools()->SetAutoRange(kDifferenceChart, false);
        SaveAxisRange(kBaseChart, {10, 20});
        auto *chips = dlg.configPage()->Item<QComboBox>(CTouchKeyToolDlg::IDC_CHIP_LIST);
        chips->setCurrentIndex(chips->findText("BETA"));
    });
    EXPECT_EQ(home.Files(), QStringList({".config/Kelvra/LastSelChip.TXT", ".config/Kelvra/bench.ini",
                                         ".config/Kelvra/kelvra.ini"}));
    EXPECT_EQ(ReadFile(home.path() + "/.config/Kelvra/LastSelChip.TXT"), "BETA");
    EXPECT_EQ(ReadFile(home.path() + "/.config/Kelvra/kelvra.ini"),
              "[Differ]\nAUTO=0\n\n[RawData]\nMAX=20\nMIN=10\n");
    const QByteArray bench = ReadFile(home.path() + "/.config/Kelvra/bench.ini");
    EXPECT_TRUE(bench.contains("Port=" + QFile::encodeName(port) + "\n")) << bench.constData();
    EXPECT_TRUE(bench.contains("Baud=115200\n")) << bench.constData();
    Session([&](CKelvraDlg &dlg) {
        EXPECT_FALSE(dlg.debugPage()->waveView()->Tools()->AutoRange(kDifferenceChart));
        EXPECT_EQ(dlg.debugPage()->waveView()->ChartAxisRange(kBaseChart), (AxisRange{10, 20}));
        EXPECT_EQ(combo(*dlg.debugPage(), CVexloDlg::IDC_PORT)->currentText(), port);
    });
}

// The charts' profile an older version kept under the old organisation's
// name is carried over once, into kelvra.ini, when that does not exist yet;
// the old file is left as it was and not read again.
TEST_F(BenchMemory, TheOldProfileIsCarriedOverOnce)
{
    UserHome home;
    const QString old = home.path() + "/.config/应用程序向导生成的本地应用程序/test_main_window.conf";
    ASSERT_EQ(OldProfilePath(), old);
    const QByteArray oldText = "[General]\nfoo=1\n\n[Differ]\nAUTO=0\nMAX=200\nMIN=-50\n\n[RawData]\nMIN=100\n";
    QDir().mkpath(QFileInfo(old).path());
    ASSERT_TRUE(Put(old, oldText));
    EXPECT_EQ(LoadAxisRange(kDifferenceChart), (AxisRange{-50, 200}));
    EXPECT_FALSE(LoadAutoRange(kDifferenceChart));
    EXPECT_EQ(LoadAxisRange(kBaseChart), (AxisRange{100, 3000}));
    EXPECT_TRUE(LoadAutoRange(kCurrentChart));
    EXPECT_EQ(ReadFile(UserProfilePath()), "[Differ]\nAUTO=0\nMAX=200\nMIN=-50\n\n[RawData]\nMIN=100\n");
    EXPECT_EQ(UserProfilePath(), home.path() + "/.config/Kelvra/kelvra.ini");

    // Changed here, and the old file changed by an older version: neither
    // goes back to the other.
    SaveAxisRange(kBaseChart, {1, 2});
    ForgetUserProfile();
    ASSERT_TRUE(Put(old, "[RawData]\nMIN=7\n"));
    EXPECT_EQ(LoadAxisRange(kBaseChart), (AxisRange{1, 2}));
    EXPECT_EQ(ReadFile(old), "[RawData]\nMIN=7\n");
}

// "kelvra --demo" plays on a pseudo-terminal that is gone after it: the demo
// is not remembered as the bench, and a kept port that no longer exists is
// not put back (it would only fail with "串口已被占用" or "打开串口失败").
TEST_F(BenchMemory, TheDemoAndAPortThatIsGoneAreNotTheNextStartsPort)
{
    QTemporaryDir ports;
    const QString bench = WriteFile(ports, "ttyBENCH0", "");
    Session([&](CKelvraDlg &dlg) {
        CVexloDlg &page = *dlg.debugPage();
        combo(page, CVexloDlg::IDC_PORT)->setEditText(bench);
        combo(page, CVexloDlg::IDC_POWER)->setCurrentIndex(1);
    });
    {
        std::unique_ptr<DeviceSimulator> target = StartDemoTarget();
        ASSERT_TRUE(target);
        Session([&](CKelvraDlg &dlg) {
            PrepareDemoPage(dlg, *target);
            EXPECT_EQ(combo(*dlg.debugPage(), CVexloDlg::IDC_PORT)->currentText(),
                      QString::fromStdString(target->PortPath()));
        });
    }
    Session([&](CKelvraDlg &dlg) {
        CVexloDlg &page = *dlg.debugPage();
        EXPECT_EQ(combo(page, CVexloDlg::IDC_PORT)->currentText(), bench) << "the bench before the demo";
        EXPECT_EQ(combo(page, CVexloDlg::IDC_POWER)->currentIndex(), 1);
    });

    SetBenchValue("Bench/Port", ports.filePath("ttyGONE9"));
    Session([&](CKelvraDlg &dlg) {
        EXPECT_NE(combo(*dlg.debugPage(), CVexloDlg::IDC_PORT)->currentText(), ports.filePath("ttyGONE9"));
    });
}

// Values come back as they were kept, whatever they hold; a settings file
// that is no regular file (a pipe would block its reader) gives the defaults
// at once and is left alone.
TEST_F(BenchMemory, KeptValuesRoundTripAndASettingsFileThatIsAPipeGivesTheDefaults)
{
    const QString kept[] = {
        "/dev/ttyUSB0",
        "C:\\数据\\运行 1",  // backslashes and ideographs
        "/tmp/a=b/[Views]/c",    // what looks like INI syntax
        "two\nlines\r\n",     // line breaks
        " padded ",              // spaces at the ends
        "",
    };
    for (const QString &value : kept) {
        SetBenchValue("Bench/Port", value);
        EXPECT_EQ(BenchValue("Bench/Port").toString(), value);
    }
    SetBenchValue("Views/Split", true);
    SetBenchValue("Bench/Power", 2);
    EXPECT_TRUE(BenchValue("Views/Split", false).toBool());
    EXPECT_EQ(BenchValue("Bench/Power", -1).toInt(), 2);
    EXPECT_EQ(BenchValue("Bench/Port", "x").toString(), "");
    EXPECT_EQ(BenchValue("Bench/Missing", 7).toInt(), 7);

    const QString path = BenchSettingsPath();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    SetBenchMemoryEnabled(true); // as at the next start, which reads the file
    EXPECT_EQ(BenchValue("Bench/Power", -1).toInt(), -1);
    SetBenchValue("Bench/Power", 1);
    EXPECT_FALSE(QFileInfo(path).isFile()) << "the pipe is not replaced";
}

} // namespace

namespace {

// Counts files renamed into a folder: each is one write of a file there.
class RenameWatch
{
public:
    explicit RenameWatch(const QString &folder)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~RenameWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // Writes of `name` since the last call.
    int writes(const QString &name) const
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *p = buffer; p < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if (event->len && QString::fromUtf8(event->name) == name)
                    ++count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int m_fd = -1;
};

QByteArray ManyKeys(int sections, const QString &port)
{
    QByteArray text = "[Bench]\nPort=" + port.toUtf8() + "\nBaud=57600\n";
    for (int i = 0; i < sections; ++i)
        text += "[Old" + QByteArray::number(i) + "]\nKey=" + QByteArray(40, 'v') + "\n";
    return text;
}

} // namespace

// The bench is read once at the start and written once, when something
// changed, with only the keys the program knows.
TEST_F(BenchMemory, ReadOnceWrittenOnceWhenChangedWithOnlyTheKnownKeys)
{
    const QString path = m_config.filePath("bench.ini");
    QFile::remove(path);
    // A port that exists, so that it is put back (a device node; here a file).
    const QString port = WriteFile(m_data, "ttyKELVRA3", "");
    WriteFile(m_config, "bench.ini", ManyKeys(600, port)); // about 33 KB of keys nobody reads
    ASSERT_LT(QFileInfo(path).size(), kMaxBenchSettingsBytes);
    RenameWatch watch(m_config.path());
    ASSERT_TRUE(watch.ok());
    SetBenchMemoryEnabled(true);
    Session([&](CKelvraDlg &dlg) {
        CVexloDlg &page = *dlg.debugPage();
        EXPECT_EQ(combo(page, CVexloDlg::IDC_PORT)->currentText(), port);
        EXPECT_EQ(combo(page, CVexloDlg::IDC_BAUD)->currentText(), "57600");
        combo(page, CVexloDlg::IDC_BAUD)->setEditText("115200");
    });
    EXPECT_EQ(watch.writes("bench.ini"), 1) << "one write for all the values kept at the close";
    const QByteArray kept = ReadFile(path);
    EXPECT_FALSE(kept.contains("[Old")) << "keys nobody reads are gone";
    EXPECT_TRUE(kept.contains("Baud=115200\n")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("Port=" + port.toUtf8() + "\n"));

    Session([](CKelvraDlg &) {});
    EXPECT_EQ(watch.writes("bench.ini"), 0) << "nothing changed, nothing written";
    EXPECT_EQ(ReadFile(path), kept);
}

// A bench.ini past 64 KiB (a file of many keys took 41 s to start and 120 s to
// close) is damaged: the defaults, said once, and the file left as it is.
TEST_F(BenchMemory, AnOversizedBenchStartsWithTheDefaultsSaysSoOnceAndKeepsTheFile)
{
    const QString path = m_config.filePath("bench.ini");
    const QString port = WriteFile(m_data, "ttyKELVRA3", ""); // one that exists, so only the size can keep it out
    const QByteArray huge = ManyKeys(300000, port); // about 15 MB
    WriteFile(m_config, "bench.ini", huge);
    QStringList messages;
    SetMessageHandlerForTesting([&](const QString &text) {
        if (text.contains("bench.ini")) // the test chips have no templates, which the other page says
            messages << text;
    });
    SetBenchMemoryEnabled(true);
    for (int session = 0; session < 2; ++session) {
        Session([&](CKelvraDlg &dlg) {
            CVexloDlg &page = *dlg.debugPage();
            QCoreApplication::processEvents(); // the message comes once the window is up
            EXPECT_NE(combo(page, CVexloDlg::IDC_PORT)->currentText(), port);
            if (session == 0)
                EXPECT_EQ(combo(page, CVexloDlg::IDC_BAUD)->currentText().toStdString(), "9600") << "the defaults";
            combo(page, CVexloDlg::IDC_BAUD)->setEditText("115200");
        });
    }
    SetMessageHandlerForTesting({});
    ASSERT_EQ(messages.size(), 1) << ("[" + messages.join("]\n[") + "]").toStdString();
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(path)) && messages[0].contains("64 KiB"))
        << messages[0].toStdString();
    EXPECT_TRUE(ReadFile(path) == huge) << "the damaged file is kept as it was";
}

// The debug settings file, written and read through the INI profile functions.

#include "acquisition/BaudRates.h"
#include "acquisition/DebugSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Save rewrites the whole file rather than merging into it. The stale [Old] section and the Extra
// key vanish, lines end in CRLF, and only the first Count keys are written, so with Count 3 the
// fourth key stays out.
TEST(DebugSettings, SavesTheWholeFileByteForByteAndLoadsItBack)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("debug.ini"),
                                   "[Old]\r\nStale=1\r\n[SPConfig]\r\nBaudRate=9600\r\nExtra=2\r\n");
    DebugSettings saved;
    saved.baudRate = 115200;
    saved.vol = 1;
    saved.count = 3;
    saved.keys[0] = 3;
    saved.keys[1] = 8;
    saved.keys[2] = 12;
    saved.keys[3] = 20; // beyond Count: not written
    ASSERT_TRUE(SaveDebugSettings(path, saved));
    EXPECT_EQ(ReadFile(path), QByteArray("[SPConfig]\r\nBaudRate=115200\r\nVol=1\r\n"
                                         "[Key Count]\r\nCount=3\r\n"
                                         "[Keys]\r\nKey1=3\r\nKey2=8\r\nKey3=12\r\n"));
    // QDir::Hidden is included so that a dot-named temporary file left by the save would also show
    // up in this list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("debug.ini")})
        << "no scratch file left behind";

    DebugSettings loaded;
    ASSERT_TRUE(LoadDebugSettings(path, loaded));
    EXPECT_EQ(loaded.baudRate, 115200);
    EXPECT_EQ(loaded.vol, 1);
    EXPECT_EQ(loaded.count, 3);
    EXPECT_EQ(loaded.keys[2], 12);
    // Key4 was never written to the file, so loading leaves it at -1 rather than the 20 still held
    // in memory.
    EXPECT_EQ(loaded.keys[3], -1);

    // The views' memory budget: written only when set, read back as written.
    saved.historyMemoryMB = QStringLiteral("512");
    // Saving again replaces the earlier output, and the History section lands after the Keys
    // section.
    ASSERT_TRUE(SaveDebugSettings(path, saved));
    EXPECT_TRUE(ReadFile(path).endsWith("Key3=12\r\n[History]\r\nMemoryMB=512\r\n"));
    ASSERT_TRUE(LoadDebugSettings(path, loaded));
    EXPECT_EQ(loaded.historyMemoryMB, QStringLiteral("512"));

    // A default DebugSettings writes baud 0, Vol 1 and Count 0, with no Keys section and no
    // History section.
    DebugSettings none; // before any run
    ASSERT_TRUE(SaveDebugSettings(path, none));
    EXPECT_EQ(ReadFile(path), QByteArray("[SPConfig]\r\nBaudRate=0\r\nVol=1\r\n[Key Count]\r\nCount=0\r\n"));
}

// The gone subdirectory is never created, so both calls fail. The save must not create the file,
// and the load must leave the caller's 57600 in place.
TEST(DebugSettings, AFileThatCannotBeWrittenOrReadChangesNothing)
{
    QTemporaryDir dir;
    const QString nowhere = dir.filePath(QStringLiteral("gone/debug.ini"));
    EXPECT_FALSE(SaveDebugSettings(nowhere, DebugSettings()));
    EXPECT_FALSE(QFile::exists(nowhere));
    DebugSettings settings;
    settings.baudRate = 57600;
    EXPECT_FALSE(LoadDebugSettings(nowhere, settings));
    EXPECT_EQ(settings.baudRate, 57600);
}

TEST(DebugSettings, LoadAppliesDefaultsAndLimits)
{
    struct Case
    {
        const char *name;
        const char *text;
        int baud, vol, count, keysToApply;
        std::vector<int> keys; // the first keysToApply entries
    };
    // Count 1000 applies only 32 keys, so Key1 and Key32 land in slots 0 and 31 and Key33 is
    // ignored. Count -5 applies no keys. An unreadable number reads as 0, so Vol drops below its
    // default of 1. Keys outside 0 to 31 and a Vol of 7 are kept as written.
    const Case cases[] = {
        {"empty file", "", 0, 1, 0, 0, {}},
        {"no Keys section", "[SPConfig]\nBaudRate=250000\nVol=2\n[Key Count]\nCount=2\n", 250000, 2, 2, 2, {-1, -1}},
        {"Count 1000", "[Key Count]\nCount=1000\n[Keys]\nKey1=4\nKey32=9\nKey33=7\n", 0, 1, 1000, 32,
         [] { std::vector<int> k(32, -1); k[0] = 4; k[31] = 9; return k; }()},
        {"Count -5", "[Key Count]\nCount=-5\n[Keys]\nKey1=4\n", 0, 1, -5, 0, {}},
        {"not numbers", "[SPConfig]\nBaudRate=fast\nVol=five\n[Key Count]\nCount=two\n", 0, 0, 0, 0, {}},
        {"keys outside 0 to 31", "[Key Count]\nCount=3\n[Keys]\nKey1=40\nKey2=-7\nKey3=x\n", 0, 1, 3, 3, {40, -7, 0}},
        {"Vol out of range", "[SPConfig]\nVol=7\n", 0, 7, 0, 0, {}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = WriteFile(dir, QStringLiteral("load.ini"), c.text);
        DebugSettings s;
        ASSERT_TRUE(LoadDebugSettings(path, s)) << c.name;
        EXPECT_EQ(s.baudRate, c.baud) << c.name;
        EXPECT_EQ(s.vol, c.vol) << c.name;
        EXPECT_EQ(s.count, c.count) << c.name;
        // This is an ASSERT so that the slice below never reaches past the keys that were applied.
        ASSERT_EQ(s.KeysToApply(), c.keysToApply) << c.name;
        EXPECT_EQ(std::vector<int>(s.keys.begin(), s.keys.begin() + s.KeysToApply()), c.keys) << c.name;
    }
}

TEST(DebugSettings, BaudRatesForSavingAndLoading)
{
    struct SaveCase { const char *text; int32_t rate; };
    // Saving accepts a positive decimal with surrounding spaces. Empty text, zero, a negative
    // value, trailing letters, or a value too large for int32 all save as 0.
    const SaveCase saves[] = {
        {"115200", 115200}, {" 300 ", 300}, {"2000000", 2000000},
        {"", 0}, {"0", 0}, {"-9600", 0}, {"9600abc", 0}, {"fast", 0}, {"99999999999", 0},
    };
    for (const SaveCase &c : saves)
        EXPECT_EQ(BaudRateToSave(QString::fromLatin1(c.text)), c.rate) << c.text;

    // The index is the rate's place in the baud list: 9600 is first, 115200 fifth and 2000000
    // tenth. 0 and 300 fall back to index 0.
    EXPECT_EQ(BaudListIndex(9600), 0);
    EXPECT_EQ(BaudListIndex(115200), 4);
    EXPECT_EQ(BaudListIndex(2000000), 9);
    EXPECT_EQ(BaudListIndex(300), 0) << "a rate the list does not hold selects 9600";
    EXPECT_EQ(BaudListIndex(0), 0);
}

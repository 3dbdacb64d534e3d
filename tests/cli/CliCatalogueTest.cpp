// kelvra-cli chips and lint, and the command line every subcommand shares.

#include "RunCli.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points at the Data folder shipped beside the program; the chip names and counts asserted below
// are those of the bundled files.
QString BundledData()
{
    return BundledProgramFolder() + QStringLiteral("/Data");
}

} // namespace

// Exit code 2 marks a usage error, 1 a command that ran but failed (a missing folder or one with
// no chip files), and 0 success; help goes to stdout with stderr left empty.
TEST(CliCommandLine, UsageErrorsHelpAndMissingFolders)
{
    QTemporaryDir empty;
    struct Case
    {
        QStringList args;
        int exitCode;
        QString errFragment; // empty: stderr must be empty
        // An empty fragment is contained in any output, so the rows with "" for stdout check
        // nothing there.
        QString outFragment;
    };
    // Usage errors inside a subcommand name it, as in "kelvra-cli chips: unknown option". The two
    // empty-folder rows keep a path that does not exist apart from an existing folder that holds
    // no chip definitions.
    const Case cases[] = {
        {{}, 2, "usage: kelvra-cli COMMAND", ""},
        {{"frobnicate"}, 2, "unknown command frobnicate", ""},
        {{"--help"}, 0, "", "lint"},
        {{"chips", "--bogus"}, 2, "kelvra-cli chips: unknown option --bogus", ""},
        {{"chips", "--data"}, 2, "--data needs a value", ""},
        {{"chips", "--json=yes"}, 2, "--json takes no value", ""},
        {{"lint", "extra"}, 2, "unexpected argument extra", ""},
        {{"lint", "--data", "a", "--data", "b"}, 2, "--data given twice", ""},
        {{"chips", "--help"}, 0, "", "usage: kelvra-cli chips [--data DIR] [--json]"},
        {{"lint", "-h"}, 0, "", "usage: kelvra-cli lint [--data DIR]"},
        {{"lint", "--data", empty.filePath("nowhere")}, 1, "nowhere: no such folder", ""},
        {{"lint", "--data", empty.path()}, 1, "no chip definition files", ""},
        {{"chips", "--data", empty.path()}, 1, "no chip definition files", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << Shown(run).toStdString();
        if (c.errFragment.isEmpty())
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        else
            EXPECT_TRUE(run.err.contains(c.errFragment)) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.outFragment)) << run.out.toStdString();
    }
}

TEST(CliChips, JsonDescribesEveryChipAsThePagesReadIt)
{
    // The --json output must parse as one JSON document; a parse failure prints the raw output so
    // the broken text can be seen.
    const CliRun run = RunCli({"chips", "--data", BundledData(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();

    const QJsonArray chips = doc.object().value("chips").toArray();
    QStringList names;
    QJsonObject qzk3432, qzk1208;
    // Every chip name is gathered in output order, and the two chips examined in detail are kept
    // aside as objects.
    for (const QJsonValue &c : chips) {
        names << c["name"].toString();
        if (names.last() == u"QZK3432")
            qzk3432 = c.toObject();
        if (names.last() == u"QZK1208")
            qzk1208 = c.toObject();
    }
    // All five bundled chips must appear, and in exactly this order; the message labels a failure
    // as an ordering problem.
    EXPECT_EQ(names, (QStringList{"QZK1208", "QZK2316", "QZK3432", "QZK5020", "QZK6424"})) << "key order";

    // Two languages, only the M1 library; each header offers TK0 to TK23.
    EXPECT_EQ(qzk3432["chipId"].toInt(), 0x3432);
    EXPECT_EQ(qzk3432["languages"].toArray(), (QJsonArray{"c", "asm"}));
    EXPECT_EQ(qzk3432["variants"].toArray(), (QJsonArray{"m1"}));
    const QJsonArray headers = qzk3432["headers"].toArray();
    ASSERT_EQ(headers.size(), 2);
    // Index 0 is checked as the C header of the M1 library; its channel list holds 24 entries
    // ending at 23.
    EXPECT_EQ(headers[0]["file"].toString(), "QZK3432_TOUCH_M1_LIB_CFG.H");
    EXPECT_EQ(headers[0]["channels"].toArray().size(), 24);
    EXPECT_EQ(headers[0]["channels"].toArray().last().toInt(), 23);
    EXPECT_EQ(qzk3432["thresholdMax"].toInt(), 4095);

    const QJsonArray packages = qzk3432["packages"].toArray();
    ASSERT_EQ(packages.size(), 2);
    // The second package is a 32-pin four-side outline, spelled "four sides" in JSON.
    EXPECT_EQ(packages[1]["name"].toString(), "QFN32");
    EXPECT_EQ(packages[1]["outline"].toString(), "four sides");
    EXPECT_EQ(packages[1]["pinCount"].toInt(), 32);

    // A list option with its choices, a number with its range, a label-only one.
    const QJsonArray options = qzk3432["options"].toArray();
    // Eleven options are expected; indices 0, 2 and 10 stand for the list, number and label kinds.
    ASSERT_EQ(options.size(), 11);
    EXPECT_EQ(options[0]["define"].toString(), "TKLib_SCAN_FREQ");
    EXPECT_EQ(options[0]["type"].toString(), "list");
    // A list choice reports its value, so the last choice of TKLib_SCAN_FREQ carries 7 and not its
    // position in the list.
    EXPECT_EQ(options[0]["choices"].toArray().last()["value"].toInt(), 7);
    EXPECT_EQ(options[2]["type"].toString(), "number");
    EXPECT_EQ(options[2]["max"].toInt(), 120);
    EXPECT_EQ(options[10]["type"].toString(), "label");

    // Assembler only, two variants with different channel sets.
    EXPECT_EQ(qzk1208["languages"].toArray(), (QJsonArray{"asm"}));
    // Variants are reported in order, m0 before m1, for a chip with two libraries.
    EXPECT_EQ(qzk1208["variants"].toArray(), (QJsonArray{"m0", "m1"}));
}

TEST(CliChips, TextNamesChipsHeadersPackagesAndOptions)
{
    const CliRun run = RunCli({"chips", "--data", BundledData()});
    ASSERT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    // Each line is matched as a substring of stdout, so other lines may surround it. The chip id
    // is printed in decimal and in hex (0x1234 = 4660), and channel sets are given as ranges.
    for (const char *line : {"QZK1208  chip id 4660 (0x1234)",
                             "  languages: asm; variants: m0, m1; thresholds 20 to 255",
                             "  header QZK1208_TOUCH_M1_LIB_CFG.INC: channels TK0-TK7",
                             "  package SOP16: two rows, 16 pins",
                             "  option 滤波深度 (TKLib_FILTER_DEPTH): number 1 to 16"}) {
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(line))) << line << "\n" << run.out.toStdString();
    }
}

TEST(CliLint, BundledDataFolderIsClean)
{
    const CliRun run = RunCli({"lint", "--data", BundledData()});
    // A clean folder must exit 0 with nothing at all on stderr, not merely without errors.
    EXPECT_EQ(run.exitCode, 0) << Shown(run).toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

// One planted fault of each kind; each must be reported exactly once, with
// its file and line, and nothing else.
TEST(CliLint, ReportsEachPlantedFaultOnceWithFileAndLine)
{
    QTemporaryDir dir;
    // The trailing comments give each line's number, which the expected reports cite. Repeated
    // keys and sections report the later line and keep the first.
    WriteFile(dir, "Data/FAULTY.cfg",
              "[General]\n"                     // 1
              "ChipID=70000\n"                  // 2  out of range
              "HaveC=1\n"                       // 3
              "VidType=x\n"                     // 4  no number
              "Threshold_Min=10\n"              // 5
              "Threshold_Max=300\n"             // 6
              "DifferCompValue=30\n"            // 7
              "HaveMulLib=0\n"                  // 8
              "ChipPackageTypeItemCount=1\n"    // 9
              "Threshold_Min=99\n"              // 10 repeated key
              "\n"                              // 11
              "[ChipPackageTypeItem0]\n"        // 12
              "ItemName=SOP8\n"                 // 13
              "ItemType=0\n"                    // 14
              "pinCnt=6\n"                      // 15 pin7 labelled too
              "pin1=VDD\n"                      // 16
              "pin2=P1.0/TK0\n"                 // 17
              "pin3=p1.1/tk9\n"                 // 18 no template defines EnTk9
              "pin4=P1.2/TK1\n"                 // 19
              "pin5=ADC3/TK40\n"               // 20 names no channel
              "pin6=TKA/TK9\n"                  // 21 names no channel
              "pin7=P1.4/TK3\n"                 // 22
              "\n"                              // 23
              "[General_Cfg]\n"                 // 24
              "General_CfgWord=1\n"             // 25
              "General_CfgItem0=2\n"            // 26
              "\n"                              // 27
              "[General_Cfg0_Item0]\n"          // 28 modefylevel missing
              "Name=Freq\n"                     // 29
              "ItemType=0\n"                    // 30
              "BitStart=0\n"                    // 31
              "BitEnd=1\n"                      // 32
              "SaveCfg=TKLib_FREQ\n"            // 33
              "ItemCount=2\n"                   // 34
              "Item0_Name=A\n"                  // 35
              "Item0_Val=0\n"                   // 36
              "Item1_Name=B\n"                  // 37
              "Item1_Val=1\n"                   // 38
              "TipTopUse=0\n"                   // 39
              "\n"                              // 40
              "[General_Cfg0_Item1]\n"          // 41
              "Name=Depth\n"                    // 42
              "ItemType=1\n"                    // 43
              "BitStart=2\n"                    // 44
              "BitEnd=5\n"                      // 45
              "SaveCfg=TKLib_DEPTH(\n"          // 46 invalid pattern
              "ItemMin=1\n"                     // 47
              "ItemMax=16\n"                    // 48
              "TipTopUse=0\n"                   // 49
              "modefylevel=0\n"                 // 50
              "\n"                              // 51
              "[General_Cfg0_Item1]\n"          // 52 repeated section
              "Name=Again\n");
    // The C header; the assembler include is missing.
    WriteFile(dir, "Data/FAULTY_TOUCH_LIB_CFG.H",
              "#define EnTk0 1\n"                   // 1
              "#define EnTk1 1\n"                   // 2
              "#define EnTk2 0\n"                   // 3
              "#define EnTk3 1\n"                   // 4 no threshold define
              "#define TKLib_TK0_F_THRESHOLD 20\n"  // 5
              "#define TKLib_TK1_F_THRESHOLD 5\n"   // 6 below Threshold_Min
              "#define TKLib_TK2_F_THRESHOLD 30\n"  // 7
              "#define TKLib_FREQ 5\n"              // 8 none of the choices
              "#define TKLib_FREQ 0\n");            // 9 second define
    // The explicit length of 13 keeps the bytes after the NUL; without it the literal would stop
    // at the NUL.
    WriteFile(dir, "Data/BINARY.cfg", QByteArray("[General]\0\x01\x02\xff", 13));

    const QString data = dir.filePath("Data");
    const CliRun run = RunCli({"lint", "--data", data});
    // Any reported problem makes lint exit 1.
    EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();

    const QString cfg = data + "/FAULTY.cfg";
    const QString h = data + "/FAULTY_TOUCH_LIB_CFG.H";
    const QStringList expected = {
        cfg + ":2: ChipID = 70000 in [General] is outside 0 to 65535",
        cfg + ":4: VidType = x in [General] is not a whole number; it reads as 0",
        cfg + ":10: key Threshold_Min repeated in [General]; line 5 is read, this one is ignored",
        cfg + ":52: section [General_Cfg0_Item1] repeated; the one on line 41 is read, this one is ignored",
        cfg + ":28: key modefylevel is missing in [General_Cfg0_Item0]; it reads as 0",
        cfg + ":15: pinCnt is 6 but pins 7 to 7 are labelled too; they are ignored",
        cfg + ":1: template FAULTY_TOUCH_LIB_CFG.INC is missing",
        cfg + ":46: SaveCfg TKLib_DEPTH( is not a valid pattern; the option is never read or written",
        cfg + ":18: pin3 names TK9, but no template of the chip defines EnTk9",
        h + ":4: EnTk3 has no threshold define TKLib_TK3_F_THRESHOLD",
        h + ":6: threshold 5 of TK1 is outside the chip's 10 to 300",
        h + ":9: SaveCfg TKLib_FREQ of option Freq matches another define (first on line 8); "
            "the first is read, export rewrites both",
        h + ":8: TKLib_FREQ is 5, which is none of the option's choices",
        data + "/BINARY.cfg: is not a text file",
    };
    QStringList reported = run.ErrLines();
    ASSERT_FALSE(reported.isEmpty());
    // The last stderr line must be the summary count, here 14, and it is removed so that only
    // problem lines remain for the checks that follow.
    EXPECT_EQ(reported.takeLast(), QStringLiteral("%1 problem(s) found").arg(expected.size()));
    for (const QString &line : expected)
        EXPECT_EQ(reported.count(line), 1) << line.toStdString() << "\n" << run.err.toStdString();
    // Together with the per-line counts, this equal-size check lets no unexpected extra report
    // pass.
    EXPECT_EQ(reported.size(), expected.size()) << run.err.toStdString();
}

TEST(CliLint, ChipBeyondTheSizeCapIsReportedAsSkipped)
{
    QTemporaryDir dir;
    QByteArray words = "[General_Cfg]\nGeneral_CfgWord=17\n";
    // Sixteen words of 255 options plus one of 17 give 16 * 255 + 17 = 4097 options, one past the
    // cap of 4096 that the report names.
    for (int i = 0; i < 17; ++i)
        words += "General_CfgItem" + QByteArray::number(i) + "=" + (i < 16 ? "255" : "17") + "\n";
    WriteFile(dir, "Data/BIG.cfg", words);
    const QString data = dir.filePath("Data");
    const CliRun run = RunCli({"lint", "--data", data});
    EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();
    EXPECT_TRUE(run.ErrLines().contains(data + "/BIG.cfg: skipped at start-up: 4097 options (at most 4096 per chip)"))
        << run.err.toStdString();
}

TEST(CliLint, ReportsSaveCfgsThatAreNeverReadOrWritten)
{
    QTemporaryDir dir;
    // "TKLib_" plus 74 letters is 80 bytes, one past the 79-byte limit the report states.
    const QByteArray tooLong = "TKLib_" + QByteArray(74, 'L'); // 80 bytes
    QByteArray backtracking = "(\\w*\\s*)*Q";
    // Padding to 78 bytes keeps this pattern under the length limit, so its report can only come
    // from the search step limit, not from its length.
    backtracking += QByteArray(78 - backtracking.size(), 'Z');
    const QByteArray saveCfgs[] = {"TKLib_PLAIN", tooLong, "TKLib_(?#note)PLAIN", backtracking,
                                   "TKLib_PLAIN\\s+1\\s+#define\\s+TKLib_NEXT"};
    QByteArray cfg = "[General]\nChipID=1\nHaveC=1\nHaveMulLib=0\nThreshold_Min=0\nThreshold_Max=255\n"
                     "[General_Cfg]\nGeneral_CfgWord=1\nGeneral_CfgItem0=5\n";
    for (int i = 0; i < 5; ++i)
        cfg += "[General_Cfg0_Item" + QByteArray::number(i) + "]\nName=O" + QByteArray::number(i)
               + "\nItemType=1\nSaveCfg=" + saveCfgs[i] + "\nItemMin=0\nItemMax=9\nTipTopUse=0\nmodefylevel=0\n";
    WriteFile(dir, "Data/SAVES.cfg", cfg);
    // The C header and the assembler include get the same text, so the pattern reports that come
    // from searching a template appear once for each file.
    QByteArray header = "#define EnTk0 1\n#define TKLib_TK0_F_THRESHOLD 20\n#define TKLib_PLAIN 1\n#define TKLib_NEXT 2\n";
    for (int i = 0; i < 200; ++i)
        header += "#define TKLib_OPTION_" + QByteArray::number(i) + " " + QByteArray::number(i) + " // comment\n";
    WriteFile(dir, "Data/SAVES_TOUCH_LIB_CFG.H", header);
    WriteFile(dir, "Data/SAVES_TOUCH_LIB_CFG.INC", header);

    const QString data = dir.filePath("Data");
    const CliRun run = RunCli({"lint", "--data", data});
    EXPECT_EQ(run.exitCode, 1) << Shown(run).toStdString();
    const QString file = data + "/SAVES.cfg";
    QStringList expected = {
        file + ":21: SaveCfg " + tooLong + " is longer than 79 bytes; the option is never read or written",
        file + ":29: SaveCfg TKLib_(?#note)PLAIN holds a pattern comment \"(?#\"; the option is never read or written",
    };
    for (const char *h : {"/SAVES_TOUCH_LIB_CFG.H", "/SAVES_TOUCH_LIB_CFG.INC"}) {
        expected << data + h + ": SaveCfg " + backtracking
                        + " of option O3 is no valid pattern here: its search gives up (too many steps); "
                          "the option is never read or written";
        expected << data + h
                        + ": SaveCfg TKLib_PLAIN\\s+1\\s+#define\\s+TKLib_NEXT of option O4 is no valid pattern "
                          "here: it matches across lines or defines; the option is never read or written";
    }
    const QStringList reported = run.ErrLines();
    // Only each expected line's count is checked here; unlike the planted-fault test, no total is
    // asserted, so other reports may also appear.
    for (const QString &line : expected)
        EXPECT_EQ(reported.count(line), 1) << line.toStdString() << "\n" << run.err.toStdString();
}

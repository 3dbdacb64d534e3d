// What the configuration page does on the user-interface thread when it loads a
// chip's config header (read the file, decode, ReadConfigHeader), for every
// bundled chip over planted 1 MB headers, against the bundled header itself;
// and the export of the chip's settings into such a header used as template.
// None of them may hold the window for a second.
//
// Arguments: case, bundled chip. Cases: 0 the bundled header; 1 the bundled header repeated
// to 1 MB; 2 "define" and a run of blanks, repeated; 3 define lines naming every
// channel and option without a number. "regex" runs the former way: one regex
// search of the whole text per define.

#include "chipconfig/ChipTable.h"
#include "chipconfig/ConfigHeaderPatterns.h"
#include "chipconfig/ExportConfigHeader.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "chipconfig/ReadConfigHeader.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <boost/regex.hpp>

namespace {

constexpr qsizetype kPlantedBytes = 1024 * 1024;

struct Chip
{
    ChipDefinition record;
    QByteArray header; // the bundled template
};

const QVector<Chip> &bundledChips()
{
    static const QVector<Chip> chips = [] {
        ChipTable table;
        LoadChipDefinitions(QStringLiteral(KELVRA_DATA_DIR), table);
        QVector<Chip> out;
        const QDir data(QStringLiteral(KELVRA_DATA_DIR "/Data"));
        for (const QString &name : table.names()) {
            const QStringList headers = data.entryList({name + "_TOUCH*"}, QDir::Files);
            QByteArray bytes;
            if (!headers.isEmpty() && ReadTextFile(data.filePath(headers.first()), &bytes))
                out.append(Chip{table.lookup(name), bytes});
        }
        return out;
    }();
    return chips;
}

QByteArray repeatedTo(const QByteArray &piece)
{
    QByteArray out;
    out.reserve(kPlantedBytes + piece.size());
    while (out.size() < kPlantedBytes)
        out += piece;
    out.truncate(kPlantedBytes);
    return out;
}

QByteArray plantedHeader(const Chip &chip, int kind)
{
    switch (kind) {
    case 0: return chip.header;
    case 1: return repeatedTo(chip.header);
    case 2: return repeatedTo("#define" + QByteArray(200, ' ') + "\n");
    default: {
        QByteArray names;
        for (int n = 0; n < kChannelCount; ++n)
            names += "#define " + ChannelEnableName(n).toLatin1() + " \n#define "
                     + ChannelThresholdName(n).toLatin1() + "\tx\n";
        for (const ConfigWord &word : chip.record.ConfigWords)
            for (const ConfigItem &item : word.Items)
                names += "#define " + item.SaveCfg.toLatin1() + "  \n";
        return repeatedTo(names);
    }
    }
}

// Writes the chip's planted header (case, chip index) and loads it as the page does.
void BM_LoadHeader(benchmark::State &state, bool formerRegex)
{
    QTemporaryDir dir;
    const Chip &chip = bundledChips()[int(state.range(1))];
    const QString path = dir.filePath("planted.h");
    WriteTextFileBytes(path, plantedHeader(chip, int(state.range(0))));
    for (auto _ : state) {
        {
            ChipDefinition record = chip.record;
            QString text;
            ReadConfigHeaderFile(path, &text);
            if (!formerRegex) {
                ReadConfigHeader(text, record);
            } else {
                const std::wstring wide = text.toStdWString();
                QStringList patterns;
                for (int n = 0; n < kChannelCount; ++n)
                    patterns << ChannelEnablePattern(n) << ChannelThresholdPattern(n);
                for (const ConfigWord &word : record.ConfigWords)
                    for (const ConfigItem &item : word.Items)
                        patterns << OptionPattern(item.SaveCfg);
                for (const QString &pattern : patterns) {
                    boost::wsmatch m;
                    const boost::wregex re(pattern.toStdWString(), boost::regex::perl);
                    try {
                        boost::regex_search(wide, m, re);
                    } catch (const std::runtime_error &) {
                    }
                }
            }
            benchmark::DoNotOptimize(record);
        }
    }
}

// Exports the chip's settings into the planted header used as the template
// (case, chip index), every channel enabled, as "导出" does.
void BM_ExportHeader(benchmark::State &state)
{
    const Chip &chip = bundledChips()[int(state.range(1))];
    const QByteArray planted = plantedHeader(chip, int(state.range(0)));
    ChipDefinition record = chip.record;
    record.ChannelEnabled.fill(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportConfigHeader(planted, record));
}

void chipsAndCases(benchmark::internal::Benchmark *b)
{
    for (int kind = 0; kind <= 3; ++kind)
        for (int chip = 0; chip < bundledChips().size(); ++chip)
            b->Args({kind, chip});
}

} // namespace

BENCHMARK_CAPTURE(BM_LoadHeader, scan, false)->Apply(chipsAndCases)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadHeader, regex, true)->Apply(chipsAndCases)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ExportHeader)->Apply(chipsAndCases)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

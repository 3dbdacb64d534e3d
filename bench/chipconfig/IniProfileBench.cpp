// The INI reader on the files that once took gigabytes: one-key sections,
// 8 to 12 bytes each. At the bound (16,384 sections) the profile is built;
// a 16 MiB file of them (1.5 million sections) is refused. Figures: time, and
// the heap the built profile keeps per byte of the file (the decoded text
// itself is 2 bytes per byte). Baseline from the same run: decoding the bytes
// to text, which every read needs anyway.

#include "platform/IniProfile.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

QByteArray OneKeySections(qsizetype bytes, int maxSections)
{
    QByteArray text;
    for (int i = 0; i < maxSections && text.size() < bytes; ++i)
        text += "[s" + QByteArray::number(i) + "]\nk=1\n";
    return text;
}

const QByteArray &AtBound()
{
    static const QByteArray text = OneKeySections(1 << 30, IniProfile::kMaxSections);
    return text;
}

const QByteArray &Hostile()
{
    static const QByteArray text = OneKeySections(16 * 1024 * 1024 - 16, 1 << 30);
    return text;
}

void Parse(benchmark::State &state, const QByteArray &bytes)
{
    double kept = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        const IniProfile profile = IniProfile::fromText(DecodeProfileText(bytes));
        kept = double(mallinfo2().uordblks - before);
        benchmark::DoNotOptimize(profile.hasSection(QStringLiteral("s1")));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["fileBytes"] = double(bytes.size());
    state.counters["keptPerFileByte"] = kept / double(bytes.size());
}

void BM_IniAtSectionBound(benchmark::State &state)
{
    Parse(state, AtBound());
}
BENCHMARK(BM_IniAtSectionBound)->Unit(benchmark::kMillisecond);

void BM_IniHostileRefused(benchmark::State &state)
{
    Parse(state, Hostile());
}
BENCHMARK(BM_IniHostileRefused)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State &state)
{
    const QByteArray &bytes = state.range(0) == 0 ? AtBound() : Hostile();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeProfileText(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_DecodeOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

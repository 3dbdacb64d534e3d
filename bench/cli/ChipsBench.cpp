// kelvra-cli chips over large generated Data folders: 1,000 and 20,000 chip
// definitions (copies of a bundled one, each under its own name), of which
// only every hundredth has its header template, so nearly every chip looks
// for a template it does not find (the case that once listed the whole folder
// for each chip). Targets: 1,000 chips in at most 0.5 s, 20,000 in at most
// 5 s. Baseline from the same run: reading every file of the folder once.
// Wall time of the real program, one run per repetition; run with
// --benchmark_repetitions=3 for the median, minimum and maximum.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

QString DataFolder(int chips)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto &dir = folders[chips];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QFile cfgFile(QStringLiteral(KELVRA_DATA_DIR "/Data/QZK2316.cfg"));
        QFile headerFile(QStringLiteral(KELVRA_DATA_DIR "/Data/QZK2316_TOUCH_LIB_CFG.H"));
        cfgFile.open(QIODevice::ReadOnly);
        headerFile.open(QIODevice::ReadOnly);
        const QByteArray cfg = cfgFile.readAll(), header = headerFile.readAll();
        for (int i = 0; i < chips; ++i) {
            const QString name = QStringLiteral("GEN%1").arg(i, 5, 10, QChar(u'0'));
            QFile out(dir->filePath(name + QStringLiteral(".cfg")));
            out.open(QIODevice::WriteOnly);
            out.write(cfg);
            if (i % 100 == 0) {
                QFile h(dir->filePath(name + QStringLiteral("_touch_lib_cfg.h"))); // found ignoring case
                h.open(QIODevice::WriteOnly);
                h.write(header);
            }
        }
    }
    return dir->path();
}

void BM_ChipsCommand(benchmark::State &state)
{
    const QString folder = DataFolder(int(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess cli;
        cli.setStandardOutputFile(QProcess::nullDevice());
        cli.start(QStringLiteral(KELVRA_CLI), {QStringLiteral("chips"), QStringLiteral("--data"), folder});
        if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
            state.SkipWithError("kelvra-cli chips failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["chips"] = double(state.range(0));
}
BENCHMARK(BM_ChipsCommand)->Arg(1000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Baseline: every file of the same folder read once, nothing done with it.
void BM_ReadFolderOnly(benchmark::State &state)
{
    const QString folder = DataFolder(int(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(file.readAll());
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ReadFolderOnly)->Arg(1000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

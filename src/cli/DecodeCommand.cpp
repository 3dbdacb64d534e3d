// kelvra-cli decode RAW -o FILE.csv

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "acquisition/DataFileSink.h"
#include "acquisition/DecodeCapture.h"
#include "acquisition/FrameParser.h"
#include "chipconfig/LoadChipDefinitions.h"
#include "platform/UserFile.h"

#include <QFile>

#include <memory>

namespace {

const char kHelp[] =
    "usage: kelvra-cli decode RAW -o FILE.csv\n"
    "\n"
    "Decodes a raw byte capture of a target's serial stream (from kelvra-sim --raw\n"
    "or any serial logger) into a data file, with the frame rules of a live run:\n"
    "the first frame fixes the frame type and the channel list, frames with a bad\n"
    "checksum are skipped. The data file is written whole or not at all.\n"
    "\n"
    "  -o, --output FILE   the data file to write\n"
    "\n"
    "Exit status: 0 decoded, 1 nothing decoded or a file problem, 2 bad usage.";

} // namespace

int RunDecodeCommand(const QStringList &args)
{
    CliArguments cli(QStringLiteral("decode"), QString::fromUtf8(kHelp));
    cli.Option(QStringLiteral("--output"), QStringLiteral("-o")).Positionals(1, 1);
    if (const auto result = cli.Parse(args); result != CliArguments::Parsed)
        return CliArguments::ExitFor(result);
    if (!cli.IsSet(QStringLiteral("--output")))
        return cli.UsageError(QStringLiteral("-o FILE.csv is required"));

    const QString rawPath = cli.Positional().first();
    QFile raw;
    QString refusal;
    // A pipe or a device is refused before it is opened: neither would end.
    if (!OpenUserFileForReading(rawPath, raw, &refusal)) {
        ReportProblem(rawPath, 0, QStringLiteral("cannot be opened: %1").arg(refusal));
        return CliProblems;
    }
    const QString outPath = cli.Value(QStringLiteral("--output"));
    OutputFile out(outPath);
    if (!out.Open())
        return CliProblems;

    auto set = std::make_unique<SampleSet>();
    RunFlags flags;
    DataFileSink sink(out.Device());
    // The bundled catalogue names the chips of frame types above 3.
    LoadChipDefinitions();
    FrameParser parser(*set, flags, sink);
    LinkHealth health;
    parser.SetHealth(&health);
    const CaptureDecodeResult result = DecodeCapture(raw, parser);
    if (result.readFailed) {
        ReportProblem(rawPath, 0, QStringLiteral("read failed: %1").arg(raw.errorString()));
        return CliProblems;
    }
    if (sink.Frames() == 0 && !sink.WriteFailed()) {
        ReportProblem(rawPath, 0, result.bytesRead == 0 ? QStringLiteral("is empty")
                                                        : QStringLiteral("holds no frame with a good checksum"));
        return CliProblems;
    }
    if (!out.Commit()) // says why, a refused write included
        return CliProblems;
    const LinkHealth::Snapshot counts = health.Read();
    PrintOut(QStringLiteral("%1: %2 frames of %3 channel(s) from %4 bytes; %5 bad checksum(s), %6 bytes skipped")
                 .arg(outPath).arg(sink.Frames()).arg(set->channelCount).arg(result.bytesRead)
                 .arg(counts.badChecksumFrames).arg(counts.skippedBytes));
    return CliOk;
}

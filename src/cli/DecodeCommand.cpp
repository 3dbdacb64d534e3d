// kelvra-cli decode RAW -o FILE.csv

#include "CliArguments.h"
#include "CliCommands.h"
#include "CliOutput.h"
#include "DecodedDataFile.h"

#include "acquisition/DataFileSink.h"
#include "acquisition/DecodeCapture.h"
#include "acquisition/FrameParser.h"
#include "acquisition/LinkHealth.h"
#include "model/SampleSet.h"
#include "platform/UserFile.h"

#include <QFile>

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

// Opens the raw capture, builds a DecodedDataFile, decodes the whole capture through its parser
// and commits the file. Commit runs only if at least one frame was decoded or a write failed.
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
    // Open reports its own problem when the output cannot be opened, so this just returns.
    DecodedDataFile out(cli.Value(QStringLiteral("--output")));
    if (!out.Open())
        return CliProblems;
    LinkHealth health;
    // The counters must be attached before decoding so that bad checksums and skipped bytes are
    // counted for the summary line.
    out.Parser().SetHealth(&health);
    const CaptureDecodeResult result = DecodeCapture(raw, out.Parser());
    // A read error returns before Commit, so the output file is never committed.
    if (result.readFailed) {
        ReportProblem(rawPath, 0, QStringLiteral("read failed: %1").arg(raw.errorString()));
        return CliProblems;
    }
    // With no frame and no failed write, nothing decodable was found. A bytesRead of 0 means the
    // capture was empty; otherwise no frame passed its checksum.
    if (out.Sink().Frames() == 0 && !out.Sink().WriteFailed()) {
        ReportProblem(rawPath, 0, result.bytesRead == 0 ? QStringLiteral("is empty")
                                                        : QStringLiteral("holds no frame with a good checksum"));
        return CliProblems;
    }
    if (!out.File().Commit()) // says why, a refused write included
        return CliProblems;
    // The counters are read only after DecodeCapture has consumed the whole capture, so they cover
    // every byte.
    const LinkHealth::Snapshot counts = health.Read();
    PrintOut(QStringLiteral("%1: %2 frames of %3 channel(s) from %4 bytes; %5 bad checksum(s), %6 bytes skipped")
                 .arg(out.Path(), QString::number(out.Sink().Frames()), QString::number(out.Set().channelCount),
                      QString::number(result.bytesRead), QString::number(counts.badChecksumFrames),
                      QString::number(counts.skippedBytes)));
    return CliOk;
}

#pragma once

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>

// The file of one live run's link bytes ("2026-12-16_14-03-27.kelvra-run" in
// the runs folder). A text header, then records:
//
//   KELVRA-RUN 1\n
//   started=2026-12-16T14:03:27.123Z\n   port=/dev/ttyUSB0\n   baud=2000000\n
//   power=2\n   version=0.1\n   \n        (an empty line ends the header)
//
//   record: type (1 byte), 3 zero bytes, payload length (32 bits, little
//   endian), CRC-32 of the first 8 bytes and the payload (32 bits), payload.
//     'D' the bytes of one read, exactly as the port gave them
//     'L' the port was lost: bytes carried over for an unfinished frame are dropped
//     'I' index, about once a second: link bytes so far, good frames so far,
//         milliseconds since the start (three 64-bit little-endian numbers)
//     'E' the same as 'I', written when the run ended normally
//
// A record that is cut short, of an unknown type, too long or with a wrong
// CRC ends the readable part of the file.
namespace RunJournalFormat {

constexpr char kMagicLine[] = "KELVRA-RUN 1\n";
constexpr char kSuffix[] = ".kelvra-run";
constexpr int kRecordHeadBytes = 12;
constexpr int kIndexPayloadBytes = 24;
// One read of the live reader never exceeds its 65536-byte chunk buffer.
constexpr uint32_t kMaxPayloadBytes = 65536;
// Header lines beyond this are not a journal's.
constexpr int kMaxHeaderBytes = 4096;

enum RecordType : char { Data = 'D', LinkLost = 'L', Index = 'I', End = 'E' };

uint32_t Crc32(const void *data, size_t size, uint32_t crc = 0);

} // namespace RunJournalFormat

// What the header says about a run.
struct RunJournalHeader
{
    QDateTime started; // UTC
    QString port;
    int32_t baudRate = 0;
    int32_t powerChoice = -1; // 0 "3.3V", 1 "5.0V", 2 external
    QString version;
};

// One index entry: where the run stood at a moment.
struct RunJournalIndex
{
    uint64_t linkBytes = 0;
    uint64_t frames = 0;
    int64_t elapsedMs = 0;
};

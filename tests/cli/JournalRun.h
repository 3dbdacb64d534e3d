#pragma once

#include "FrameEncoder.h"
#include "acquisition/RunJournal.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct JournalRun
{
    QString path;
    QByteArray raw;                   // every link byte, as a capture holds them
    std::vector<qint64> recordStarts; // file offset of each read
};

// A run of `reads` reads of 25 frames each (channels 3 and 8, with some
// garbage between frames), written as the live reader writes its journal.
inline JournalRun WriteJournalRun(const QString &folder, int reads, const QString &port = QStringLiteral("/dev/ttyUSB0"))
{
    JournalRun out;
    RunJournalOptions options;
    options.folder = folder;
    options.budgetBytes = qint64(1) << 30;
    options.header.port = port;
    options.header.baudRate = 115200;
    options.header.powerChoice = 1;
    RunJournal journal(options);
    journal.Open();
    int n = 0;
    for (int r = 0; r < reads; ++r) {
        QByteArray bytes;
        for (int f = 0; f < 25; ++f, ++n) {
            FrameSpec spec;
            spec.slotMask = 0x3;
            spec.slotTable = {3, 8};
            spec.base = {1000, 2000};
            spec.current = {uint16_t(1000 + n % 9), uint16_t(2000 - n % 4)};
            spec.thresholds = {40, 50};
            const auto frame = EncodeFrame(spec);
            bytes.append(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
            if (f == 7)
                bytes.append("\x55\xAA\x01", 3);
        }
        out.recordStarts.push_back(journal.FileBytes());
        journal.Append(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
        out.raw += bytes;
    }
    journal.Close(uint64_t(out.raw.size()), uint64_t(n));
    out.path = journal.Path();
    return out;
}

// Loading a debug settings file of any content, then saving what was loaded and
// loading that again: the second load gives what the first gave.

#include "FuzzTarget.h"

#include "acquisition/DebugSettings.h"
#include "platform/TextFile.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.ini"));
    const QString again = dir.filePath(QStringLiteral("again.ini"));
    FUZZ_CHECK(WriteTextFileBytes(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
    DebugSettings loaded;
    FUZZ_CHECK(LoadDebugSettings(path, loaded));
    FUZZ_CHECK(loaded.KeysToApply() >= 0 && loaded.KeysToApply() <= DebugSettings::kMaxKeys);

    DebugSettings saved = loaded;
    if (!SaveDebugSettings(again, saved))
        return 0;
    DebugSettings back;
    FUZZ_CHECK(LoadDebugSettings(again, back));
    FUZZ_CHECK(back.baudRate == loaded.baudRate);
    FUZZ_CHECK(back.vol == loaded.vol);
    FUZZ_CHECK(back.KeysToApply() == loaded.KeysToApply());
    for (int k = 0; k < loaded.KeysToApply(); ++k)
        FUZZ_CHECK(back.keys[size_t(k)] == loaded.keys[size_t(k)]);
    return 0;
}

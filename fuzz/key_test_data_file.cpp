// The key test run on a data file (`kelvra-cli keytest`), any file and key
// list: it ends, refuses with a reason or tests in the order asked, keeps at
// most one table row per key, names as untested exactly the keys it did not
// finish, and is finished only when none is left.
//
// Input: byte 0: percentage (40, 50 or 60 by its value mod 3) and how many
// keys are asked for (bits 2-4, 0 to 7: none means every channel of the file);
// then one byte per key asked (its channel, mod 40); the rest is the file.

#include "FuzzFile.h"
#include "FuzzTarget.h"

#include "keytest/KeyTestRun.h"
#include "keytest/OfflineKeyTestRun.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 96 * 1024)
        return 0;
    OfflineKeyTestOptions options;
    options.percent = 40 + 10 * (data[0] % 3);
    const size_t asked = (data[0] >> 2) & 7;
    if (size < 1 + asked)
        return 0;
    for (size_t k = 0; k < asked; ++k)
        options.keys << int(data[1 + k] % 40);
    const QString path = WriteFuzzFile(data + 1 + asked, size - 1 - asked, "keys.csv");

    auto test = std::make_unique<KeyTestRun>();
    OfflineKeyTestResult result;
    QString error;
    if (!OfflineKeyTestRun(path, options, *test, &result, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(error.isEmpty());
    FUZZ_CHECK(!result.keyChannels.isEmpty() && result.keyChannels.size() <= KeyTestRun::kMaxKeys);
    if (!options.keys.isEmpty())
        FUZZ_CHECK(result.keyChannels == options.keys);
    FUZZ_CHECK(test->Rows().size() <= size_t(KeyTestRun::kMaxKeys));
    const KeyTestResults &done = test->Results();
    FUZZ_CHECK(done.testedCount >= 0 && done.testedCount <= result.keyChannels.size());
    FUZZ_CHECK(result.untested.size() + done.testedCount == result.keyChannels.size());
    for (int channel : result.untested)
        FUZZ_CHECK(result.keyChannels.contains(channel));
    if (result.finished)
        FUZZ_CHECK(result.untested.isEmpty());
    return 0;
}

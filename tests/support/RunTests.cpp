/*
 * Runs all gtest cases, then turns skips into either a marker line for ctest or, with
 * KELVRA_NO_SKIPS=1, a failed run. It lists every skipped case as Suite.Name.
 */
#include "RunTests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int RunTests()
{
    const int failed = RUN_ALL_TESTS();
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    // With a failure, or with nothing skipped, gtest's own result is returned unchanged.
    if (failed != 0 || unit.skipped_test_count() == 0)
        return failed; // a failure must never read as a skip
    std::string names;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo &info = *suite.GetTestInfo(t);
            if (info.result()->Skipped())
                names += std::string(" ") + suite.name() + "." + info.name();
        }
    }
    const char *strict = std::getenv("KELVRA_NO_SKIPS");
    // Only the exact value "1" makes skips fail the run.
    if (strict && std::strcmp(strict, "1") == 0) {
        std::printf("KELVRA_NO_SKIPS=1 and %d case(s) did not run:%s\n", unit.skipped_test_count(), names.c_str());
        return 1;
    }
    std::printf("%s: %d case(s) did not run:%s\n", kSkippedMarker, unit.skipped_test_count(), names.c_str());
    // Skips alone still exit 0; the printed marker is what marks the run as skipped.
    return 0;
}

#pragma once

// Runs every registered case and says plainly when some did not run. A case
// that ends in GTEST_SKIP (no tmpfs can be mounted, root's rights cannot be
// dropped) counts as passed to gtest; after a run without failures this
// prints kSkippedMarker with the skipped cases, which ctest's
// SKIP_REGULAR_EXPRESSION turns into "Skipped" instead of "Passed". With
// KELVRA_NO_SKIPS=1 in the environment (CI, which runs as root and can do
// everything the suite asks) a skipped case fails the run instead.
inline constexpr const char *kSkippedMarker = "KELVRA-CASES-SKIPPED";

int RunTests();

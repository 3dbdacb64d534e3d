// A copied sample set holds all of the original: every byte of it.

#include "model/CopySampleSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

// The source gets a pattern in every byte and the target its complement, so a
// field the copy leaves out (one added to SampleSet later, say) keeps the
// target's bytes and shows here by its offset. Padding is cleared on both
// sides first: it is nobody's field. Bytes are 0 or 1 only, so that a bool
// added later still holds a valid value when the copy reads it.
TEST(CopySampleSet, EveryByteOfEveryFieldSurvivesACopy)
{
    auto from = std::make_unique<SampleSet>();
    auto to = std::make_unique<SampleSet>();
    auto *source = reinterpret_cast<unsigned char *>(from.get());
    auto *target = reinterpret_cast<unsigned char *>(to.get());
    std::mt19937 random(33);
    for (size_t i = 0; i < sizeof(SampleSet); ++i) {
        source[i] = static_cast<unsigned char>(random() & 1u);
        target[i] = static_cast<unsigned char>(1u - source[i]);
    }
    __builtin_clear_padding(from.get());

    CopySampleSet(*from, *to);
    __builtin_clear_padding(to.get());

    size_t first = sizeof(SampleSet), differing = 0;
    for (size_t i = 0; i < sizeof(SampleSet); ++i)
        if (source[i] != target[i]) {
            first = std::min(first, i);
            ++differing;
        }
    EXPECT_EQ(differing, 0u) << "not copied: " << differing << " bytes, the first at offset " << first << " of "
                             << sizeof(SampleSet);
}

// The show's shared helpers: the random generator, the angle constant, the processor test.
#include "show/show.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ShowRandom, DrawsTheFixedSequenceFromStateOne) {
    ShowRandomState = 1;
    const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419};
    for (int value : expected) EXPECT_EQ(ShowRandom(), value);
    ShowRandomState = 0xFFFFFFFFu;  // wraps modulo 2^32
    EXPECT_EQ(ShowRandom(), static_cast<int>(((0xFFFFFFFFu * 1103515245u + 12345u) >> 16) & 0x7FFF));
}

TEST(ShowConstants, AngleScaleIsFourArctanTwoNotPi) {
    EXPECT_FLOAT_EQ(AngleScale, 4.428595f);
    EXPECT_EQ(AngleScale, static_cast<float>(4.0 * std::atan2(2.0, 1.0)));
}

TEST(ShowProcessor, DetectHas3DNowGivesOneOfItsFourAnswers) {
    int r = DetectHas3DNow();
    EXPECT_TRUE(r == -2 || r == -1 || r == 0 || r == 1) << r;
#if defined(__x86_64__)
    EXPECT_GE(r, -1);  // x86-64 always has CPUID
#endif
}

}  // namespace

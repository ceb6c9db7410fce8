// Tests of the generators' own maths (against the C library, which they replace only to stay
// bit-identical across builds) and of the tiling of the noise lattices.
#include "tools/forge/pictures/fmath.h"
#include "tools/forge/pictures/noise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Fmath, AgreesWithTheCLibrary) {
    // About 5840 points over −40..40 with an uneven step. Exp takes x / 4, so its input stays
    // within −10..10, and its tolerance is relative to the result.
    for (double x = -40.0; x <= 40.0; x += 0.0137) {
        EXPECT_NEAR(fmath::Sin(x), std::sin(x), 1e-12) << x;
        EXPECT_NEAR(fmath::Cos(x), std::cos(x), 1e-12) << x;
        EXPECT_NEAR(fmath::Atan(x), std::atan(x), 1e-12) << x;
        EXPECT_NEAR(fmath::Exp(x / 4), std::exp(x / 4), 1e-12 * std::exp(x / 4)) << x;
        EXPECT_NEAR(fmath::Atan2(x, 3.0 - x), std::atan2(x, 3.0 - x), 1e-12) << x;
    }
    for (double x : {1e-9, 0.001, 0.5, 0.7071, 1.0, 1.5, 2.0, 10.0, 12345.678}) {
        // Tolerances scale with the result; for Log the floor of 1e-12 applies near x = 1, where
        // the logarithm is near zero.
        EXPECT_NEAR(fmath::Log(x), std::log(x), 1e-12 * std::max(1.0, std::fabs(std::log(x)))) << x;
        EXPECT_NEAR(fmath::Pow(x, 0.37), std::pow(x, 0.37), 1e-12 * std::pow(x, 0.37)) << x;
    }
    // The four axis directions of atan2, which the general path cannot reach.
    EXPECT_EQ(fmath::Atan2(1, 0), fmath::kPi / 2);
    EXPECT_EQ(fmath::Atan2(-1, 0), -fmath::kPi / 2);
    EXPECT_NEAR(fmath::Atan2(0, -1), fmath::kPi, 1e-15);
    EXPECT_EQ(fmath::Atan2(0, 1), 0.0);
    // PowInt must match repeated multiplication bit for bit, and exponent 0 gives exactly 1.
    EXPECT_EQ(fmath::PowInt(1.5, 7), 1.5 * 1.5 * 1.5 * 1.5 * 1.5 * 1.5 * 1.5);
    EXPECT_EQ(fmath::PowInt(0.3, 0), 1.0);
}

TEST(Noise, LatticesRepeatWithTheirPeriod) {
    for (double y = 0.03; y < 1.0; y += 0.11)
        for (double x = 0.05; x < 1.0; x += 0.07) {
            // A shift by whole periods must give the same value: Value with period 8 moved by +8
            // and −16, and Gradient with period 4 by −4 and +12. Fbm, FbmAniso and Worley repeat
            // on shifts of whole units.
            EXPECT_NEAR(noise::Value(x * 8, y * 8, 8, 5), noise::Value(x * 8 + 8, y * 8 - 16, 8, 5), 1e-12);
            EXPECT_NEAR(noise::Gradient(x * 4, y * 4, 4, 5), noise::Gradient(x * 4 - 4, y * 4 + 12, 4, 5), 1e-12);
            EXPECT_NEAR(noise::Fbm(x, y, 3, 5, 0.5, 9), noise::Fbm(x + 1.0, y - 1.0, 3, 5, 0.5, 9), 1e-12);
            EXPECT_NEAR(noise::FbmAniso(x, y, 16, 2, 4, 0.5, 9), noise::FbmAniso(x - 1.0, y + 2.0, 16, 2, 4, 0.5, 9), 1e-12);
            const noise::Cell a = noise::Worley(x, y, 6, 3), b = noise::Worley(x + 1.0, y + 1.0, 6, 3);
            EXPECT_NEAR(a.f1, b.f1, 1e-12);
            EXPECT_NEAR(a.f2, b.f2, 1e-12);
            EXPECT_EQ(a.id, b.id);
            EXPECT_LE(a.f1, a.f2);
        }
}

TEST(Noise, ValuesStayInTheirRanges) {
    double lo = 1, hi = -1;
    for (int i = 0; i < 4000; ++i) {
        // 71 columns by about 57 rows, spaced 0.173 and 0.131 apart, so samples fall at varied
        // places inside lattice cells.
        const double x = (i % 71) * 0.173, y = (i / 71) * 0.131;
        const double v = noise::Value(x, y, 0, 1), g = noise::Gradient(x, y, 0, 1);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    EXPECT_GE(lo, -1.0);
    EXPECT_LE(hi, 1.0);
    // The bounds alone would pass a flat output; these also require values below −0.3 and above
    // 0.3.
    EXPECT_LT(lo, -0.3) << "gradient noise should swing both ways";
    EXPECT_GT(hi, 0.3);
}

}  // namespace

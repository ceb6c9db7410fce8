// The double-precision shortcuts of numeric/x87fast.h against the x87 itself, bit for bit: with
// the x87 (long double) and with Extended80 as the fallback, on the metaball fields' own ranges,
// on random floats of every size, and on results that fall exactly on or beside a rounding point
// of single precision (where the shortcut must step aside).
#include "numeric/x87fast.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

template <class T>
T Opaque(T value) {
    volatile T v = value;
    return v;
}

// The expressions as the x87 computes them.
float BallSumX87(float value, float x, float y, float z, const float p[3]) {
    const long double dx = Opaque<long double>(x) - p[0], dy = (long double)(y)-p[1], dz = (long double)(z)-p[2];
    return float(value + 1 / std::sqrt(dx * dx + dy * dy + dz * dz));
}
float InterpolateX87(float level, float va, float vb) {
    return float((Opaque<long double>(level) - va) / ((long double)(vb)-va));
}
float LerpX87(float a, float b, float t) { return float(Opaque<long double>(a) + (long double)(t) * ((long double)(b)-a)); }

bool Same(float expected, float got) {
    if (std::isnan(expected)) return std::isnan(got);
    return std::bit_cast<uint32_t>(expected) == std::bit_cast<uint32_t>(got);
}

// Any float bit pattern: every size, zeros, subnormals, infinities and NaNs.
float AnyFloat(std::mt19937& random) { return std::bit_cast<float>(uint32_t(random())); }

struct Inputs {
    float a, b, c, d;
    float p[3];
};

// Checks the three functions on one set of inputs, with both fallbacks; returns the failures.
int Check(const Inputs& in) {
    int failures = 0;
    const auto expect = [&](const char* what, float expected, float got) {
        if (Same(expected, got)) return;
        if (++failures <= 3)
            ADD_FAILURE() << what << " of " << in.a << " " << in.b << " " << in.c << " " << in.d << " (" << in.p[0]
                          << " " << in.p[1] << " " << in.p[2] << "): x87 " << expected << ", got " << got;
    };
    const float ball = BallSumX87(in.d, in.a, in.b, in.c, in.p);
    expect("ball sum", ball, x87fast::BallSum<long double>(in.d, in.a, in.b, in.c, in.p));
    expect("ball sum (Extended80)", ball, x87fast::BallSum<Extended80>(in.d, in.a, in.b, in.c, in.p));
    const float interpolated = InterpolateX87(in.a, in.b, in.c);
    expect("interpolate", interpolated, x87fast::Interpolate<long double>(in.a, in.b, in.c));
    expect("interpolate (Extended80)", interpolated, x87fast::Interpolate<Extended80>(in.a, in.b, in.c));
    const float lerped = LerpX87(in.a, in.b, in.c);
    expect("lerp", lerped, x87fast::Lerp<long double>(in.a, in.b, in.c));
    expect("lerp (Extended80)", lerped, x87fast::Lerp<Extended80>(in.a, in.b, in.c));
    return failures;
}

TEST(X87Fast, RandomInputsGiveTheX87Floats) {
    std::mt19937 random(20261213);
    std::uniform_real_distribution<float> grid(-12, 12), ball(-9, 9), value(0, 12), t(0, 1);
    int failures = 0;
    for (int i = 0; i < 300000; ++i) {
        // The fields' ranges: grid points, ball centres, summed values, edge positions.
        failures += Check({grid(random), grid(random), grid(random), value(random), {ball(random), ball(random), ball(random)}});
        failures += Check({value(random), value(random), value(random), value(random), {0, 0, 0}});
        failures += Check({value(random), value(random), t(random), value(random), {grid(random), 0, 0}});
        // Anything at all.
        failures += Check({AnyFloat(random), AnyFloat(random), AnyFloat(random), AnyFloat(random),
                           {AnyFloat(random), AnyFloat(random), AnyFloat(random)}});
    }
    EXPECT_EQ(failures, 0);
}

// Exact results on a tie of single precision (the x87 rounds them to even), just beside one,
// and the special values.
TEST(X87Fast, ResultsOnAndBesideRoundingPointsGiveTheX87Floats) {
    const float ulp = 0x1p-23f, inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Inputs cases[] = {
        {1, 1 + ulp, 0.5f, 0, {0, 0, 0}},             // lerp: 1 + 2^-24, a tie, to even (1)
        {1 + ulp, 1 + 2 * ulp, 0.5f, 0, {0, 0, 0}},   // lerp: a tie rounding up to even
        {1, 1 + ulp, 0.5f + 0x1p-24f, 0, {0, 0, 0}},  // lerp: just past a tie
        {1, 1 + ulp, 0.5f - 0x1p-25f, 0, {0, 0, 0}},  // lerp: just short of a tie
        {1 + 0x1p-24f, 1, 1 + 2 * ulp, 0, {0, 0, 0}}, // interpolate: a ratio on a tie
        {0.75f, 0, 3, 0, {0, 0, 0}},                  // interpolate: 1/4, exact
        {0.5f, 0.5f, 0.5f, 0, {0, 0, 0}},             // interpolate: 0/0
        {0.5f, -1, 1, 0, {0, 0, 0}},                  // interpolate: 0.75
        {0, 0, 0, -0.0f, {0, 0, 1}},                  // lerp of zeros: the sign
        {-0.0f, 0, 2, 0, {0, 0, 0}},                  // interpolate: -0 / 2
        {0, 0, 2, 1, {0, 0, 2}},                      // ball on the grid point: infinity
        {3, 4, 0, 1 - 0x1p-24f, {0, 0, 0}},           // ball sum: 1 - 2^-24 + 1/5
        {2, 0, 0, 0.5f - 0x1p-25f, {0, 0, 0}},        // ball sum: 1 - 2^-25, a tie to 1
        {2, 0, 0, 0.5f + 0x1p-24f, {0, 0, 0}},        // ball sum: 1 + 2^-24, a tie to 1
        // Exact results just off a tie, the difference lost in double precision (which would
        // then round the tie to even, the other way): (2^24 + 1) / (2^56 - 1), just above the
        // tie 2^-32 (1 + 2^-24); and 1 + 2^-23 + 2^-64 (2^40 - 1 - 2^-23), just below one.
        {0x1p24f + 2, 1, 0x1p56f, 0, {0, 0, 0}},
        {1 + ulp, 0x1p40f, 0x1p-64f, 0, {0, 0, 0}},
        {1, 2, 3, inf, {0, 0, 0}},
        {1, 2, 3, nan, {0, 0, 0}},
        {inf, 1, 0.5f, 0, {inf, 0, 0}},
        {1e-45f, 3e38f, 1e-45f, 3e38f, {-3e38f, 1e-45f, 0}},
    };
    for (const Inputs& in : cases) EXPECT_EQ(Check(in), 0);
}

}  // namespace

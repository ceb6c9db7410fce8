// Extended80, the software extended precision of the browser build, against the x87's own
// long double, bit for bit: the rounding at its edges, random operations, conversions and mixed
// operands, the show's decimal constants, and the integer conversions of render/fixedpoint.h.
#include "numeric/extended80.h"

#include <gtest/gtest.h>

#include <type_traits>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "render/fixedpoint.h"

namespace {

// The 80 bits of an x87 value (the rest of its 16 bytes is padding).
std::string Bits(long double value) {
    unsigned char bytes[sizeof value] = {};
    std::memcpy(bytes, &value, 10);
    char text[32];
    std::snprintf(text, sizeof text, "%02x%02x %02x%02x%02x%02x%02x%02x%02x%02x", bytes[9], bytes[8],
                  bytes[7], bytes[6], bytes[5], bytes[4], bytes[3], bytes[2], bytes[1], bytes[0]);
    return text;
}

// An Extended80 as the x87 value it stands for (exact: it has at most 64 significant bits).
long double AsX87(Extended80 value) { return static_cast<long double>(value.Value()); }

::testing::AssertionResult SameAsX87(long double expected, Extended80 actual) {
    const long double got = AsX87(actual);
    if (std::isnan(expected) && std::isnan(got)) return ::testing::AssertionSuccess();
    // The value held must itself have 64 significant bits at most (the conversion above would
    // round a longer one and hide it).
    if (Extended80::Binary128(got) != actual.Value())
        return ::testing::AssertionFailure() << "Extended80 " << double(got) << " holds more than 64 significant bits";
    if (Bits(expected) == Bits(got)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "x87 " << Bits(expected) << " (" << double(expected) << "), Extended80 "
                                         << Bits(got) << " (" << double(got) << ")";
}

// Values kept out of the compiler's constant folding, so that the x87 itself computes.
template <class T>
T Opaque(T value) {
    volatile T v = value;
    return v;
}

enum class Op { Add, Sub, Mul, Div };

// The operation on the x87 (operands hidden from constant folding) or in software.
template <class T>
T Apply(Op op, T a, T b) {
    if constexpr (std::is_same_v<T, long double>) a = Opaque(a), b = Opaque(b);
    switch (op) {
        case Op::Add: return a + b;
        case Op::Sub: return a - b;
        case Op::Mul: return a * b;
        case Op::Div: return a / b;
    }
    return 0;
}

const char* Name(Op op) { return op == Op::Add ? "+" : op == Op::Sub ? "-" : op == Op::Mul ? "*" : "/"; }

constexpr long double kUlpOfOne = 0x1p-63L;  // the x87's last significand bit at 1

struct Case {
    const char* what;
    long double a;
    Op op;
    long double b;
};

// Results that fall on, just beside and across the 64-bit rounding points, at the ends of the
// range, and the special values.
const Case kEdges[] = {
    {"a tie rounds down to the even neighbour", 1, Op::Add, kUlpOfOne / 2},
    {"a tie rounds up to the even neighbour", 1 + kUlpOfOne, Op::Add, kUlpOfOne / 2},
    {"just above a tie rounds up", 1, Op::Add, kUlpOfOne / 2 + kUlpOfOne * kUlpOfOne},
    {"just below a tie rounds down", 1 + kUlpOfOne, Op::Add, kUlpOfOne / 2 - kUlpOfOne * kUlpOfOne},
    {"a negative tie", -1, Op::Sub, kUlpOfOne / 2},
    {"rounding up carries into the exponent", 2 - kUlpOfOne, Op::Add, kUlpOfOne / 2},
    {"a product needing 128 bits", 1 + kUlpOfOne, Op::Mul, 1 - kUlpOfOne / 2},
    {"a product that is a tie", 1 + 2 * kUlpOfOne, Op::Mul, 1 + kUlpOfOne / 4},
    {"a product of long significands", 0x1.fffffffffffffffep0L, Op::Mul, 0x1.fffffffffffffffep0L},
    {"a quotient that does not end", 1, Op::Div, 3},
    {"a quotient of long significands", 0x1.23456789abcdef01p3L, Op::Div, 0x1.fedcba9876543211p-2L},
    {"cancellation", 1 + kUlpOfOne, Op::Sub, 1},
    {"an exact zero is positive", 1.5L, Op::Sub, 1.5L},
    {"a negative zero", -0.0L, Op::Add, -0.0L},
    {"far apart operands: the smaller is lost", 1, Op::Add, 0x1p-80L},
    {"overflow to infinity by rounding", LDBL_MAX, Op::Add, LDBL_MAX * kUlpOfOne / 2},
    {"overflow of a product", LDBL_MAX, Op::Mul, 2},
    {"the largest value stays", LDBL_MAX, Op::Mul, 1},
    {"a subnormal result", LDBL_MIN, Op::Mul, 0.75L},
    {"a subnormal tie rounds to even (down)", std::numeric_limits<long double>::denorm_min() * 5, Op::Mul, 0.5L},
    {"a subnormal tie rounds to even (up)", std::numeric_limits<long double>::denorm_min() * 3, Op::Mul, 0.5L},
    {"a subnormal quotient", LDBL_MIN, Op::Div, 3},
    {"underflow to zero", LDBL_MIN, Op::Mul, 0x1p-70L},
    {"the smallest subnormal, halved: a tie to zero", std::numeric_limits<long double>::denorm_min(), Op::Mul, 0.5L},
    {"division by zero", 1, Op::Div, 0.0L},
    {"zero by zero", 0.0L, Op::Div, 0.0L},
    {"infinity minus infinity", HUGE_VALL, Op::Sub, HUGE_VALL},
    {"infinity plus a number", -HUGE_VALL, Op::Add, 1},
};

TEST(Extended80, RoundsAtTheEdgesAsTheX87Does) {
    for (const Case& c : kEdges) {
        EXPECT_TRUE(SameAsX87(Apply(c.op, c.a, c.b), Apply(c.op, Extended80(c.a), Extended80(c.b))))
            << c.what << ": " << double(c.a) << " " << Name(c.op) << " " << double(c.b);
    }
}

// A random value with a full 64-bit significand, an exponent within +-spread and either sign.
long double RandomX87(std::mt19937_64& random, int spread) {
    const uint64_t significand = random() | (uint64_t(1) << 63);
    const int exponent = int(random() % uint64_t(2 * spread + 1)) - spread;
    const long double value = std::ldexp(static_cast<long double>(significand), exponent - 63);
    return (random() & 1) ? -value : value;
}

TEST(Extended80, RandomOperationsMatchTheX87) {
    std::mt19937_64 random(20261213);
    // Near exponents (cancellation, carries), the show's range, and the whole range (overflow,
    // subnormals).
    for (const int spread : {2, 40, 16400}) {
        int mismatches = 0;
        for (int i = 0; i < 100000; ++i) {
            const long double a = RandomX87(random, spread), b = RandomX87(random, spread);
            for (const Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div}) {
                const auto same = SameAsX87(Apply(op, a, b), Apply(op, Extended80(a), Extended80(b)));
                if (!same && ++mismatches <= 5)
                    ADD_FAILURE() << Bits(a) << " " << Name(op) << " " << Bits(b) << ": " << same.message();
            }
            const long double magnitude = std::fabs(a);
            const auto root = SameAsX87(std::sqrt(Opaque(magnitude)), Sqrt(Extended80(magnitude)));
            if (!root && ++mismatches <= 5) ADD_FAILURE() << "sqrt " << Bits(magnitude) << ": " << root.message();
        }
        EXPECT_EQ(mismatches, 0) << "exponents within +-" << spread;
    }
}

TEST(Extended80, ConvertsAndComparesAsLongDouble) {
    const long double values[] = {0.0L, -0.0L, 1.0L, -2.5L, 0.1L, 1.0L / 3, 16777217.0L, 9007199254740993.0L,
                                  2147483647.5L, -2147483648.75L, 0x1.fffffffffffffffep62L, 1e300L * 1e300L};
    for (const long double v : values) {
        const Extended80 e(v);
        EXPECT_TRUE(SameAsX87(v, e)) << double(v);
        EXPECT_EQ(Bits(double(v)), Bits(double(e))) << "to double " << double(v);
        EXPECT_EQ(Bits(float(v)), Bits(float(e))) << "to float " << double(v);
        if (std::fabs(v) < 0x1p62L) {
            EXPECT_EQ(int64_t(v), int64_t(e)) << "to int64 " << double(v);
        }
        // Mixed operands take the other one exactly, as long double arithmetic does.
        EXPECT_TRUE(SameAsX87(Opaque(v) * 3.1f, e * 3.1f)) << double(v);
        EXPECT_TRUE(SameAsX87(0.7 - Opaque(v), 0.7 - e)) << double(v);
        EXPECT_TRUE(SameAsX87(Opaque(v) / 7, e / 7)) << double(v);
        EXPECT_TRUE(SameAsX87(int64_t(1) << 62 | 1, Extended80(int64_t(1) << 62 | 1)));
        EXPECT_EQ(v < 1, e < 1) << double(v);
        EXPECT_EQ(v >= 0.1, e >= 0.1) << double(v);
        EXPECT_EQ(v == 1.0f, e == 1.0f) << double(v);
    }
    // Integers of 64 bits are exact; a binary128 value is rounded to 64 bits on the way in.
    EXPECT_TRUE(SameAsX87(18446744073709551615.0L, Extended80(uint64_t(18446744073709551615u))));
    const Extended80::Binary128 third = Extended80::Binary128(1) / 3;
    EXPECT_TRUE(SameAsX87(1.0L / Opaque(3.0L), Extended80(third)));
    EXPECT_NE(Extended80(third).Value(), third);
}

// The decimal constants the show writes in long double: the browser build reads them into
// binary128 and rounds them to 64 bits, which must give the x87's own reading of the text.
TEST(Extended80, DecimalConstantsRoundAsTheX87ReadsThem) {
    const char* texts[] = {"0.35", "1.4", "0.4", "0.5", "0.3", "0.2", "1.7", "0.0054", "0.086", "0.1", "0.016",
                           "0.007", "0.01", "39321.6", "5.23", "0.6", "0.0001", "0.00003125", "0.002",
                           "0.000001", "1e-9", "3.141592653589793238462643383279503"};
    for (const char* text : texts) {
        const long double x87 = std::strtold(text, nullptr);
        EXPECT_TRUE(SameAsX87(x87, Extended80::FromBinary128(strtoflt128(text, nullptr)))) << text;
    }
}

// The functions: the square root is exact, so it matches the x87's exactly (above). The others
// are glibc's, within an ulp of the exact value but not always the nearest, so Extended80 (the
// nearest, nearly always) is within one ulp of them; an ulp at 64 bits moves a truncated
// 16.16 or 24.8 result only when it lies within 2^-40 of an integer.
TEST(Extended80, FunctionsAreWithinAnUlpOfTheCLibrary) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> angle(-200, 200), unit(-1, 1);
    for (int i = 0; i < 20000; ++i) {
        const long double x = angle(random) * (1 + (random() >> 11) * 0x1p-60L);
        const long double y = unit(random) * (1 - (random() >> 11) * 0x1p-60L);
        const Extended80 ex(x), ey(y);
        const auto near = [&](const char* name, long double expected, Extended80 got) {
            const long double ulp = std::ldexp(1.0L, std::ilogb(expected) - 63);
            EXPECT_LE(std::fabs(AsX87(got) - expected), ulp) << name << " of " << Bits(x) << " / " << Bits(y);
            const auto bits = std::bit_cast<unsigned __int128>(got.Value());
            EXPECT_EQ(bits & (((unsigned __int128)1 << 49) - 1), 0u) << name << " is not rounded to 64 bits";
        };
        near("sin", std::sin(x), Sin(ex));
        near("cos", std::cos(x), Cos(ex));
        near("atan", std::atan(x), Atan(ex));
        near("atan2", std::atan2(y, x), Atan2(ey, ex));
        near("asin", std::asin(y), Asin(ey));
        near("pow", std::pow(y, 10.0L), Pow(ey, 10));
        near("fabs", std::fabs(x), Fabs(ex));
    }
}

// TruncToInt32 and NearestToInt32 give the x87's results on Extended80 too, out of range and
// NaN included.
TEST(Extended80, ConvertsToInt32AsTheX87) {
    const long double values[] = {0.0L, -0.5L, 0.5L, 1.5L, 2.5L, -2.5L, 2147483647.0L, 2147483647.4L, 2147483647.5L,
                                  2147483648.0L, -2147483648.0L, -2147483648.4L, -2147483648.5L, -2147483649.0L,
                                  1e30L, -1e30L, HUGE_VALL, std::numeric_limits<long double>::quiet_NaN()};
    for (const long double v : values) {
        EXPECT_EQ(TruncToInt32(Opaque(v)), TruncToInt32(Extended80(v))) << double(v);
        EXPECT_EQ(NearestToInt32(Opaque(v)), NearestToInt32(Extended80(v))) << double(v);
    }
}

}  // namespace

#include "render/fixedpoint.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
    double value;
    int32_t truncated, nearest;
};

// Values around zero, the halves (nearest rounds ties to even), the ends of the 32-bit range
// and beyond it, NaN and the infinities, which give the integer indefinite 0x80000000.
constexpr Case kCases[] = {
    {0.0, 0, 0},
    {-0.0, 0, 0},
    {0.5, 0, 0},
    {1.5, 1, 2},
    {2.5, 2, 2},
    {-0.5, 0, 0},
    {-1.5, -1, -2},
    {-2.5, -2, -2},
    {1234567.75, 1234567, 1234568},
    {-1234567.75, -1234567, -1234568},
    {2147483647.0, 2147483647, 2147483647},
    {2147483648.0, INT32_MIN, INT32_MIN},
    {-2147483648.0, INT32_MIN, INT32_MIN},
    {-2147483649.0, INT32_MIN, INT32_MIN},
    {1e10, INT32_MIN, INT32_MIN},
    {-1e10, INT32_MIN, INT32_MIN},
    {kNaN, INT32_MIN, INT32_MIN},
    {kInf, INT32_MIN, INT32_MIN},
    {-kInf, INT32_MIN, INT32_MIN},
};

template <class F>
void ExpectConversions() {
    for (const Case& c : kCases) {
        const F value = F(c.value);
        if (double(value) != c.value && c.value == c.value) continue;  // not representable in F
        EXPECT_EQ(TruncToInt32(value), c.truncated) << c.value;
        EXPECT_EQ(NearestToInt32(value), c.nearest) << c.value;
    }
}

}  // namespace

TEST(FixedPoint, ConversionsOfEveryFloatingType) {
    ExpectConversions<float>();
    ExpectConversions<double>();
    ExpectConversions<long double>();
}

// Values only extended precision holds: just inside and just outside the 32-bit range.
TEST(FixedPoint, ExtendedPrecisionEdges) {
    if constexpr (sizeof(long double) > sizeof(double)) {
        EXPECT_EQ(TruncToInt32(2147483647.999L), 2147483647);
        EXPECT_EQ(TruncToInt32(-2147483648.999L), INT32_MIN);
        EXPECT_EQ(TruncToInt32(-2147483647.999L), -2147483647);
        EXPECT_EQ(NearestToInt32(2147483647.4L), 2147483647);
        EXPECT_EQ(NearestToInt32(2147483647.5L), INT32_MIN);
        EXPECT_EQ(NearestToInt32(-2147483648.4L), INT32_MIN);
        EXPECT_EQ(NearestToInt32(-2147483647.4L), -2147483647);
    } else {
        GTEST_SKIP() << "long double is double here";
    }
}

// Short extended-precision expressions whose result is rounded to float, computed in double
// where that is sure to give the same float: the hot loops of the metaball fields in builds
// whose extended precision is in software (Extended80), where each operation costs a hundred
// times a double one.
//
// The double estimate and the extended result both lie within `bound` of the exact value. When
// every value within `bound` of the estimate rounds to one float, the extended result rounds to
// that float too (rounding is monotonic); otherwise the expression is redone in the extended
// type `X`. Each function's bound is 2^-40 times the size of its terms, far above the double
// estimate's error (a few ulps of 2^-53) and the extended one's (a few of 2^-64); float inputs
// keep every intermediate value far from double's overflow and underflow. An infinite or NaN
// estimate never passes the check (infinity minus itself is NaN) and is redone.
#pragma once

#include <cmath>

#include "numeric/extended80.h"

namespace x87fast {

constexpr double kMargin = 0x1p-40;

// The float that every value within `bound` of `estimate` rounds to, if there is one.
inline bool SureFloat(double estimate, double bound, float& result) {
    const float low = float(estimate - bound), high = float(estimate + bound);
    if (!(low == high)) return false;
    result = float(estimate);  // ±0 compare equal: the estimate keeps the sign
    return true;
}

// float(value + 1 / sqrt(dx² + dy² + dz²)), dx = X(x) - px and so on: a metaball's share added to
// a cell's value.
template <class X>
float BallSum(float value, float x, float y, float z, const float p[3]) {
    const double dx = double(x) - p[0], dy = double(y) - p[1], dz = double(z) - p[2];
    const double r = 1 / std::sqrt(dx * dx + dy * dy + dz * dz);
    const double sum = value + r;
    float result;
    if (SureFloat(sum, (std::fabs(double(value)) + r) * kMargin, result)) return result;
    const X ex = X(x) - p[0], ey = X(y) - p[1], ez = X(z) - p[2];
    return float(value + 1 / Sqrt(ex * ex + ey * ey + ez * ez));
}

// float((X(level) - va) / (X(vb) - va)): where the surface crosses an edge.
template <class X>
float Interpolate(float level, float va, float vb) {
    const double q = (double(level) - va) / (double(vb) - va);
    float result;
    if (SureFloat(q, std::fabs(q) * kMargin, result)) return result;
    return float((X(level) - va) / (X(vb) - va));
}

// float(X(a) + X(t) * (X(b) - a)).
template <class X>
float Lerp(float a, float b, float t) {
    const double p = double(t) * (double(b) - a);
    const double s = a + p;
    float result;
    if (SureFloat(s, (std::fabs(double(a)) + std::fabs(p)) * kMargin, result)) return result;
    return float(X(a) + X(t) * (X(b) - a));
}

}  // namespace x87fast

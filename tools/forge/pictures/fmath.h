// Deterministic scalar maths for the picture generators: only +, -, *, /, sqrt, floor and
// exact scaling, so every build and every C library gives the same bits (libm's sin, exp and
// atan may differ between versions). Compile with -ffp-contract=off so no FMA changes a rounding.
#pragma once

#include <cmath>
#include <cstdint>

namespace fmath {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

inline double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline double Clamp01(double x) { return Clamp(x, 0.0, 1.0); }
inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }
inline double Sqrt(double x) { return x > 0.0 ? std::sqrt(x) : 0.0; }   // IEEE-exact
inline double Smoothstep(double e0, double e1, double x) {
    double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}
// Fractional part in [0, 1).
inline double Fract(double x) { return x - std::floor(x); }

// x^n by squaring, n >= 0.
inline double PowInt(double x, int n) {
    double r = 1.0;
    while (n > 0) {
        if (n & 1) r *= x;
        x *= x;
        n >>= 1;
    }
    return r;
}

// sin x: reduced to [-pi/2, pi/2], then the Taylor series to x^17 (error below 1e-15).
inline double Sin(double x) {
    x -= kTwoPi * std::floor(x / kTwoPi + 0.5);   // -pi .. pi
    if (x > kPi / 2) x = kPi - x;
    if (x < -kPi / 2) x = -kPi - x;
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 8; ++n) {
        term = -term * x2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}
inline double Cos(double x) { return Sin(x + kPi / 2); }

// e^x = 2^k e^r with |r| <= ln2 / 2, e^r by its series to r^14.
inline double Exp(double x) {
    if (x < -700.0) return 0.0;
    if (x > 700.0) x = 700.0;
    constexpr double kLn2 = 0.69314718055994530942;
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term = term * r / double(n);
        sum += term;
    }
    return std::ldexp(sum, int(k));
}

// ln x for x > 0: x = m 2^e with m in [0.5, 1), ln m = 2 atanh((m - 1) / (m + 1)).
inline double Log(double x) {
    if (x <= 0.0) return -745.0;
    int e = 0;
    double m = std::frexp(x, &e);   // exact
    if (m < 0.70710678118654752) {
        m *= 2.0;
        e -= 1;
    }
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    double term = s, sum = s;
    for (int n = 1; n <= 12; ++n) {
        term *= s2;
        sum += term / double(2 * n + 1);
    }
    return 2.0 * sum + double(e) * 0.69314718055994530942;
}
inline double Pow(double a, double b) { return a <= 0.0 ? 0.0 : Exp(b * Log(a)); }

// atan x: halve the angle twice (atan x = 2 atan(x / (1 + sqrt(1 + x^2)))), then the series.
inline double Atan(double x) {
    bool invert = false;
    double sign = 1.0;
    if (x < 0) { x = -x; sign = -1.0; }
    if (x > 1.0) { x = 1.0 / x; invert = true; }
    x = x / (1.0 + std::sqrt(1.0 + x * x));
    x = x / (1.0 + std::sqrt(1.0 + x * x));   // now |x| <= tan(pi/16)
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 12; ++n) {
        term = -term * x2;
        sum += term / double(2 * n + 1);
    }
    double a = 4.0 * sum;
    if (invert) a = kPi / 2 - a;
    return sign * a;
}
// atan2 in (-pi, pi].
inline double Atan2(double y, double x) {
    if (x == 0.0) return y > 0 ? kPi / 2 : (y < 0 ? -kPi / 2 : 0.0);
    double a = Atan(y / x);
    if (x < 0) a += y >= 0 ? kPi : -kPi;
    return a;
}

// Squared distance on a torus of the given period (for tiling shapes), |d| folded to <= period/2.
inline double WrapDelta(double d, double period) {
    d -= period * std::floor(d / period + 0.5);
    return d;
}

}  // namespace fmath

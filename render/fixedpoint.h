// Conversions from floating point to the renderer's 32-bit integers, with the x87 processor's
// results for values it cannot represent, and the saturations of the packed pixel arithmetic.
#pragma once

#include <cmath>
#include <cstdint>

// The x87 set-up arithmetic: extended precision where the compiler has it.
#if defined(__x86_64__) || defined(__i386__)
using X87Float = long double;
#else
using X87Float = double;
#endif

// Conversion toward zero; NaN and anything outside the 32-bit range give the processor's
// "integer indefinite" 0x80000000 (-2147483648), as the x87 FISTP and SSE CVTT do.
template <class F>
inline int32_t TruncToInt32(F value) {
    if (!(value > F(-2147483649.0) && value < F(2147483648.0))) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Conversion to the nearest integer, ties to even (the x87 default rounding); out of range and
// NaN give 0x80000000 as above.
template <class F>
inline int32_t NearestToInt32(F value) {
    F rounded = std::nearbyint(value);
    if (!(rounded >= F(-2147483648.0) && rounded <= F(2147483647.0))) return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

// Signed 16-bit saturation, as PACKSSDW does.
inline int32_t Saturate16(int32_t value) {
    return value < -32768 ? -32768 : value > 32767 ? 32767 : value;
}

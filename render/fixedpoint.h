// Conversions from floating point to the renderer's 32-bit integers, with the x87 processor's
// results for values it cannot represent, and the saturations of the packed pixel arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "numeric/extended80.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// FISTTP came with SSE3; every processor with AVX has it, but the baseline build may meet one
// without. Read once at start-up, so each conversion tests a plain flag.
inline const bool kHasFisttp = (__builtin_cpu_init(), __builtin_cpu_supports("sse3"));
#endif

// Conversion toward zero; NaN and anything outside the 32-bit range give the processor's
// "integer indefinite" 0x80000000 (-2147483648), as the x87 FISTP and SSE CVTT do.
template <class F>
inline int32_t TruncToInt32(F value) {
#if defined(__SSE2__)
    if constexpr (std::is_same_v<F, double>) return _mm_cvttsd_si32(_mm_set_sd(value));  // CVTTSD2SI
    if constexpr (std::is_same_v<F, float>) return _mm_cvttss_si32(_mm_set_ss(value));   // CVTTSS2SI
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    // x87 extended: FISTTP truncates without touching the control word (a plain cast switches
    // the rounding mode twice, which stalls the pipeline); it gives 0x80000000 for NaN and out
    // of range by itself.
    if constexpr (std::is_same_v<F, long double>) {
        if (kHasFisttp) {
            int32_t result;
            asm("fisttpl %0" : "=m"(result) : "t"(value) : "st");
            return result;
        }
    }
#endif
    if (!(value > F(-2147483649.0) && value < F(2147483648.0))) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Conversion to the nearest integer, ties to even (the x87 default rounding, which the program
// never changes); out of range and NaN give 0x80000000 as above.
template <class F>
inline int32_t NearestToInt32(F value) {
#if defined(__SSE2__)
    if constexpr (std::is_same_v<F, double>) return _mm_cvtsd_si32(_mm_set_sd(value));  // CVTSD2SI
    if constexpr (std::is_same_v<F, float>) return _mm_cvtss_si32(_mm_set_ss(value));   // CVTSS2SI
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    if constexpr (std::is_same_v<F, long double>) {  // x87 extended: FISTP itself
        int32_t result;
        asm("fistpl %0" : "=m"(result) : "t"(value) : "st");
        return result;
    }
#endif
    if (!(value > F(-2147483649.0) && value < F(2147483648.0))) return INT32_MIN;
    long long rounded;
    if constexpr (std::is_floating_point_v<F>)
        rounded = std::llrint(value);
    else
        rounded = LlRint(value);  // Extended80
    return rounded > INT32_MAX || rounded < INT32_MIN ? INT32_MIN : int32_t(rounded);
}

// Signed 16-bit saturation, as PACKSSDW does.
inline int32_t Saturate16(int32_t value) {
    return value < -32768 ? -32768 : value > 32767 ? 32767 : value;
}

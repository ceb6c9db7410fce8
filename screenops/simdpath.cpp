// Which SIMD paths this build has and this processor runs.
#include "screenops/simdpath.h"

const char* SimdPathName(SimdPath path) {
    switch (path) {
    case SimdPath::Scalar: return "scalar";
    case SimdPath::SSE2: return "sse2";
    case SimdPath::AVX2: return "avx2";
    }
    return "?";
}

bool SimdPathRuns(SimdPath path) {
#if RU99_X86
    __builtin_cpu_init();  // harmless when done; needed if called before static constructors ran
#endif
    switch (path) {
    case SimdPath::Scalar: return true;
#if RU99_X86
    case SimdPath::SSE2: return __builtin_cpu_supports("sse2");
    // The AVX2 paths may also use BMI1, which processors with AVX2 have alongside; both are checked.
    case SimdPath::AVX2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
#else
    case SimdPath::SSE2:
    case SimdPath::AVX2: return false;
#endif
    }
    return false;
}

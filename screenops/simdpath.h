// The code paths of the screen operations (scalar, SSE2, AVX2) and the run-time choice among them.
#pragma once

#include <array>

// RU99_TARGET_* mark functions compiled for one instruction set (chosen at run time, not at
// build time); RU99_PATH_TABLE builds a routine's path table, with only the scalar entry off x86.
#if defined(__x86_64__) || defined(__i386__)
#define RU99_X86 1
#define RU99_TARGET_SSE2 __attribute__((target("sse2")))
#define RU99_TARGET_AVX2 __attribute__((target("avx2")))
#define RU99_PATH_TABLE(scalar, sse2, avx2) {scalar, sse2, avx2}
#else
#define RU99_X86 0
#define RU99_PATH_TABLE(scalar, sse2, avx2) {scalar, nullptr, nullptr}
#endif

enum class SimdPath : int { Scalar = 0, SSE2 = 1, AVX2 = 2 };
inline constexpr int SimdPathCount = 3;
inline constexpr std::array<SimdPath, SimdPathCount> AllSimdPaths = {SimdPath::Scalar, SimdPath::SSE2,
                                                                     SimdPath::AVX2};

// Every routine publishes its paths as a table indexed by SimdPath; an entry is null where that
// path is not built (non-x86) or would not be faster than the one below it.
template <class Fn>
using PathTable = std::array<Fn, SimdPathCount>;

const char* SimdPathName(SimdPath path);
// True when this build has the path and this processor can run it (CPUID; AVX2 with BMI1).
bool SimdPathRuns(SimdPath path);

// The fastest entry of a table that this processor runs; the scalar entry is always there.
template <class Fn>
Fn FastestPath(const PathTable<Fn>& paths) {
    for (int i = SimdPathCount - 1; i > 0; --i)
        if (paths[i] && SimdPathRuns(static_cast<SimdPath>(i))) return paths[i];
    return paths[0];
}

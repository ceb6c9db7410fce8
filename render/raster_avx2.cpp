// The rasterizer's AVX2 span kernels: eight pixels a step, the span's end through masked loads
// and stores. This file alone is compiled for AVX2 and is used only when the processor has it;
// everything in it has internal linkage, so no AVX2 code can stand in for another file's.
#include "render/rasterspan.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace raster {
namespace {

struct Avx2 {
    using V = __m256i;
    static constexpr int W = 8;
    static constexpr bool kMaskedTail = true;
    // Unpack low and high work within 128-bit halves: low holds pixels 0, 1, 4, 5, high 2, 3, 6, 7.
    static int WordPixel(int reg, int slot) { return (slot & 2) * 2 + reg * 2 + (slot & 1); }

    static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static V LoadMasked(const uint32_t* p, V live) { return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), live); }
    static void StoreMasked(uint32_t* p, V live, V v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), live, v); }
    static V FirstLanes(int n) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
    static V Set1(int32_t x) { return _mm256_set1_epi32(x); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V AllOnes() { return _mm256_set1_epi32(-1); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V Srli32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V Slli32(V a, int n) { return _mm256_slli_epi32(a, n); }
    static V GtU32(V a, V b) {  // a > b, unsigned
        const V flip = _mm256_set1_epi32(int32_t(0x80000000u));
        return _mm256_cmpgt_epi32(_mm256_xor_si256(a, flip), _mm256_xor_si256(b, flip));
    }
    static V Blend(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
    static bool Any(V mask) { return !_mm256_testz_si256(mask, mask); }
    static V AddsU8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V AddsS8(V a, V b) { return _mm256_adds_epi8(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Srai16(V a, int n) { return _mm256_srai_epi16(a, n); }
    static V Srli16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V Sat16Lanes(V a) { return _mm256_min_epi32(_mm256_max_epi32(a, _mm256_set1_epi32(-32768)), _mm256_set1_epi32(32767)); }
    static V Gather(const uint32_t* texels, V index) {
#if defined(RU99_AVX2_HARDWARE_GATHER)
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), index, 4);
#else
        // Eight plain loads; texel indices are below 65536, one 16-bit word of each lane.
        const __m128i lo = _mm256_castsi256_si128(index), hi = _mm256_extracti128_si256(index, 1);
        return _mm256_setr_epi32(
            int32_t(texels[_mm_extract_epi16(lo, 0)]), int32_t(texels[_mm_extract_epi16(lo, 2)]),
            int32_t(texels[_mm_extract_epi16(lo, 4)]), int32_t(texels[_mm_extract_epi16(lo, 6)]),
            int32_t(texels[_mm_extract_epi16(hi, 0)]), int32_t(texels[_mm_extract_epi16(hi, 2)]),
            int32_t(texels[_mm_extract_epi16(hi, 4)]), int32_t(texels[_mm_extract_epi16(hi, 6)]));
#endif
    }
};

#include "render/raster_simd.inc"

template <class M>
using Avx2Kernel = SimdKernel<Avx2, M>;
constexpr SpanKernels kAvx2Kernels = MakeKernels<Avx2Kernel>();

}  // namespace

const SpanKernels* Avx2Kernels() { return &kAvx2Kernels; }

}  // namespace raster

#else

namespace raster {
const SpanKernels* Avx2Kernels() { return nullptr; }
}  // namespace raster

#endif

// The rasterizer's SSE2 span kernels: four pixels a step, the last few through the scalar
// reference.
#include "render/rasterspan.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace raster {
namespace {

struct Sse2 {
    using V = __m128i;
    static constexpr int W = 4;
    static constexpr bool kMaskedTail = false;
    // start + k × step in lane k (32-bit, wrapping).
    static V Ramp(int32_t start, int32_t step) {
        const uint32_t s = uint32_t(start), d = uint32_t(step);
        return _mm_setr_epi32(int32_t(s), int32_t(s + d), int32_t(s + 2 * d), int32_t(s + 3 * d));
    }
    static V Set1x64(int64_t x) { return _mm_set1_epi64x(x); }
    // The pixel index of every 16-bit word of a register of four words a pixel, in the order
    // unpack low (reg 0: pixels 0, 1) and unpack high (reg 1: pixels 2, 3) give.
    static V PixelWords(int reg) { return reg == 0 ? _mm_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1) : _mm_setr_epi16(2, 2, 2, 2, 3, 3, 3, 3); }

    static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static V Set1(int32_t x) { return _mm_set1_epi32(x); }
    static V Zero() { return _mm_setzero_si128(); }
    static V AllOnes() { return _mm_set1_epi32(-1); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V Srli32(V a, int n) { return _mm_srli_epi32(a, n); }
    static V Slli32(V a, int n) { return _mm_slli_epi32(a, n); }
    static V GtU32(V a, V b) {  // a > b, unsigned
        const V flip = _mm_set1_epi32(int32_t(0x80000000u));
        return _mm_cmpgt_epi32(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip));
    }
    static V Blend(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
    static bool Any(V mask) { return _mm_movemask_epi8(mask) != 0; }
    static V AddsU8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V AddsS8(V a, V b) { return _mm_adds_epi8(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Srai16(V a, int n) { return _mm_srai_epi16(a, n); }
    static V Srli16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
    static V PackUs16(V a, V b) { return _mm_packus_epi16(a, b); }
    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V Sat16Lanes(V a) {  // each 32-bit lane saturated to -32768 ... 32767
        V p = _mm_packs_epi32(a, a);
        return _mm_srai_epi32(_mm_unpacklo_epi16(p, p), 16);
    }
    // ((u >> 8) & 0xFF) | (v & 0xFF00)
    static V WrapIndex(V u, V v) {
        return _mm_or_si128(_mm_and_si128(_mm_srli_epi32(u, 8), _mm_set1_epi32(0xFF)), _mm_and_si128(v, _mm_set1_epi32(0xFF00)));
    }
    // Texel indices are below 65536, so each is one 16-bit word of its lane.
    static V Gather(const uint32_t* texels, V index, V /*fetch: all four are loaded*/) {
        return _mm_setr_epi32(int32_t(texels[_mm_extract_epi16(index, 0)]), int32_t(texels[_mm_extract_epi16(index, 2)]),
                              int32_t(texels[_mm_extract_epi16(index, 4)]), int32_t(texels[_mm_extract_epi16(index, 6)]));
    }
};

#include "render/raster_simd.inc"
#include "render/rasteredges.inc"

template <class M>
struct Sse2Kernel {
    static void Run(const PolygonJob& job, uint32_t first, uint32_t end) {
        DrawPolygon<M, PlainSetup, SimdKernel<Sse2, M>::Run>(job, first, end);
    }
};
constexpr SpanKernels kSse2Kernels = MakeKernels<Sse2Kernel>();

}  // namespace

const SpanKernels* Sse2Kernels() { return &kSse2Kernels; }

}  // namespace raster

#else

namespace raster {
const SpanKernels* Sse2Kernels() { return nullptr; }
}  // namespace raster

#endif

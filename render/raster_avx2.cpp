// The rasterizer's AVX2 span kernels: eight pixels a step (four for short spans), the span's
// end through masked loads and stores, texels through the processor's gather. This file alone is compiled for AVX2 and is used only when the processor has it;
// everything in it has internal linkage, so no AVX2 code can stand in for another file's.
#include "render/rasterspan.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace raster {
namespace {

struct Avx2 {
    using V = __m256i;
    static constexpr int W = 8;
    [[maybe_unused]] static constexpr bool kMaskedTail = true;  // read only by the generic span loop
    // start + k × step in lane k (32-bit, wrapping).
    static V Ramp(int32_t start, int32_t step) {
        return _mm256_add_epi32(_mm256_set1_epi32(start),
                                _mm256_mullo_epi32(_mm256_set1_epi32(step), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    }
    static V Set1x64(int64_t x) { return _mm256_set1_epi64x(x); }
    // Lane L of a 128-bit register in every lane; the low 64 bits in every quarter.
    template <int L>
    static V Lane(__m128i x) { return _mm256_broadcastd_epi32(L == 0 ? x : _mm_shuffle_epi32(x, L * 0x55)); }
    static V Low64(__m128i x) { return _mm256_broadcastq_epi64(x); }
    static V Index() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static V Mullo32(V a, V b) { return _mm256_mullo_epi32(a, b); }
    static V Slli32W(V a) { return _mm256_slli_epi32(a, 3); }  // × W
    // The pixel index of every 16-bit word of a register of four words a pixel. Unpack low and
    // high work within 128-bit halves: low (reg 0) holds pixels 0, 1, 4, 5, high (reg 1) 2, 3, 6, 7.
    static V PixelWords(int reg) {
        return reg == 0 ? _mm256_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 5, 5, 5, 5)
                        : _mm256_setr_epi16(2, 2, 2, 2, 3, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7);
    }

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
    static V GtU32(V a, V b) {  // a > b, unsigned: not max(a, b) == b
        return _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(a, b), b), _mm256_set1_epi32(-1));
    }
    // ((u >> 8) & 0xFF) | (v & 0xFF00): byte 1 of u and byte 1 of v, picked by one shuffle each.
    static V WrapIndex(V u, V v) {
        const V fromU = _mm256_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1, 1, -1, -1, -1, 5, -1,
                                         -1, -1, 9, -1, -1, -1, 13, -1, -1, -1);
        const V fromV = _mm256_setr_epi8(-1, 1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1, 1, -1, -1, -1, 5,
                                         -1, -1, -1, 9, -1, -1, -1, 13, -1, -1);
        return _mm256_or_si256(_mm256_shuffle_epi8(u, fromU), _mm256_shuffle_epi8(v, fromV));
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
    // The processor's gather, for the lanes in `fetch` only (the others keep 0). Texel indices
    // are below 65536.
    static V Gather(const uint32_t* texels, V index, V fetch) {
        return _mm256_mask_i32gather_epi32(Zero(), reinterpret_cast<const int*>(texels), index, fetch, 4);
    }
};

// The same instructions on 128 bits, four pixels a step: cheaper for the short spans of small
// polygons, where most of eight lanes would be masked off.
struct Avx2Narrow {
    using V = __m128i;
    static constexpr int W = 4;
    [[maybe_unused]] static constexpr bool kMaskedTail = true;  // read only by the generic span loop
    static V Ramp(int32_t start, int32_t step) {
        return _mm_add_epi32(_mm_set1_epi32(start), _mm_mullo_epi32(_mm_set1_epi32(step), _mm_setr_epi32(0, 1, 2, 3)));
    }
    static V Set1x64(int64_t x) { return _mm_set1_epi64x(x); }
    template <int L>
    static V Lane(__m128i x) { return _mm_shuffle_epi32(x, L * 0x55); }
    static V Low64(__m128i x) { return _mm_unpacklo_epi64(x, x); }
    static V Index() { return _mm_setr_epi32(0, 1, 2, 3); }
    static V Mullo32(V a, V b) { return _mm_mullo_epi32(a, b); }
    static V Slli32W(V a) { return _mm_slli_epi32(a, 2); }  // × W
    static V PixelWords(int reg) { return reg == 0 ? _mm_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1) : _mm_setr_epi16(2, 2, 2, 2, 3, 3, 3, 3); }

    static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static V LoadMasked(const uint32_t* p, V live) { return _mm_maskload_epi32(reinterpret_cast<const int*>(p), live); }
    static void StoreMasked(uint32_t* p, V live, V v) { _mm_maskstore_epi32(reinterpret_cast<int*>(p), live, v); }
    static V FirstLanes(int n) { return _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_setr_epi32(0, 1, 2, 3)); }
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
    static V GtU32(V a, V b) { return _mm_xor_si128(_mm_cmpeq_epi32(_mm_max_epu32(a, b), b), _mm_set1_epi32(-1)); }
    static V WrapIndex(V u, V v) {
        const V fromU = _mm_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1);
        const V fromV = _mm_setr_epi8(-1, 1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1);
        return _mm_or_si128(_mm_shuffle_epi8(u, fromU), _mm_shuffle_epi8(v, fromV));
    }
    static V Blend(V mask, V a, V b) { return _mm_blendv_epi8(b, a, mask); }
    static bool Any(V mask) { return !_mm_testz_si128(mask, mask); }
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
    static V Sat16Lanes(V a) { return _mm_min_epi32(_mm_max_epi32(a, _mm_set1_epi32(-32768)), _mm_set1_epi32(32767)); }
    static V Gather(const uint32_t* texels, V index, V fetch) {
        return _mm_mask_i32gather_epi32(Zero(), reinterpret_cast<const int*>(texels), index, fetch, 4);
    }
};

#include "render/raster_simd.inc"
#include "render/rasteredges.inc"

// The set-up's divisions four lanes at a time, with the plain set-up's results: the same
// conversions and correctly rounded double-precision operations in every lane.
struct Avx2Setup {
    template <class M>
    static void Slopes(const PolygonJob& job, int i, int j, double dy, double prestep, int32_t (&start)[8],
                       int32_t (&slope)[8]) {
        const __m256i q0 = _mm256_setr_epi32(int32_t(job.x[i]), int32_t(job.depth[i]), job.u[i], job.v[i], job.blue[i],
                                             job.green[i], job.red[i], 0);
        const __m256i q1 = _mm256_setr_epi32(int32_t(job.x[j]), int32_t(job.depth[j]), job.u[j], job.v[j], job.blue[j],
                                             job.green[j], job.red[j], 0);
        const __m256i d = _mm256_sub_epi32(q1, q0);
        const __m256d vdy = _mm256_set1_pd(dy), vprestep = _mm256_set1_pd(prestep);
        const __m256d lo = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(d)), vdy);
        const __m256d hi = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1)), vdy);
        // CVTPD2DQ: to nearest, ties to even; 0x80000000 out of range.
        // Stored as the two halves FillEdge loads, so that each load is forwarded from one store.
        _mm_store_si128(reinterpret_cast<__m128i*>(slope), _mm256_cvtpd_epi32(lo));
        _mm_store_si128(reinterpret_cast<__m128i*>(slope + 4), _mm256_cvtpd_epi32(hi));
        _mm_store_si128(reinterpret_cast<__m128i*>(start), _mm_add_epi32(_mm256_castsi256_si128(q0),
                                                                         _mm256_cvtpd_epi32(_mm256_mul_pd(lo, vprestep))));
        _mm_store_si128(reinterpret_cast<__m128i*>(start + 4), _mm_add_epi32(_mm256_extracti128_si256(q0, 1),
                                                                             _mm256_cvtpd_epi32(_mm256_mul_pd(hi, vprestep))));
    }
};

// One row's values at the span's left end and their steps per pixel, as MakeSpan and the
// kernel's Init would form them, but kept in registers: x, depth, u, v (16.16) in `at` and
// `step`; the four 9.7 words of the left end and their steps in the low 64 bits of `words` and
// `wordSteps`.
struct RowValues {
    __m128i at, step, words, wordSteps;
};

// (right - left) / n truncated toward zero, for the 32-bit differences of depth, u and v and the
// differences of the words: through the rounded-up reciprocal for spans narrower than the table
// (see DivideSpanByTable), else a correctly rounded division, whose quotient of |d| <= 2^31 by
// n <= 65537 truncates to the exact one (a fraction is at least 1/n from the next integer, the
// rounding at most 2^-22).
template <class M>
inline RowValues RowOf(const EdgeRow* a, const EdgeRow* b, int32_t n) {
    RowValues r;
    r.at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&a->x));
    const __m128i d = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&b->x)), r.at);
    __m256d vn;
    const bool table = n < kSpanReciprocals;
    if (table) vn = _mm256_set1_pd(kSpanReciprocal.of[n]);
    else vn = _mm256_set1_pd(double(n));
    auto divide = [&](__m128i difference) {
        const __m256d q = _mm256_cvtepi32_pd(difference);
        return _mm256_cvttpd_epi32(table ? _mm256_mul_pd(q, vn) : _mm256_div_pd(q, vn));
    };
    if constexpr (M::usesDepth || M::coords != Coords::None) r.step = divide(d);
    if constexpr (M::shade != Shade::None) {
        r.words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a->c));
        const __m128i wb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b->c));
        const __m128i dw = _mm_sub_epi32(_mm_cvtepi16_epi32(wb), _mm_cvtepi16_epi32(r.words));
        // The low 16 bits of each quotient (the steps wrap as 16-bit words).
        r.wordSteps = _mm_shuffle_epi8(divide(dw), _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
        if constexpr (M::shade == Shade::Colour) {  // the fourth word is 0
            const __m128i three = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
            r.words = _mm_and_si128(r.words, three);
            r.wordSteps = _mm_and_si128(r.wordSteps, three);
        } else {  // the factor: the left end's first word, the step walked from red (word 2)
            r.words = _mm_shufflelo_epi16(r.words, 0x00);
            r.wordSteps = _mm_shufflelo_epi16(r.wordSteps, 0xAA);
        }
    }
    return r;
}

// The kernel's lanes for the row, equal to those Init makes from the row's Span: depth, the
// wrapping coordinates (only the low 16 bits of each lane matter to the texel index, and those
// are the 8.8 values of Init), the saturated 9.7 clamp coordinates, and the words.
template <class Isa, class M>
inline void RowLanes(const RowValues& r, typename SimdKernel<Isa, M>::State& st) {
    using V = typename Isa::V;
    if constexpr (M::usesDepth) {
        const V step = Isa::template Lane<1>(r.step);
        st.z = Isa::Add32(Isa::template Lane<1>(r.at), Isa::Mullo32(step, Isa::Index()));
        st.zStep = Isa::Slli32W(step);
    }
    if constexpr (M::coords != Coords::None) {
        __m128i at, step;
        if constexpr (M::coords == Coords::Wrap) {
            at = _mm_srai_epi32(r.at, 8), step = _mm_srai_epi32(r.step, 8);
        } else {  // 9.7, saturated
            const __m128i lo = _mm_set1_epi32(-32768), hi = _mm_set1_epi32(32767);
            at = _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(r.at, 9), lo), hi);
            step = _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(r.step, 9), lo), hi);
        }
        const V uStep = Isa::template Lane<2>(step), vStep = Isa::template Lane<3>(step);
        st.u = Isa::Add32(Isa::template Lane<2>(at), Isa::Mullo32(uStep, Isa::Index()));
        st.v = Isa::Add32(Isa::template Lane<3>(at), Isa::Mullo32(vStep, Isa::Index()));
        if constexpr (M::coords == Coords::Clamp) st.u = Isa::Sat16Lanes(st.u), st.v = Isa::Sat16Lanes(st.v);
        st.uStep = Isa::Slli32W(uStep);
        st.vStep = Isa::Slli32W(vStep);
    }
    if constexpr (M::shade != Shade::None) {
        const V base = Isa::Low64(r.words), step = Isa::Low64(r.wordSteps);
        st.cA = Isa::Add16(base, Isa::Mullo16(Isa::PixelWords(0), step));
        st.cB = Isa::Add16(base, Isa::Mullo16(Isa::PixelWords(1), step));
        st.cStep = Isa::Mullo16(Isa::Set1(0x00010001 * Isa::W), step);
    }
}

// One row's span through the kernel's blocks. The last block is blended when its W lanes lie
// inside the buffers (`room`: pixels up to there exist), else masked.
template <class Isa, class M>
inline void RowSpan(const Span& s, const RowValues& r, int32_t room) {
    using K = SimdKernel<Isa, M>;
    typename K::State st;
    RowLanes<Isa, M>(r, st);
    st.flat = Isa::Set1(int32_t(s.flat));
    int32_t k = 0;
    for (; k + Isa::W <= s.count; k += Isa::W) {
        K::template Block<K::Lanes::All>(s, k, st, Isa::AllOnes());
        K::Advance(st);
    }
    if (k < s.count) {
        if (k + Isa::W <= room) K::template Block<K::Lanes::Blended>(s, k, st, Isa::FirstLanes(s.count - k));
        else K::template Block<K::Lanes::Masked>(s, k, st, Isa::FirstLanes(s.count - k));
    }
}

// A whole polygon: the edge walk, then every row's ends and steps straight into the kernel's
// lanes (the same pixels and depths as MakeSpan and the span kernel), spans of up to four
// pixels on 128 bits, longer ones on 256.
template <class M>
void DrawPolygonAvx2(const PolygonJob& job, uint32_t first, uint32_t end) {
    const int n = job.count;
    for (int i = 0; i < n; ++i) WalkEdge<M, Avx2Setup>(job, i, i + 1 < n ? i + 1 : 0);
    Span s;
    s.flat = job.flatColour;
    s.texture = job.texture;
    s.texture2 = job.texture2;
    const uint32_t width = uint32_t(job.width);
    const size_t pixels = size_t(width) * uint32_t(job.height);
    for (uint32_t row = first; row < end; ++row) {
        const EdgeRow* a = &Edges.up[row];
        const EdgeRow* b = &Edges.down[row];
        uint32_t xl = Ceil16(a->x), xr = Ceil16(b->x);
        if (xl > xr) {
            const uint32_t t = xl;
            xl = xr, xr = t;
            const EdgeRow* e = a;
            a = b, b = e;
        }
        if (xl >= width) continue;
        const RowValues r = RowOf<M>(a, b, int32_t(xr - xl + 1));
        const uint32_t last = xr < width ? xr : width - 1;
        const size_t at = size_t(row) * width + xl;
        s.pixel = job.target + at;
        if constexpr (M::usesDepth) s.depth = job.depthBuffer + at;
        s.count = int32_t(last - xl + 1);
        // Pixels that exist from the span's start on, counted up to where no block reaches.
        const int32_t room = pixels - at >= size_t(s.count) + 8 ? s.count + 8 : int32_t(pixels - at);
        if (s.count <= 4) RowSpan<Avx2Narrow, M>(s, r, room);
        else RowSpan<Avx2, M>(s, r, room);
    }
}

template <class M>
struct Avx2Kernel {
    static void Run(const PolygonJob& job, uint32_t first, uint32_t end) { DrawPolygonAvx2<M>(job, first, end); }
};
constexpr SpanKernels kAvx2Kernels = MakeKernels<Avx2Kernel>();

}  // namespace

const SpanKernels* Avx2Kernels() { return &kAvx2Kernels; }

}  // namespace raster

#else

namespace raster {
const SpanKernels* Avx2Kernels() { return nullptr; }
}  // namespace raster

#endif

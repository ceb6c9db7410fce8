// Fill, cross-fade and saturating add over runs of 32-bit pixels: a scalar path and SSE2/AVX2
// paths with identical results.
#include "screenops/pixels.h"

#include "screenops/pixelbytes.h"

#if RU99_X86
#include <immintrin.h>
#endif

namespace {

// (p * a + q * (255 - a)) >> 8 for each of the four bytes; 0 <= a <= 255, never above 65025 >> 8.
uint32_t FadePixel(uint32_t p, uint32_t q, uint32_t a) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t pb = (p >> shift) & 255, qb = (q >> shift) & 255;
        out |= ((pb * a + qb * (255 - a)) >> 8) << shift;
    }
    return out;
}

void FillScalar(uint32_t value, uint32_t* d, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = value;
}

void CrossFadeScalar(uint32_t weight, const uint32_t* p, const uint32_t* q, uint32_t* d, size_t n) {
    const uint32_t a = weight & 255;
    for (size_t i = 0; i < n; ++i) d[i] = FadePixel(p[i], q[i], a);
}

void AddScalar(uint32_t* d, const uint32_t* s, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = AddBytesSaturating(d[i], s[i]);
}

#if RU99_X86

// Pixels to do one by one before destination + head sits on a multiple of `bytes` (at most n).
// Stores there never split a cache line (the show's pictures start 16 bytes into one); the
// unaligned forms below stay safe for any pointer.
size_t HeadToAlign(const uint32_t* destination, size_t bytes, size_t n) {
    const size_t misalign = reinterpret_cast<uintptr_t>(destination) & (bytes - 1);
    const size_t head = misalign == 0 || misalign % 4 ? 0 : (bytes - misalign) / 4;
    return head < n ? head : n;
}

RU99_TARGET_SSE2 void FillSse2(uint32_t value, uint32_t* d, size_t n) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    size_t i = 0;
    for (const size_t head = HeadToAlign(d, 16, n); i < head; ++i) d[i] = value;
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), v);
    }
    for (; i < n; ++i) d[i] = value;
}

// Four pixels: bytes widened to 16-bit lanes, P * a + Q * (255 - a) <= 65025 fits unsigned 16 bits.
RU99_TARGET_SSE2 inline __m128i Fade4(__m128i vp, __m128i vq, __m128i wp, __m128i wq) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(vp, zero), wp),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(vq, zero), wq));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(vp, zero), wp),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(vq, zero), wq));
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

RU99_TARGET_SSE2 void CrossFadeSse2(uint32_t weight, const uint32_t* p, const uint32_t* q, uint32_t* d,
                                    size_t n) {
    const uint32_t a = weight & 255;
    const __m128i wp = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wq = _mm_set1_epi16(static_cast<short>(255 - a));
    size_t i = 0;
    for (const size_t head = HeadToAlign(d, 16, n); i < head; ++i) d[i] = FadePixel(p[i], q[i], a);
    for (; i + 4 <= n; i += 4) {
        const __m128i vp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i vq = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Fade4(vp, vq, wp, wq));
    }
    for (; i < n; ++i) d[i] = FadePixel(p[i], q[i], a);
}

RU99_TARGET_SSE2 void AddSse2(uint32_t* d, const uint32_t* s, size_t n) {
    size_t i = 0;
    for (const size_t head = HeadToAlign(d, 16, n); i < head; ++i) d[i] = AddBytesSaturating(d[i], s[i]);
    for (; i + 4 <= n; i += 4) {
        __m128i* dv = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(dv, _mm_adds_epu8(_mm_loadu_si128(dv), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
    }
    for (; i < n; ++i) d[i] = AddBytesSaturating(d[i], s[i]);
}

RU99_TARGET_AVX2 void FillAvx2(uint32_t value, uint32_t* d, size_t n) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    size_t i = 0;
    for (const size_t head = HeadToAlign(d, 32, n); i < head; ++i) d[i] = value;
    for (; i + 16 <= n; i += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8), v);
    }
    for (; i < n; ++i) d[i] = value;
}

// Eight pixels with one unsigned-by-signed multiply-add per pair of bytes. With p' = p - 128 and
// q' = q - 128 as signed bytes, M = a * p' + (255 - a) * q' lies in -32640 ... 32385 (never
// saturates) and P * a + Q * (255 - a) = M + 32640. The rounding high-half multiply by 128 gives
// floor((M + 128) / 256) in -127 ... 127, exact through the signed pack, and adding 127 per byte
// gives floor((M + 32640) / 256), the wanted 0 ... 254.
RU99_TARGET_AVX2 inline __m256i Fade8(__m256i vp, __m256i vq, __m256i w) {
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i scale = _mm256_set1_epi16(128);
    vp = _mm256_xor_si256(vp, flip);
    vq = _mm256_xor_si256(vq, flip);
    const __m256i lo = _mm256_mulhrs_epi16(_mm256_maddubs_epi16(w, _mm256_unpacklo_epi8(vp, vq)), scale);
    const __m256i hi = _mm256_mulhrs_epi16(_mm256_maddubs_epi16(w, _mm256_unpackhi_epi8(vp, vq)), scale);
    // unpack and pack both work within 128-bit halves, so the pixel order comes back unchanged
    return _mm256_add_epi8(_mm256_packs_epi16(lo, hi), _mm256_set1_epi8(127));
}

RU99_TARGET_AVX2 void CrossFadeAvx2(uint32_t weight, const uint32_t* p, const uint32_t* q, uint32_t* d,
                                    size_t n) {
    const uint32_t a = weight & 255;
    const __m256i w = _mm256_set1_epi16(static_cast<short>(a | (255 - a) << 8));  // bytes a, 255 - a
    size_t i = 0;
    for (const size_t head = HeadToAlign(d, 32, n); i < head; ++i) d[i] = FadePixel(p[i], q[i], a);
    for (; i + 16 <= n; i += 16) {
        const __m256i* pv = reinterpret_cast<const __m256i*>(p + i);
        const __m256i* qv = reinterpret_cast<const __m256i*>(q + i);
        __m256i* dv = reinterpret_cast<__m256i*>(d + i);
        const __m256i out0 = Fade8(_mm256_loadu_si256(pv), _mm256_loadu_si256(qv), w);
        const __m256i out1 = Fade8(_mm256_loadu_si256(pv + 1), _mm256_loadu_si256(qv + 1), w);
        _mm256_storeu_si256(dv, out0);
        _mm256_storeu_si256(dv + 1, out1);
    }
    for (; i < n; ++i) d[i] = FadePixel(p[i], q[i], a);
}

RU99_TARGET_AVX2 void AddAvx2(uint32_t* d, const uint32_t* s, size_t n) {
    size_t i = 0;
    for (const size_t head = HeadToAlign(d, 32, n); i < head; ++i) d[i] = AddBytesSaturating(d[i], s[i]);
    for (; i + 16 <= n; i += 16) {
        __m256i* dv = reinterpret_cast<__m256i*>(d + i);
        const __m256i* sv = reinterpret_cast<const __m256i*>(s + i);
        const __m256i out0 = _mm256_adds_epu8(_mm256_loadu_si256(dv), _mm256_loadu_si256(sv));
        const __m256i out1 = _mm256_adds_epu8(_mm256_loadu_si256(dv + 1), _mm256_loadu_si256(sv + 1));
        _mm256_storeu_si256(dv, out0);
        _mm256_storeu_si256(dv + 1, out1);
    }
    for (; i < n; ++i) d[i] = AddBytesSaturating(d[i], s[i]);
}

#endif  // RU99_X86

}  // namespace

const PathTable<FillPixelsFn> FillPixelsPaths = RU99_PATH_TABLE(FillScalar, FillSse2, FillAvx2);
const PathTable<CrossFadeFn> CrossFadePaths = RU99_PATH_TABLE(CrossFadeScalar, CrossFadeSse2, CrossFadeAvx2);
const PathTable<AddPixelsFn> AddPixelsPaths = RU99_PATH_TABLE(AddScalar, AddSse2, AddAvx2);

void FillPixels(uint32_t value, uint32_t* destination, size_t count) {
    static const FillPixelsFn fn = FastestPath(FillPixelsPaths);
    fn(value, destination, count);
}

void CrossFade(uint32_t weight, const uint32_t* first, const uint32_t* second, uint32_t* destination) {
    static const CrossFadeFn fn = FastestPath(CrossFadePaths);
    fn(weight, first, second, destination, PicturePixels);
}

void AddPixelsSaturating(uint32_t* destination, const uint32_t* source, size_t count) {
    static const AddPixelsFn fn = FastestPath(AddPixelsPaths);
    fn(destination, source, count);
}

void OverlayNonZero(const uint32_t* overlay, uint32_t* picture) {
    for (size_t i = 0; i < PicturePixels; ++i)
        if (overlay[i] != 0) picture[i] = overlay[i];
}

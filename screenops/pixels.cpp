// Fill, cross-fade and saturating add over runs of 32-bit pixels: a scalar path and SSE2/AVX2
// paths with identical results.
#include "screenops/pixels.h"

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

// Per byte min(255, d + s).
uint32_t AddPixel(uint32_t d, uint32_t s) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((d >> shift) & 255) + ((s >> shift) & 255);
        out |= (sum > 255 ? 255 : sum) << shift;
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
    for (size_t i = 0; i < n; ++i) d[i] = AddPixel(d[i], s[i]);
}

#if RU99_X86

RU99_TARGET_SSE2 void FillSse2(uint32_t value, uint32_t* d, size_t n) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), v);
    }
    for (; i < n; ++i) d[i] = value;
}

// Four pixels: bytes widened to 16-bit lanes, P * a + Q * (255 - a) <= 65025 fits unsigned 16 bits.
RU99_TARGET_SSE2 void CrossFadeSse2(uint32_t weight, const uint32_t* p, const uint32_t* q, uint32_t* d,
                                    size_t n) {
    const uint32_t a = weight & 255;
    const __m128i wp = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wq = _mm_set1_epi16(static_cast<short>(255 - a));
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i vp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i vq = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(vp, zero), wp),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(vq, zero), wq));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(vp, zero), wp),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(vq, zero), wq));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
    for (; i < n; ++i) d[i] = FadePixel(p[i], q[i], a);
}

RU99_TARGET_SSE2 void AddSse2(uint32_t* d, const uint32_t* s, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* dv = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(dv, _mm_adds_epu8(_mm_loadu_si128(dv),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
    }
    for (; i < n; ++i) d[i] = AddPixel(d[i], s[i]);
}

RU99_TARGET_AVX2 void FillAvx2(uint32_t value, uint32_t* d, size_t n) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8), v);
    }
    for (; i < n; ++i) d[i] = value;
}

// Eight pixels with one signed-by-unsigned multiply-add per pair of bytes: with p' = p - 128 and
// q' = q - 128 as signed bytes, a * p' + (255 - a) * q' lies in -32640 ... 32385 (no saturation),
// and adding 128 * 255 gives back P * a + Q * (255 - a).
RU99_TARGET_AVX2 void CrossFadeAvx2(uint32_t weight, const uint32_t* p, const uint32_t* q, uint32_t* d,
                                    size_t n) {
    const uint32_t a = weight & 255;
    const __m256i w = _mm256_set1_epi16(static_cast<short>(a | (255 - a) << 8));  // bytes a, 255 - a
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i bias = _mm256_set1_epi16(128 * 255);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i vp = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), flip);
        const __m256i vq = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i)), flip);
        const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(w, _mm256_unpacklo_epi8(vp, vq)), bias);
        const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(w, _mm256_unpackhi_epi8(vp, vq)), bias);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)));
    }
    for (; i < n; ++i) d[i] = FadePixel(p[i], q[i], a);
}

RU99_TARGET_AVX2 void AddAvx2(uint32_t* d, const uint32_t* s, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* dv = reinterpret_cast<__m256i*>(d + i);
        _mm256_storeu_si256(dv, _mm256_adds_epu8(_mm256_loadu_si256(dv),
                                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i))));
    }
    for (; i < n; ++i) d[i] = AddPixel(d[i], s[i]);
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

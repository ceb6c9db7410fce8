// Sideways box blur of sprites added to a picture: a running sum of 2r + 1 samples kept with a
// ring, scaled by a signed 16-bit high-half multiply. Scalar, SSE2 and AVX2 (four rows at once).
#include "screenops/blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "screenops/pixelbytes.h"

#if RU99_X86
#include <immintrin.h>
#endif

BlurState Blur;

namespace {

constexpr uint32_t RingEntries = 2 * MaxBlurRadius + 1;
constexpr int RingLanes = 16;  // four 16-bit lanes per row, up to four rows side by side

// The samples of the current window, oldest to be subtracted 2r steps after it was added.
alignas(32) uint16_t BlurRing[RingEntries][RingLanes];

// One sprite row's job: output step t (0 <= t < width + 2r) goes to destination[base + t],
// written only when 0 <= base + t < limit.
struct BlurRow {
    const uint32_t* pixels;
    int64_t width;
    uint32_t radius;
    int16_t multiplier;
    uint32_t* destination;
    int64_t base;
    int64_t limit;
};

// The high half of the signed 16 x 16 product, narrowed to a byte with unsigned saturation:
// a sum above 32767 reads as negative and gives 0 (intended; 8-bit pixels never get there below
// radius 64).
uint32_t ScaleLane(uint16_t sum, int16_t multiplier) {
    const int32_t high = (int32_t{static_cast<int16_t>(sum)} * multiplier) >> 16;
    return high < 0 ? 0 : high > 255 ? 255 : static_cast<uint32_t>(high);
}

void BlurRowScalar(const BlurRow& job) {
    const uint32_t span = 2 * job.radius + 1;
    const int64_t steps = std::min(job.width + 2 * int64_t{job.radius}, job.limit - job.base);
    for (uint32_t i = 0; i < span; ++i) std::memset(BlurRing[i], 0, 4 * sizeof(uint16_t));
    uint16_t sum[4] = {0, 0, 0, 0};
    uint32_t slot = 0;
    for (int64_t t = 0; t < steps; ++t) {
        const uint32_t pixel = t < job.width ? job.pixels[t] : 0;
        uint32_t out = 0;
        const uint32_t next = slot + 1 == span ? 0 : slot + 1;
        for (int c = 0; c < 4; ++c) {
            const uint16_t sample = (pixel >> (8 * c)) & 255;
            BlurRing[slot][c] = sample;
            sum[c] = static_cast<uint16_t>(std::min(65535, sum[c] + sample));       // saturating add
            out |= ScaleLane(sum[c], job.multiplier) << (8 * c);
            sum[c] = static_cast<uint16_t>(std::max(0, sum[c] - BlurRing[next][c]));  // saturating sub
        }
        slot = next;
        const int64_t at = job.base + t;
        if (at >= 0) job.destination[at] = AddBytesSaturating(job.destination[at], out);
    }
}

using RowsFn = void (*)(const BlurRow* rows, int count);

void BlurRowsScalar(const BlurRow* rows, int count) {
    for (int i = 0; i < count; ++i) BlurRowScalar(rows[i]);
}

// Walks the sprite's rows, skipping those that land wholly outside the picture, and hands them
// to the path's row function in batches.
void BlurSpriteAddWith(int32_t x, int32_t y, const BlurSprite& sprite, uint32_t* destination, RowsFn rowsFn) {
    const uint32_t r = sprite.radius;
    if (r < 1 || r > MaxBlurRadius) return;
    if (Blur.width < 1 || sprite.width < 1 || sprite.height < 1 || !sprite.pixels || !destination) return;
    const int64_t limit = int64_t{Blur.width} * Blur.height;
    const int64_t steps = int64_t{sprite.width} + 2 * int64_t{r};
    constexpr int Batch = 64;
    BlurRow rows[Batch];
    int count = 0;
    for (int32_t j = 0; j < sprite.height; ++j) {
        const int64_t base = (int64_t{y} + j) * Blur.width + x - int64_t{r};
        if (base + steps <= 0 || base >= limit) continue;
        rows[count++] = {sprite.pixels + int64_t{j} * sprite.width, sprite.width, r,
                         static_cast<int16_t>(Blur.multipliers[r - 1]), destination, base, limit};
        if (count == Batch) {
            rowsFn(rows, count);
            count = 0;
        }
    }
    if (count) rowsFn(rows, count);
}

void BlurSpriteAddScalar(int32_t x, int32_t y, const BlurSprite& sprite, uint32_t* destination) {
    BlurSpriteAddWith(x, y, sprite, destination, BlurRowsScalar);
}

#if RU99_X86

// One row, a pixel at a time in the low 64 bits of a register: its four bytes widened to four
// 16-bit lanes, so that the running sums of all four channels saturate as 16-bit words.
RU99_TARGET_SSE2 void BlurRowSse2(const BlurRow& job) {
    const uint32_t span = 2 * job.radius + 1;
    const int64_t steps = std::min(job.width + 2 * int64_t{job.radius}, job.limit - job.base);
    const __m128i zero = _mm_setzero_si128();
    const __m128i mult = _mm_set1_epi16(job.multiplier);
    for (uint32_t i = 0; i < span; ++i) _mm_storel_epi64(reinterpret_cast<__m128i*>(BlurRing[i]), zero);
    __m128i sum = zero;
    uint32_t slot = 0;
    for (int64_t t = 0; t < steps; ++t) {
        const __m128i sample =
            t < job.width ? _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(job.pixels[t])), zero) : zero;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(BlurRing[slot]), sample);
        sum = _mm_adds_epu16(sum, sample);
        slot = slot + 1 == span ? 0 : slot + 1;
        const __m128i out = _mm_packus_epi16(_mm_mulhi_epi16(sum, mult), zero);
        sum = _mm_subs_epu16(sum, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(BlurRing[slot])));
        const int64_t at = job.base + t;
        if (at >= 0) {
            const __m128i d = _mm_cvtsi32_si128(static_cast<int>(job.destination[at]));
            job.destination[at] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_adds_epu8(d, out)));
        }
    }
}

RU99_TARGET_SSE2 void BlurRowsSse2(const BlurRow* rows, int count) {
    for (int i = 0; i < count; ++i) BlurRowSse2(rows[i]);
}

RU99_TARGET_SSE2 void BlurSpriteAddSse2(int32_t x, int32_t y, const BlurSprite& sprite, uint32_t* destination) {
    BlurSpriteAddWith(x, y, sprite, destination, BlurRowsSse2);
}

// Four rows wholly inside the picture at once, one per 64-bit quarter; the lanes never mix,
// so each row gets exactly what BlurRowSse2 would give it. At one step the four destination
// pixels are a row width apart, so they are distinct even where rows overlap by wrapping.
RU99_TARGET_AVX2 void BlurFourRowsAvx2(const BlurRow* rows) {
    const BlurRow& job = rows[0];
    const uint32_t span = 2 * job.radius + 1;
    const int64_t steps = job.width + 2 * int64_t{job.radius};
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mult = _mm256_set1_epi16(job.multiplier);
    for (uint32_t i = 0; i < span; ++i) _mm256_store_si256(reinterpret_cast<__m256i*>(BlurRing[i]), zero);
    const uint32_t* p0 = rows[0].pixels;
    const uint32_t* p1 = rows[1].pixels;
    const uint32_t* p2 = rows[2].pixels;
    const uint32_t* p3 = rows[3].pixels;
    uint32_t* d0 = job.destination + rows[0].base;
    uint32_t* d1 = job.destination + rows[1].base;
    uint32_t* d2 = job.destination + rows[2].base;
    uint32_t* d3 = job.destination + rows[3].base;
    __m256i sum = zero;
    uint32_t slot = 0;
    for (int64_t t = 0; t < steps; ++t) {
        __m256i sample = zero;
        if (t < job.width)
            sample = _mm256_cvtepu8_epi16(_mm_setr_epi32(static_cast<int>(p0[t]), static_cast<int>(p1[t]),
                                                         static_cast<int>(p2[t]), static_cast<int>(p3[t])));
        _mm256_store_si256(reinterpret_cast<__m256i*>(BlurRing[slot]), sample);
        sum = _mm256_adds_epu16(sum, sample);
        slot = slot + 1 == span ? 0 : slot + 1;
        const __m256i scaled = _mm256_mulhi_epi16(sum, mult);
        // packus works within 128-bit halves: rows 0, 1 come out of the low half, rows 2, 3 of the high.
        const __m128i out = _mm_packus_epi16(_mm256_castsi256_si128(scaled), _mm256_extracti128_si256(scaled, 1));
        sum = _mm256_subs_epu16(sum, _mm256_load_si256(reinterpret_cast<const __m256i*>(BlurRing[slot])));
        const __m128i d = _mm_setr_epi32(static_cast<int>(d0[t]), static_cast<int>(d1[t]),
                                         static_cast<int>(d2[t]), static_cast<int>(d3[t]));
        const __m128i added = _mm_adds_epu8(d, out);
        d0[t] = static_cast<uint32_t>(_mm_cvtsi128_si32(added));
        d1[t] = static_cast<uint32_t>(_mm_extract_epi32(added, 1));
        d2[t] = static_cast<uint32_t>(_mm_extract_epi32(added, 2));
        d3[t] = static_cast<uint32_t>(_mm_extract_epi32(added, 3));
    }
}

RU99_TARGET_AVX2 void BlurRowsAvx2(const BlurRow* rows, int count) {
    int i = 0;
    while (i < count) {
        const int64_t steps = rows[i].width + 2 * int64_t{rows[i].radius};
        bool four = i + 4 <= count;
        for (int k = i; four && k < i + 4; ++k)
            four = rows[k].base >= 0 && rows[k].base + steps <= rows[k].limit;
        if (four) {
            BlurFourRowsAvx2(rows + i);
            i += 4;
        } else {
            BlurRowSse2(rows[i]);
            i += 1;
        }
    }
}

RU99_TARGET_AVX2 void BlurSpriteAddAvx2(int32_t x, int32_t y, const BlurSprite& sprite, uint32_t* destination) {
    BlurSpriteAddWith(x, y, sprite, destination, BlurRowsAvx2);
}

#endif  // RU99_X86

}  // namespace

const PathTable<BlurSpriteAddFn> BlurSpriteAddPaths =
    RU99_PATH_TABLE(BlurSpriteAddScalar, BlurSpriteAddSse2, BlurSpriteAddAvx2);

void SetupBlur(int32_t width, int32_t height) {
    const bool valid = width >= 1 && height >= 1;
    Blur.width = valid ? width : 0;
    Blur.height = valid ? height : 0;
    // x = 3, 5, 7, ...: the nearest integer to (1 / x) * 65536 (never a tie, x being odd).
    for (uint32_t i = 0; i < MaxBlurRadius; ++i)
        Blur.multipliers[i] = static_cast<uint16_t>(std::lround(1.0 / (2.0 * i + 3.0) * 65536.0));
    std::memset(BlurRing, 0, sizeof BlurRing);
}

void BlurSpriteAdd(int32_t x, int32_t y, const BlurSprite& sprite, uint32_t* destination) {
    static const BlurSpriteAddFn fn = FastestPath(BlurSpriteAddPaths);
    fn(x, y, sprite, destination);
}

// Scaled sprites added with saturation: 16.16 texture steps, clipping that skips the hidden part,
// a scalar path and SSE2/AVX2 paths for the per-row saturating add.
#include "screenops/scaledsprite.h"

#include <algorithm>

#include "screenops/pixelbytes.h"

#if RU99_X86
#include <immintrin.h>
#endif

// The clip record read by ClipSprite on every draw; its members start at 320 x 200 and are changed
// by SetScaledSpriteClip or written directly.
SpriteClip ScaledSpriteClip;

namespace {

// Also sizes the column tables of the SIMD paths, which is enough because a clipped width is never
// above the clamped clip width.
constexpr int32_t Stride = 320;       // destination pixels per row
constexpr int32_t MaxClipHeight = 200;

// The visible part of a sprite after clipping, with its first texel coordinates (16.16).
struct SpriteSpan {
    int32_t x, y, width, height;
    // uStart and vStart are the 16.16 texel position of the first visible pixel; du and dv are the
    // steps per destination pixel.
    uint32_t uStart, vStart, du, dv;
};

// False when nothing is left to draw.
bool ClipSprite(int32_t x, int32_t y, int32_t width, int32_t height, SpriteSpan& s) {
    // Negative sizes are also stopped here, before the casts to unsigned below.
    if (width < 1 || height < 1) return false;  // the size divides 800000h
    // Width 64 gives 20000h, two texels per pixel; width 256 gives 8000h, half a texel.
    s.du = 0x800000u / static_cast<uint32_t>(width);   // 128 texels over the width, 16.16
    s.dv = 0x800000u / static_cast<uint32_t>(height);
    s.uStart = s.vStart = 0;
    if (x < 0) {
        width += x;
        if (width <= 0) return false;
        // With x = -10 and width 64 the width drops to 54 and uStart is 20000h * 10 = 140000h, so
        // drawing starts at texel 20.
        s.uStart = s.du * static_cast<uint32_t>(-x);  // below 800000h: -x < the width before the clip
        x = 0;
    }
    if (y < 0) {
        height += y;
        if (height <= 0) return false;
        s.vStart = s.dv * static_cast<uint32_t>(-y);
        y = 0;
    }
    // The clip record is public: keep it inside the destination even if set by hand.
    const auto clipW = static_cast<uint32_t>(std::clamp(ScaledSpriteClip.width, 0, Stride));
    const auto clipH = static_cast<uint32_t>(std::clamp(ScaledSpriteClip.height, 0, MaxClipHeight));
    // Both sides are non-negative here, so the unsigned sum cannot wrap; x = 300 with width 40 and
    // a 320 clip leaves width 20, while the left texel start stays as it was.
    if (static_cast<uint32_t>(x) + static_cast<uint32_t>(width) >= clipW) {
        // A clip width of 0 ends every draw here.
        if (static_cast<uint32_t>(x) >= clipW) return false;
        width = static_cast<int32_t>(clipW) - x;
    }
    if (static_cast<uint32_t>(y) + static_cast<uint32_t>(height) >= clipH) {
        if (static_cast<uint32_t>(y) >= clipH) return false;
        height = static_cast<int32_t>(clipH) - y;
    }
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
    return true;
}

// The last u and v of a draw stay below 800000h, since the step times the unclipped size is at
// most that, so u >> 16 and v >> 16 stay below 128 and every read lands inside the 128 x 128
// source.
void ScaledSpriteAddScalar(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source,
                           uint32_t* destination) {
    SpriteSpan s;
    if (!ClipSprite(x, y, width, height, s)) return;
    uint32_t v = s.vStart;
    for (int32_t row = 0; row < s.height; ++row, v += s.dv) {
        const uint32_t* texels = source + (v >> 16) * ScaledSpriteSize;
        // Rows and columns stay below the clip sizes, at most 200 and 320, so the writes fall
        // inside a 320 x 200 destination.
        uint32_t* d = destination + (s.y + row) * Stride + s.x;
        uint32_t u = s.uStart;
        for (int32_t k = 0; k < s.width; ++k, u += s.du) d[k] = AddBytesSaturating(d[k], texels[u >> 16]);
    }
}

#if RU99_X86

// The source column of every visible pixel, the same for every row (at most 320 of them).
int MakeColumns(const SpriteSpan& s, int32_t* columns) {
    // The column of each pixel depends only on u, so it is worked out once for all rows.
    uint32_t u = s.uStart;
    for (int32_t k = 0; k < s.width; ++k, u += s.du) columns[k] = static_cast<int32_t>(u >> 16);
    return s.width;
}

RU99_TARGET_SSE2 void ScaledSpriteAddSse2(int32_t x, int32_t y, int32_t width, int32_t height,
                                          const uint32_t* source, uint32_t* destination) {
    SpriteSpan s;
    if (!ClipSprite(x, y, width, height, s)) return;
    int32_t columns[Stride];
    const int n = MakeColumns(s, columns);
    uint32_t v = s.vStart;
    for (int32_t row = 0; row < s.height; ++row, v += s.dv) {
        const uint32_t* texels = source + (v >> 16) * ScaledSpriteSize;
        uint32_t* d = destination + (s.y + row) * Stride + s.x;
        int k = 0;
        for (; k + 4 <= n; k += 4) {
            // SSE2 has no gather, so the four texels are read one by one; _mm_setr_epi32 puts
            // columns[k] in the lowest lane, matching d[k].
            const __m128i t = _mm_setr_epi32(static_cast<int>(texels[columns[k]]), static_cast<int>(texels[columns[k + 1]]),
                                             static_cast<int>(texels[columns[k + 2]]), static_cast<int>(texels[columns[k + 3]]));
            __m128i* dv = reinterpret_cast<__m128i*>(d + k);
            // _mm_adds_epu8 is the same per-byte saturating add as AddBytesSaturating, so both
            // parts of a row agree; loads and stores are unaligned because d + k can sit at any
            // address.
            _mm_storeu_si128(dv, _mm_adds_epu8(_mm_loadu_si128(dv), t));
        }
        for (; k < n; ++k) d[k] = AddBytesSaturating(d[k], texels[columns[k]]);
    }
}

RU99_TARGET_AVX2 void ScaledSpriteAddAvx2(int32_t x, int32_t y, int32_t width, int32_t height,
                                          const uint32_t* source, uint32_t* destination) {
    SpriteSpan s;
    if (!ClipSprite(x, y, width, height, s)) return;
    int32_t columns[Stride];
    const int n = MakeColumns(s, columns);
    uint32_t v = s.vStart;
    for (int32_t row = 0; row < s.height; ++row, v += s.dv) {
        // Typed as int because the gather takes an int base pointer.
        const int* texels = reinterpret_cast<const int*>(source + (v >> 16) * ScaledSpriteSize);
        uint32_t* d = destination + (s.y + row) * Stride + s.x;
        int k = 0;
        for (; k + 8 <= n; k += 8) {
            const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + k));
            __m256i* dv = reinterpret_cast<__m256i*>(d + k);
            // Each lane reads the 32-bit texel at byte offset 4 * columns[k + j] from the row
            // start.
            _mm256_storeu_si256(dv, _mm256_adds_epu8(_mm256_loadu_si256(dv), _mm256_i32gather_epi32(texels, index, 4)));
        }
        // The last zero to seven pixels of a row.
        for (; k < n; ++k) d[k] = AddBytesSaturating(d[k], static_cast<uint32_t>(texels[columns[k]]));
    }
}

#endif  // RU99_X86

}  // namespace

const PathTable<ScaledSpriteAddFn> ScaledSpriteAddPaths =
    RU99_PATH_TABLE(ScaledSpriteAddScalar, ScaledSpriteAddSse2, ScaledSpriteAddAvx2);

void SetScaledSpriteClip(int32_t width, int32_t height) {
    ScaledSpriteClip.width = std::clamp(width, 0, Stride);
    ScaledSpriteClip.height = std::clamp(height, 0, MaxClipHeight);
}

void ScaledSpriteAdd(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source,
                     uint32_t* destination) {
    // Chosen on the first call only and kept for the rest of the run.
    static const ScaledSpriteAddFn fn = FastestPath(ScaledSpriteAddPaths);
    fn(x, y, width, height, source, destination);
}

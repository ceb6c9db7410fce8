// PresentFrame: the retrace wait, the conversion of the work picture into the screen's format,
// then the scan-out to the window and frame files and the frame-presented hook.
#include "video/present.h"

#include <algorithm>
#include <cstring>

#include "video/output.h"
#include "video/vga.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace video {
namespace {

constexpr int kWidth = 320;           // the fake modes' fixed geometry
constexpr int kPlaneRowBytes = 80;    // unchained: 320 pixels over four planes

void Store32(uint8_t* dst, uint32_t v) { std::memcpy(dst, &v, 4); }

// Selects the plane the next window writes go to (sequencer map mask).
void SelectPlane(int plane) {
    Vga().Out8(0x3C4, 2);
    Vga().Out8(0x3C5, static_cast<uint8_t>(1 << plane));
}

}  // namespace

void ConvertTo24Scalar(const uint32_t* src, uint8_t* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, dst += 3) {
        uint32_t p = src[i];
        dst[0] = static_cast<uint8_t>(p);        // B
        dst[1] = static_cast<uint8_t>(p >> 8);   // G
        dst[2] = static_cast<uint8_t>(p >> 16);  // R
    }
}

#if defined(__SSE2__)
bool HaveSse2Packer() { return true; }

void ConvertTo24Sse2(const uint32_t* src, uint8_t* dst, size_t pixels) {
    const __m128i low = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);    // first pixel of a lane
    const __m128i high = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);   // second pixel of a lane
    const __m128i lane0 = _mm_set_epi32(0, 0, -1, -1);
    const __m128i lane1 = _mm_set_epi32(-1, -1, 0, 0);
    // Two pixels p0 | p1 << 32 per 64-bit lane -> 6 bytes (p0 & FFFFFFh) | (p1 & FFFFFFh) << 24;
    // the two lanes' 6 bytes joined -> 12 bytes; two registers -> 24 bytes per 8 pixels.
    auto pack4 = [&](__m128i x) {
        __m128i six = _mm_or_si128(_mm_and_si128(x, low), _mm_srli_epi64(_mm_and_si128(x, high), 8));
        return _mm_or_si128(_mm_and_si128(six, lane0), _mm_srli_si128(_mm_and_si128(six, lane1), 2));
    };
    size_t steps = pixels / 8;
    for (size_t s = 0; s < steps; ++s, src += 8, dst += 24) {
        __m128i a = pack4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
        __m128i b = pack4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm_srli_si128(b, 4));
    }
    ConvertTo24Scalar(src, dst, pixels % 8);
}
#else
bool HaveSse2Packer() { return false; }

void ConvertTo24Sse2(const uint32_t* src, uint8_t* dst, size_t pixels) {
    ConvertTo24Scalar(src, dst, pixels);
}
#endif

// Two pixels per 32-bit store, little-endian.
void ConvertTo16(const uint32_t* src, uint8_t* dst, size_t pixels) {
    for (size_t i = 0; i + 1 < pixels; i += 2, dst += 4)
        Store32(dst, Pixel565(src[i]) | uint32_t(Pixel565(src[i + 1])) << 16);
}

// Four pixels per 32-bit store.
void ConvertToCube(const uint32_t* src, uint8_t* dst, size_t pixels) {
    for (size_t i = 0; i + 3 < pixels; i += 4, dst += 4)
        Store32(dst, PixelCube(src[i]) | PixelCube(src[i + 1]) << 8 | PixelCube(src[i + 2]) << 16 |
                         uint32_t(PixelCube(src[i + 3])) << 24);
}

void ConvertToScale(const uint32_t* src, uint8_t* dst, size_t pixels) {
    for (size_t i = 0; i + 3 < pixels; i += 4, dst += 4)
        Store32(dst, PixelScale(src[i]) | PixelScale(src[i + 1]) << 8 | PixelScale(src[i + 2]) << 16 |
                         uint32_t(PixelScale(src[i + 3])) << 24);
}

// The 16-bit stores of one plane of one screen row: pixels x and x + 4 (plane bytes x/4 and
// x/4 + 1) per store, 40 stores, each byte made by `index` from a picture pixel.
template <uint8_t (*index)(uint32_t)>
void StorePlaneRow(const uint32_t* row, int plane, uint32_t address) {
    uint16_t stores[kPlaneRowBytes / 2];
    for (int s = 0, x = plane; s < kPlaneRowBytes / 2; ++s, x += 8)
        stores[s] = static_cast<uint16_t>(index(row[x]) | index(row[x + 4]) << 8);
    Vga().WriteWindow16s(address, stores, kPlaneRowBytes / 2);
}

// Screen rows 3y, 3y + 1, 3y + 2: blue, green and red ramps of picture row y.
void PresentFakeMode1(const uint32_t* work) {
    for (int p = 0; p < 4; ++p) {
        SelectPlane(p);
        for (int y = 0; y < 200; ++y) {
            const uint32_t* row = work + y * kWidth;
            uint32_t base = 3 * y * kPlaneRowBytes;
            StorePlaneRow<FakeBlue>(row, p, base);
            StorePlaneRow<FakeGreen>(row, p, base + kPlaneRowBytes);
            StorePlaneRow<FakeRed>(row, p, base + 2 * kPlaneRowBytes);
        }
    }
}

// Screen rows 2y, 2y + 1: blue ramp, then the red-green grid index of picture row y.
void PresentFakeMode2(const uint32_t* work) {
    for (int p = 0; p < 4; ++p) {
        SelectPlane(p);
        for (int y = 0; y < 200; ++y) {
            const uint32_t* row = work + y * kWidth;
            uint32_t base = 2 * y * kPlaneRowBytes;
            StorePlaneRow<FakeBlue>(row, p, base);
            StorePlaneRow<FakeRedGreen>(row, p, base + kPlaneRowBytes);
        }
    }
}

// Intended: only 99 row pairs; picture rows 0, 2 .. 196 show, screen rows 198 and 199 stay.
void PresentFakeMode3(const uint32_t* work, uint8_t* screen) {
    for (int k = 0; k < 99; ++k) {
        const uint32_t* row = work + 2 * k * kWidth;
        uint8_t* blue = screen + 2 * k * kWidth;
        uint8_t* redGreen = blue + kWidth;
        for (int x = 0; x < kWidth; ++x) {
            blue[x] = FakeBlue(row[x]);
            redGreen[x] = FakeRedGreen(row[x]);
        }
    }
}

void ConvertFrame(const DisplayInfo& info, int wait) {
    if (wait == 2) {  // the next start of the vertical retrace (input status bit 3)
        while (Vga().In8(0x3DA) & 0x08) {}
        while (!(Vga().In8(0x3DA) & 0x08)) {}
    }
    if (!info.screen || !info.work) return;
    if (info.screenDepth == info.workDepth) {
        std::memcpy(info.screen, info.work, info.screenBytes / 4 * 4);
        return;
    }
    if (info.workDepth != 32) return;

    const uint32_t* src = info.work;
    uint8_t* dst = info.screen;
    const size_t workPixels = info.workBytes / 4;
    const bool fakeMarker = info.screenDepth >= 1001 && info.screenDepth <= 1003;
    // Pixel counts never exceed the work picture or the screen frame.
    switch (info.screenDepth) {
        case 24: {
            size_t n = std::min<size_t>(workPixels, info.screenBytes / 3);
            if (HasMMX) ConvertTo24Sse2(src, dst, n);
            else ConvertTo24Scalar(src, dst, n);
            return;
        }
        case 16: ConvertTo16(src, dst, std::min<size_t>(workPixels, info.screenBytes / 4 * 2)); return;
        default: break;
    }
    const size_t bytePixels = std::min<size_t>(workPixels, info.screenBytes / 4 * 4);
    if (info.kind == 0 && info.screenDepth == 8) {
        ConvertToCube(src, dst, bytePixels);
    } else if (info.kind >= 1 && info.kind <= 9 && (info.screenDepth == 8 || fakeMarker)) {
        ConvertToScale(src, dst, bytePixels);
    } else if (workPixels >= 64000 && info.width == 320 && info.height == 200) {
        if (info.kind == 10 && info.screenDepth == 1001) PresentFakeMode1(src);
        if (info.kind == 11 && info.screenDepth == 1002) PresentFakeMode2(src);
        if (info.kind == 12 && info.screenDepth == 1003 && info.screenBytes >= 64000)
            PresentFakeMode3(src, dst);
    }
}

}  // namespace video

void PresentFrame(const DisplayInfo& info, int wait) {
    video::ConvertFrame(info, wait);
    video::FinishPresent();
}

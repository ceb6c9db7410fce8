// Inside the rasterizer: the mode table as traits, one span's start values and steps, the
// per-byte pixel arithmetic, and the scalar reference kernel that every faster kernel matches.
// Everything with code is in an unnamed namespace, so a file compiled for AVX2 shares nothing
// with the others at link time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "render/raster.h"

namespace raster {

enum class DepthTest { None, Strict, Biased };  // Biased: stored < z - 1000000 (unsigned wrap)
enum class Coords { None, Wrap, Clamp };
enum class Shade { None, Colour, Factor };  // Factor: mode 20's blend factor from the red array
enum class PixelOp { Flat, Colour, Texel, Lit, AddSat, SignedAdd, AddUnbiased, Crossfade };

template <DepthTest T, bool W, Coords C, Shade S, PixelOp P>
struct ModeOf {
    static constexpr DepthTest test = T;
    static constexpr bool writeDepth = W;
    static constexpr Coords coords = C;
    static constexpr Shade shade = S;
    static constexpr PixelOp op = P;
    static constexpr bool usesDepth = T != DepthTest::None || W;
};

// The mode table: test, depth write, texture coordinates, interpolated colour, pixel written.
template <int M> struct Mode;
template <> struct Mode<0> : ModeOf<DepthTest::Strict, true, Coords::None, Shade::None, PixelOp::Flat> {};
template <> struct Mode<1> : ModeOf<DepthTest::Strict, true, Coords::None, Shade::Colour, PixelOp::Colour> {};
template <> struct Mode<2> : ModeOf<DepthTest::Strict, true, Coords::Wrap, Shade::None, PixelOp::Texel> {};
template <> struct Mode<3> : ModeOf<DepthTest::Strict, true, Coords::Wrap, Shade::Colour, PixelOp::Lit> {};
template <> struct Mode<4> : ModeOf<DepthTest::Strict, true, Coords::Wrap, Shade::None, PixelOp::AddSat> {};
template <> struct Mode<5> : ModeOf<DepthTest::None, true, Coords::None, Shade::None, PixelOp::Flat> {};
template <> struct Mode<6> : ModeOf<DepthTest::None, true, Coords::None, Shade::Colour, PixelOp::Colour> {};
template <> struct Mode<7> : ModeOf<DepthTest::None, true, Coords::Clamp, Shade::None, PixelOp::Texel> {};
template <> struct Mode<8> : ModeOf<DepthTest::None, true, Coords::Clamp, Shade::Colour, PixelOp::Lit> {};
template <> struct Mode<19> : ModeOf<DepthTest::None, false, Coords::Wrap, Shade::None, PixelOp::AddSat> {};
template <> struct Mode<20> : ModeOf<DepthTest::Strict, true, Coords::Wrap, Shade::Factor, PixelOp::Crossfade> {};
template <> struct Mode<21> : ModeOf<DepthTest::Strict, true, Coords::Wrap, Shade::None, PixelOp::SignedAdd> {};
template <> struct Mode<44> : ModeOf<DepthTest::Biased, true, Coords::Wrap, Shade::None, PixelOp::AddUnbiased> {};

inline constexpr int kModeTableSize = 45;  // modes 0 ... 44
inline constexpr int kModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 19, 20, 21, 44};
inline constexpr uint32_t kDepthBias = 1000000;

// One span, clipped to the picture: pixel k (0 <= k < count) has every attribute at its start
// value advanced k times by its step.
struct Span {
    uint32_t* pixel = nullptr;  // the span's first pixel
    uint32_t* depth = nullptr;  // its depth-buffer entry
    int32_t count = 0;          // >= 1
    uint32_t z = 0;             // depth, 32-bit steps that wrap
    int32_t zStep = 0;
    // Wrap: 8.8 in the low 16 bits, 16-bit steps that wrap. Clamp: 9.7 values -32768 ... 32767,
    // steps added with signed saturation.
    int32_t u = 0, v = 0, uStep = 0, vStep = 0;
    // 9.7 words for the bytes blue, green, red and the fourth (always 0), word w in bits
    // 16w ... 16w + 15, with 16-bit steps that wrap. Factor: all four words carry the blend
    // factor. Packed so that the span's set-up writes and the kernel reads them whole.
    uint64_t c = 0, cStep = 0;
    uint32_t flat = 0;
    const uint32_t* texture = nullptr;
    const uint32_t* texture2 = nullptr;
};

// One side of the polygon on one row: x (16.16), depth, u and v (16.16), and the colour or
// blend factor as 9.7 words.
struct EdgeRow {
    uint32_t x;
    uint32_t z;
    int32_t u, v;
    int16_t c[4];
};
static_assert(sizeof(EdgeRow) == 24 && offsetof(EdgeRow, c) == 16, "x, z, u, v, then the words: filled 16 + 8 bytes a row");

// The program-wide working tables: filled by the edge walk, read by the row loops; every
// call overwrites them.
struct EdgeTables {
    EdgeRow up[kRasterRows];
    EdgeRow down[kRasterRows];
};
extern EdgeTables Edges;

// Walks the edges of the job into the tables and draws rows first ... end - 1 (end <= the job's
// height); the job has passed every check of RasterizePolygon.
using RowsKernel = void (*)(const PolygonJob& job, uint32_t first, uint32_t end);
struct SpanKernels {
    RowsKernel byMode[kModeTableSize] = {};
};

const SpanKernels& ScalarKernels();
const SpanKernels* Sse2Kernels();  // null where not compiled
const SpanKernels* Avx2Kernels();  // null where not compiled

namespace {

// ---- per-byte arithmetic on whole pixels (four bytes at once in the SIMD kernels) ----

inline uint32_t ForEachByte(uint32_t a, uint32_t b, int (*f)(int, int)) {
    uint32_t r = 0;
    for (int i = 0; i < 32; i += 8) r |= uint32_t(f((a >> i) & 0xFF, (b >> i) & 0xFF) & 0xFF) << i;
    return r;
}
inline int32_t Sat16(int32_t x) { return x < -32768 ? -32768 : x > 32767 ? 32767 : x; }
inline int SatU8(int x) { return x < 0 ? 0 : x > 255 ? 255 : x; }
inline int SatS8(int x) { return x < -128 ? -128 : x > 127 ? 127 : x; }
inline int AsS8(int byte) { return byte >= 128 ? byte - 256 : byte; }

// p + t per byte, unsigned saturation.
inline uint32_t AddSatBytes(uint32_t p, uint32_t t) {
    return ForEachByte(p, t, [](int a, int b) { return SatU8(a + b); });
}
// clamp(p + t - 128) per byte, t biased (read as the signed byte t - 128).
inline uint32_t SignedAddBytes(uint32_t p, uint32_t t) {
    return ForEachByte(p, t, [](int a, int b) { return SatS8(AsS8(a ^ 0x80) + AsS8(b)) ^ 0x80; });
}
// clamp(t + c - 128) per byte: biased t as signed, plus c - 128 as signed, signed saturation,
// 128 added back.
inline uint32_t LitBytes(uint32_t t, uint32_t c) {
    return ForEachByte(t, c, [](int a, int b) { return SatS8(AsS8(a) + AsS8(b ^ 0x80)) ^ 0x80; });
}
// Each 9.7 word shifted right by 7 (arithmetic), saturated to 0 ... 255.
inline uint32_t ColourBytes(const int16_t c[4]) {
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) r |= uint32_t(SatU8(c[i] >> 7)) << (8 * i);
    return r;
}
// (t1 * a + t2 * (a ^ 255)) >> 8 per byte, in 16-bit words that wrap, a = word >> 7 unsigned.
inline uint32_t CrossfadeBytes(uint32_t t1, uint32_t t2, int16_t word) {
    const uint16_t a = uint16_t(uint16_t(word) >> 7);
    const uint16_t b = uint16_t(a ^ 255);
    uint32_t r = 0;
    for (int i = 0; i < 32; i += 8) {
        uint16_t sum = uint16_t(uint16_t(((t1 >> i) & 0xFF) * a) + uint16_t(((t2 >> i) & 0xFF) * b));
        r |= uint32_t(sum >> 8) << i;
    }
    return r;
}

// ---- texel addressing ----

// Wrap: integer parts of the 8.8 words, u + 256 * v.
inline uint32_t WrapIndex(int32_t u, int32_t v) { return ((uint32_t(u) >> 8) & 0xFF) | (uint32_t(v) & 0xFF00); }
// Clamp: the 9.7 word shifted right by 7 as unsigned, saturated to 255 (negative words give 255).
inline uint32_t ClampCoord(int32_t w) {
    uint32_t c = uint32_t(uint16_t(w)) >> 7;
    return c > 255 ? 255 : c;
}
inline uint32_t ClampIndex(int32_t u, int32_t v) { return ClampCoord(u) | ClampCoord(v) << 8; }

// A 9.7 clamp coordinate after k saturating steps. The steps all have one sign, so k steps
// saturate exactly like one step of k times the size.
inline int32_t ClampAdvance(int32_t start, int32_t step, int32_t k) {
    int64_t value = int64_t(start) + int64_t(k) * step;
    return value > 32767 ? 32767 : value < -32768 ? -32768 : int32_t(value);
}

inline bool DepthPasses(DepthTest test, uint32_t stored, uint32_t z) {
    if (test == DepthTest::Strict) return stored < z;
    if (test == DepthTest::Biased) return stored < z - kDepthBias;
    return true;
}

// The pixel mode M writes over p with texel index i (t2 from the second texture in mode 20).
template <class M>
inline uint32_t ShadePixel(const Span& s, uint32_t p, uint32_t index, const int16_t c[4]) {
    const uint32_t t = M::coords == Coords::None ? 0 : s.texture[index];
    switch (M::op) {
        case PixelOp::Flat: return s.flat;
        case PixelOp::Colour: return ColourBytes(c);
        case PixelOp::Texel: return t;
        case PixelOp::Lit: return LitBytes(t, ColourBytes(c));
        case PixelOp::AddSat: return AddSatBytes(p, t);
        case PixelOp::SignedAdd: return SignedAddBytes(p, t);
        case PixelOp::AddUnbiased: return AddSatBytes(p, t ^ 0x80808080u);
        case PixelOp::Crossfade: return CrossfadeBytes(t, s.texture2[index], c[0]);
    }
    return p;
}

// The reference: pixels first ... count - 1 of the span, left to right; every attribute starts
// at its value for pixel `first` and is advanced after every pixel, drawn or not.
template <class M>
void ScalarSpanFrom(const Span& s, int32_t first) {
    uint32_t z = s.z + uint32_t(first) * uint32_t(s.zStep);
    int32_t u = s.u, v = s.v;
    if (M::coords == Coords::Wrap) {
        u = int32_t(uint32_t(s.u) + uint32_t(first) * uint32_t(s.uStep));
        v = int32_t(uint32_t(s.v) + uint32_t(first) * uint32_t(s.vStep));
    } else if (M::coords == Coords::Clamp) {
        u = ClampAdvance(s.u, s.uStep, first);
        v = ClampAdvance(s.v, s.vStep, first);
    }
    int16_t c[4], cStep[4];
    for (int i = 0; i < 4; ++i) {
        cStep[i] = int16_t(s.cStep >> (16 * i));
        c[i] = int16_t(uint32_t(uint16_t(s.c >> (16 * i))) + uint32_t(first) * uint16_t(cStep[i]));
    }

    for (int32_t k = first; k < s.count; ++k) {
        if (!M::usesDepth || DepthPasses(M::test, s.depth[k], z)) {
            uint32_t index = M::coords == Coords::Wrap    ? WrapIndex(u, v)
                             : M::coords == Coords::Clamp ? ClampIndex(u, v)
                                                          : 0;
            s.pixel[k] = ShadePixel<M>(s, s.pixel[k], index, c);
            if (M::writeDepth) s.depth[k] = z;
        }
        z += uint32_t(s.zStep);
        if (M::coords == Coords::Wrap) {
            u = int32_t(uint32_t(u) + uint32_t(s.uStep));
            v = int32_t(uint32_t(v) + uint32_t(s.vStep));
        } else if (M::coords == Coords::Clamp) {
            u = Sat16(u + s.uStep);
            v = Sat16(v + s.vStep);
        }
        for (int i = 0; i < 4; ++i) c[i] = int16_t(uint16_t(c[i]) + uint16_t(cStep[i]));
    }
}

template <class M>
void ScalarSpan(const Span& s) {
    ScalarSpanFrom<M>(s, 0);
}

// A kernel table with one template instantiation per mode of the table.
template <template <class> class Kernel>
constexpr SpanKernels MakeKernels() {
    SpanKernels k;
    k.byMode[0] = Kernel<Mode<0>>::Run;
    k.byMode[1] = Kernel<Mode<1>>::Run;
    k.byMode[2] = Kernel<Mode<2>>::Run;
    k.byMode[3] = Kernel<Mode<3>>::Run;
    k.byMode[4] = Kernel<Mode<4>>::Run;
    k.byMode[5] = Kernel<Mode<5>>::Run;
    k.byMode[6] = Kernel<Mode<6>>::Run;
    k.byMode[7] = Kernel<Mode<7>>::Run;
    k.byMode[8] = Kernel<Mode<8>>::Run;
    k.byMode[19] = Kernel<Mode<19>>::Run;
    k.byMode[20] = Kernel<Mode<20>>::Run;
    k.byMode[21] = Kernel<Mode<21>>::Run;
    k.byMode[44] = Kernel<Mode<44>>::Run;
    return k;
}

}  // namespace
}  // namespace raster

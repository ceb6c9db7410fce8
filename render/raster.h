// The polygon rasterizer: a projected convex polygon in a PolygonJob filled into a 32-bit picture
// in one of thirteen pixel modes, with or without a depth test; scalar and SIMD span kernels.
#pragma once

#include <cstdint>

// Pixel operations, selected by PolygonJob::mode. t = texel, p = pixel already in the target,
// c = interpolated colour; "biased" texels hold every byte plus 0x80 (as the driver loads them).
enum RasterMode : int32_t {
    RASTER_FLAT = 0,              // depth test; flat colour
    RASTER_COLOUR = 1,            // depth test; c, clamped to 0 ... 255
    RASTER_TEXTURE = 2,           // depth test; t, coordinates wrap
    RASTER_LIT_TEXTURE = 3,       // depth test; clamp(t + c - 128), t biased
    RASTER_ADD_TEXTURE = 4,       // depth test; p + t, saturating
    RASTER_FLAT_NOTEST = 5,       // flat colour, depth written
    RASTER_COLOUR_NOTEST = 6,     // c, depth written
    RASTER_CLAMPED_TEXTURE = 7,   // t, coordinates clamped to 0 ... 255, depth written
    RASTER_CLAMPED_LIT = 8,       // clamp(t + c - 128), clamped coordinates, depth written
    RASTER_ADD_NODEPTH = 19,      // p + t, saturating; depth neither read nor written
    RASTER_CROSSFADE = 20,        // depth test; (t1 * a + t2 * (a ^ 255)) >> 8, a from red
    RASTER_SIGNED_ADD = 21,       // depth test; clamp(p + t - 128), t biased
    RASTER_TRANSPARENT = 44,      // biased depth test; p + (t unbiased), saturating
};

inline constexpr int kJobSlots = 32;       // per-vertex array length
inline constexpr int kMaxJobVertices = 31; // one slot stays free for the closing copy of vertex 0
inline constexpr int kRasterRows = 1200;   // rows of the edge tables: rows 0 ... 1199 can be drawn

// One polygon for RasterizePolygon, filled by the caller.
struct PolygonJob {
    int32_t mode = 0;                // a RasterMode
    int32_t count = 0;               // vertices, 3 ... kMaxJobVertices
    uint32_t x[kJobSlots] = {};      // 16.16 screen position, read as unsigned
    uint32_t y[kJobSlots] = {};
    uint32_t depth[kJobSlots] = {};  // larger = nearer
    int32_t u[kJobSlots] = {};       // 16.16 texels: 65536 = one texel, 16777216 = 256 texels
    int32_t v[kJobSlots] = {};
    int32_t red[kJobSlots] = {};     // 16.16, 0 ... 255 (mode 20: the blend factor)
    int32_t green[kJobSlots] = {};
    int32_t blue[kJobSlots] = {};
    int32_t width = 0;               // of the target and depth buffer; the row pitch in pixels
    int32_t height = 0;
    uint32_t* target = nullptr;      // width x height pixels 0x00RRGGBB, rows top to bottom
    const uint32_t* texture = nullptr;   // 256 x 256 texels, index v * 256 + u
    uint32_t* depthBuffer = nullptr;     // width x height
    uint32_t flatColour = 0;             // modes 0 and 5
    const uint32_t* texture2 = nullptr;  // mode 20
};

// Fills the polygon with the fastest span kernels the processor has. The polygon must be convex
// on screen, either winding. Draws nothing for an unknown mode, fewer than 1 or more than
// kMaxJobVertices vertices, or rows beyond the edge tables; pixels outside the target picture
// are never written (callers clip, so this only guards against stray coordinates).
void RasterizePolygon(const PolygonJob& job);

// The span kernels behind RasterizePolygon. All give the same pixels and depths.
enum class RasterPath { Scalar, Sse2, Avx2 };
bool RasterPathAvailable(RasterPath path);
RasterPath FastestRasterPath();
// RasterizePolygon through the given kernels (the scalar ones when the path is not available).
void RasterizePolygonWith(RasterPath path, const PolygonJob& job);
// Which kernels RasterizePolygon uses from now on (tests and benchmarks); false when the
// processor or the build lacks them.
bool SelectRasterPath(RasterPath path);
RasterPath SelectedRasterPath();
const char* RasterPathName(RasterPath path);

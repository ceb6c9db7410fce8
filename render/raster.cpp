// The polygon rasterizer: the checks, the mode table, the choice of kernels, and the scalar
// reference kernels.
#include "render/raster.h"

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/fixedpoint.h"
#include "render/rasterspan.h"

namespace raster {

// Program-wide edge tables: each polygon's edge walk overwrites them and the row kernels read
// them, so only one polygon can be drawn at a time.
EdgeTables Edges;

namespace {

#include "render/rasteredges.inc"

// False when the picture has no area or a buffer this mode reads is missing; the polygon is then
// skipped, not drawn partly.
template <class M>
bool FieldsPresent(const PolygonJob& job) {
    if (!job.target || job.width <= 0 || job.height <= 0) return false;
    if (M::usesDepth && !job.depthBuffer) return false;
    if (M::coords != Coords::None && !job.texture) return false;
    if (M::op == PixelOp::Crossfade && !job.texture2) return false;
    return true;
}

// Finds the polygon's vertical extent and draws rows first ... end - 1 through the mode's rows
// kernel, after the table and buffer checks.
template <class M>
void Rasterize(const PolygonJob& job, RowsKernel kernel) {
    const int n = job.count;
    uint32_t minY = job.y[0], maxY = job.y[0];
    for (int i = 1; i < n; ++i) {
        if (job.y[i] < minY) minY = job.y[i];
        if (job.y[i] > maxY) maxY = job.y[i];
    }
    const uint32_t first = Ceil16(minY), end = Ceil16(maxY);
    // Equal bounds mean no row to draw.
    if (first == end) return;
    // The tables have kRasterRows rows; a taller or lower polygon is refused, never overrun.
    if (end > uint32_t(kRasterRows) || maxY > 0xFFFF0000u) return;
    if (!FieldsPresent<M>(job)) return;
    // The row range is cut to the picture's height; if first already lies at or below it, the
    // kernel gets an empty range.
    kernel(job, first, end < uint32_t(job.height) ? end : uint32_t(job.height));
}

using RasterFn = void (*)(const PolygonJob&, RowsKernel);

struct ModeEntry {
    RasterFn rasterize = nullptr;
};

// Binds Rasterize to the traits of mode M, so each mode's checks and kernel type are fixed at
// compile time.
template <int M>
constexpr ModeEntry Entry() {
    return {&Rasterize<Mode<M>>};
}

// Indexed by the mode; an empty entry draws nothing.
constexpr auto kModeTable = [] {
    struct {
        ModeEntry byMode[kModeTableSize];
    } t{};
    t.byMode[0] = Entry<0>();
    t.byMode[1] = Entry<1>();
    t.byMode[2] = Entry<2>();
    t.byMode[3] = Entry<3>();
    t.byMode[4] = Entry<4>();
    t.byMode[5] = Entry<5>();
    t.byMode[6] = Entry<6>();
    t.byMode[7] = Entry<7>();
    t.byMode[8] = Entry<8>();
    t.byMode[19] = Entry<19>();
    t.byMode[20] = Entry<20>();
    t.byMode[21] = Entry<21>();
    t.byMode[44] = Entry<44>();
    return t;
}();

// The reference kernels: the plain set-up and one pixel at a time.
template <class M>
struct ScalarKernel {
    static void Run(const PolygonJob& job, uint32_t first, uint32_t end) {
        DrawPolygon<M, PlainSetup, ScalarSpan<M>>(job, first, end);
    }
};
constexpr SpanKernels kScalarKernels = MakeKernels<ScalarKernel>();

// Asked on every KernelsFor(Avx2) call; __builtin_cpu_init must run before __builtin_cpu_supports.
bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// Null when the path cannot run: AVX2 needs both the build (Avx2Kernels non-null) and the
// processor.
const SpanKernels* KernelsFor(RasterPath path) {
    switch (path) {
        case RasterPath::Scalar: return &kScalarKernels;
        case RasterPath::Sse2: return Sse2Kernels();
        case RasterPath::Avx2: return CpuHasAvx2() ? Avx2Kernels() : nullptr;
    }
    return nullptr;
}

// Range checks come before the table is indexed, so a bad mode or vertex count draws nothing.
void Draw(const SpanKernels& kernels, const PolygonJob& job) {
    if (job.mode < 0 || job.mode >= kModeTableSize) return;
    const ModeEntry& entry = kModeTable.byMode[job.mode];
    if (!entry.rasterize || job.count < 1 || job.count > kMaxJobVertices) return;
    entry.rasterize(job, kernels.byMode[job.mode]);
}

}  // namespace

const SpanKernels& ScalarKernels() { return kScalarKernels; }

}  // namespace raster

namespace {

// Chosen on the first use (or by SelectRasterPath).
RasterPath Selected = RasterPath::Scalar;
// Null until a path is chosen; the first RasterizePolygon or SelectedRasterPath picks the fastest
// unless SelectRasterPath ran before.
const raster::SpanKernels* SelectedKernels = nullptr;

void SelectFastest() {
    Selected = FastestRasterPath();
    SelectedKernels = raster::KernelsFor(Selected);
}

}  // namespace

bool RasterPathAvailable(RasterPath path) { return raster::KernelsFor(path) != nullptr; }

// Preference order AVX2, then SSE2; scalar is always there.
RasterPath FastestRasterPath() {
    if (RasterPathAvailable(RasterPath::Avx2)) return RasterPath::Avx2;
    if (RasterPathAvailable(RasterPath::Sse2)) return RasterPath::Sse2;
    return RasterPath::Scalar;
}

// A failed request leaves the current choice unchanged.
bool SelectRasterPath(RasterPath path) {
    const raster::SpanKernels* kernels = raster::KernelsFor(path);
    if (!kernels) return false;
    Selected = path;
    SelectedKernels = kernels;
    return true;
}

RasterPath SelectedRasterPath() {
    if (!SelectedKernels) SelectFastest();
    return Selected;
}

const char* RasterPathName(RasterPath path) {
    switch (path) {
        case RasterPath::Scalar: return "scalar";
        case RasterPath::Sse2: return "sse2";
        case RasterPath::Avx2: return "avx2";
    }
    return "?";
}

void RasterizePolygon(const PolygonJob& job) {
    if (!SelectedKernels) SelectFastest();
    raster::Draw(*SelectedKernels, job);
}

// Leaves the selected path untouched; an unavailable path falls back to the scalar kernels.
void RasterizePolygonWith(RasterPath path, const PolygonJob& job) {
    const raster::SpanKernels* kernels = raster::KernelsFor(path);
    raster::Draw(kernels ? *kernels : raster::ScalarKernels(), job);
}

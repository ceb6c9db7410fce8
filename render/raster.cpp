// The polygon rasterizer's set-up: rows, edge walking into the up and down edge tables, spans
// with both ends included, and the choice of span kernels.
#include "render/raster.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/fixedpoint.h"
#include "render/rasterspan.h"

namespace raster {

EdgeTables Edges;

namespace {

// The edge set-up's floating point: double precision, as the x87 computes with its precision
// control at 53 bits. (Extended precision gives the same integers but in rare near-ties, and
// costs an x87 round trip per value on this inner path.)
using SetupFloat = double;

// Slope s = (q1 - q0) / dy to the nearest integer, start q0 + nearest(s * prestep); the
// unrounded s is used for the prestep, as it stays on the x87 stack.
inline void Slope(uint32_t q0, uint32_t q1, SetupFloat dy, SetupFloat prestep, int32_t& start, int32_t& slope) {
    const SetupFloat s = SetupFloat(int32_t(q1 - q0)) / dy;
    start = int32_t(q0 + uint32_t(NearestToInt32(s * prestep)));
    slope = NearestToInt32(s);
}

// Fills rows row, row + dir, ... (count of them) of one side: x, depth, u and v as
// start + k × slope (32-bit, wrapping); colour or blend factor as 9.7 words, the 16.16 start and
// slope shifted right by 9 with signed saturation and the rows stepped with signed saturation.
template <class M>
void FillEdge(const PolygonJob& job, int i, int j, EdgeRow* rows, int row, int dir, int count,
              SetupFloat dy, SetupFloat prestep) {
    int32_t start[4] = {}, slope[4] = {};  // x, depth, u, v
    Slope(job.x[i], job.x[j], dy, prestep, start[0], slope[0]);
    if (M::usesDepth) Slope(job.depth[i], job.depth[j], dy, prestep, start[1], slope[1]);
    if (M::coords != Coords::None) {
        Slope(uint32_t(job.u[i]), uint32_t(job.u[j]), dy, prestep, start[2], slope[2]);
        Slope(uint32_t(job.v[i]), uint32_t(job.v[j]), dy, prestep, start[3], slope[3]);
    }
    int16_t word[4] = {}, wordStep[4] = {};  // blue, green, red, fourth (the factor in all four)
    if (M::shade != Shade::None) {
        const int32_t* channels[3] = {job.blue, job.green, job.red};
        constexpr int words = M::shade == Shade::Colour ? 3 : 1;
        for (int w = 0; w < words; ++w) {
            const int32_t* q = M::shade == Shade::Colour ? channels[w] : job.red;
            int32_t c, d;
            Slope(uint32_t(q[i]), uint32_t(q[j]), dy, prestep, c, d);
            word[w] = int16_t(Saturate16(c >> 9)), wordStep[w] = int16_t(Saturate16(d >> 9));
        }
        if (M::shade == Shade::Factor)
            for (int w = 1; w < 4; ++w) word[w] = word[0], wordStep[w] = wordStep[0];
    }
#if defined(__SSE2__)
    __m128i values = _mm_setr_epi32(start[0], start[1], start[2], start[3]);
    const __m128i steps = _mm_setr_epi32(slope[0], slope[1], slope[2], slope[3]);
    __m128i c = _mm_setr_epi16(word[0], word[1], word[2], word[3], 0, 0, 0, 0);
    const __m128i cStep = _mm_setr_epi16(wordStep[0], wordStep[1], wordStep[2], wordStep[3], 0, 0, 0, 0);
    for (int k = 0, r = row; k < count; ++k, r += dir) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&rows[r].x), values);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows[r].c), c);
        values = _mm_add_epi32(values, steps);
        c = _mm_adds_epi16(c, cStep);
    }
#else
    for (int k = 0, r = row; k < count; ++k, r += dir) {
        EdgeRow& e = rows[r];
        e.x = uint32_t(start[0]) + uint32_t(k) * uint32_t(slope[0]);
        e.z = uint32_t(start[1]) + uint32_t(k) * uint32_t(slope[1]);
        e.u = int32_t(uint32_t(start[2]) + uint32_t(k) * uint32_t(slope[2]));
        e.v = int32_t(uint32_t(start[3]) + uint32_t(k) * uint32_t(slope[3]));
        for (int w = 0; w < 4; ++w) e.c[w] = int16_t(Saturate16(word[w] + k * wordStep[w]));
    }
#endif
}

// The edge from vertex i to j: down edges fill the down table from row ceil(y_i), up edges the
// up table from row ceil(y_i) - 1 upwards; an edge within one row band is skipped.
template <class M>
void WalkEdge(const PolygonJob& job, int i, int j) {
    const uint32_t yi = job.y[i], yj = job.y[j];
    const int r0 = int(Ceil16(yi)), r1 = int(Ceil16(yj));
    const SetupFloat fraction = SetupFloat(uint32_t(r0) * 65536u - yi) / 65536;  // 0 <= f < 1
    if (r0 < r1) {
        SetupFloat dy = SetupFloat(int32_t(yj - yi)) / 65536;
        FillEdge<M>(job, i, j, Edges.down, r0, +1, r1 - r0, dy, fraction);
    } else if (r0 > r1) {
        SetupFloat dy = SetupFloat(int32_t(yi - yj)) / 65536;
        FillEdge<M>(job, i, j, Edges.up, r0 - 1, -1, r0 - r1, dy, 1 - fraction);
    }
}

template <class M>
bool FieldsPresent(const PolygonJob& job) {
    if (!job.target || job.width <= 0 || job.height <= 0) return false;
    if (M::usesDepth && !job.depthBuffer) return false;
    if (M::coords != Coords::None && !job.texture) return false;
    if (M::op == PixelOp::Crossfade && !job.texture2) return false;
    return true;
}

template <class M>
void Rasterize(const PolygonJob& job, RowsKernel kernel) {
    const int n = job.count;
    uint32_t minY = job.y[0], maxY = job.y[0];
    for (int i = 1; i < n; ++i) {
        if (job.y[i] < minY) minY = job.y[i];
        if (job.y[i] > maxY) maxY = job.y[i];
    }
    const uint32_t first = Ceil16(minY), end = Ceil16(maxY);
    if (first == end) return;
    // The tables have kRasterRows rows; a taller or lower polygon is refused, never overrun.
    if (end > uint32_t(kRasterRows) || maxY > 0xFFFF0000u) return;
    if (!FieldsPresent<M>(job)) return;

    for (int i = 0; i < n; ++i) WalkEdge<M>(job, i, i + 1 < n ? i + 1 : 0);

    kernel(job, first, end < uint32_t(job.height) ? end : uint32_t(job.height));
}

using RasterFn = void (*)(const PolygonJob&, RowsKernel);

struct ModeEntry {
    RasterFn rasterize = nullptr;
};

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

template <class M>
struct ScalarKernel {
    static void Run(const PolygonJob& job, uint32_t first, uint32_t end) { DrawRows<M, ScalarSpan<M>>(job, first, end); }
};
constexpr SpanKernels kScalarKernels = MakeKernels<ScalarKernel>();

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

const SpanKernels* KernelsFor(RasterPath path) {
    switch (path) {
        case RasterPath::Scalar: return &kScalarKernels;
        case RasterPath::Sse2: return Sse2Kernels();
        case RasterPath::Avx2: return CpuHasAvx2() ? Avx2Kernels() : nullptr;
    }
    return nullptr;
}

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
const raster::SpanKernels* SelectedKernels = nullptr;

void SelectFastest() {
    Selected = FastestRasterPath();
    SelectedKernels = raster::KernelsFor(Selected);
}

}  // namespace

bool RasterPathAvailable(RasterPath path) { return raster::KernelsFor(path) != nullptr; }

RasterPath FastestRasterPath() {
    if (RasterPathAvailable(RasterPath::Avx2)) return RasterPath::Avx2;
    if (RasterPathAvailable(RasterPath::Sse2)) return RasterPath::Sse2;
    return RasterPath::Scalar;
}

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

void RasterizePolygonWith(RasterPath path, const PolygonJob& job) {
    const raster::SpanKernels* kernels = raster::KernelsFor(path);
    raster::Draw(kernels ? *kernels : raster::ScalarKernels(), job);
}

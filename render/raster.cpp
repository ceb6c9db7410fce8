// The polygon rasterizer's set-up: rows, edge walking into the up and down edge tables, spans
// with both ends included, and the choice of span kernels.
#include "render/raster.h"

#include <cstddef>

#include "render/fixedpoint.h"
#include "render/rasterspan.h"

namespace raster {

namespace {

// One side of the polygon on one row: x (16.16), depth, u and v (16.16), and the colour or
// blend factor as 9.7 words.
struct EdgeRow {
    uint32_t x;
    uint32_t z;
    int32_t u, v;
    int16_t c[4];
};

// The program-wide working tables, overwritten by every call.
struct EdgeTables {
    EdgeRow up[kRasterRows];
    EdgeRow down[kRasterRows];
};
EdgeTables Edges;

// ceil of a 16.16 value: (value + 0xFFFF) >> 16, unsigned (the add wraps around).
inline uint32_t Ceil16(uint32_t value) { return (value + 0xFFFFu) >> 16; }

struct Walk {
    int32_t start;
    int32_t slope;
};

// Slope s = (q1 - q0) / dy to the nearest integer, start q0 + nearest(s * prestep); the
// unrounded s is used for the prestep, as it stays on the x87 stack.
inline Walk Slope(uint32_t q0, uint32_t q1, X87Float dy, X87Float prestep) {
    X87Float s = X87Float(int32_t(q1 - q0)) / dy;
    return {int32_t(q0 + uint32_t(NearestToInt32(s * prestep))), NearestToInt32(s)};
}

// Fills rows row, row + dir, ... (count of them) of one side with q = start + k * slope.
template <class M>
void FillEdge(const PolygonJob& job, int i, int j, EdgeRow* rows, int row, int dir, int count,
              X87Float dy, X87Float prestep) {
    auto x = Slope(job.x[i], job.x[j], dy, prestep);
    for (int k = 0, r = row; k < count; ++k, r += dir) rows[r].x = uint32_t(x.start) + uint32_t(k) * uint32_t(x.slope);
    if (M::usesDepth) {
        auto z = Slope(job.depth[i], job.depth[j], dy, prestep);
        for (int k = 0, r = row; k < count; ++k, r += dir) rows[r].z = uint32_t(z.start) + uint32_t(k) * uint32_t(z.slope);
    }
    if (M::coords != Coords::None) {
        auto u = Slope(uint32_t(job.u[i]), uint32_t(job.u[j]), dy, prestep);
        auto v = Slope(uint32_t(job.v[i]), uint32_t(job.v[j]), dy, prestep);
        for (int k = 0, r = row; k < count; ++k, r += dir) {
            rows[r].u = int32_t(uint32_t(u.start) + uint32_t(k) * uint32_t(u.slope));
            rows[r].v = int32_t(uint32_t(v.start) + uint32_t(k) * uint32_t(v.slope));
        }
    }
    if (M::shade != Shade::None) {
        // 9.7 words: the 16.16 start and slope shifted right by 9 with signed saturation, the
        // rows stepped with signed saturation.
        const int32_t* channels[3] = {job.blue, job.green, job.red};
        int words = M::shade == Shade::Colour ? 3 : 1;
        for (int w = 0; w < words; ++w) {
            const int32_t* q = M::shade == Shade::Colour ? channels[w] : job.red;
            auto c = Slope(uint32_t(q[i]), uint32_t(q[j]), dy, prestep);
            int32_t value = Saturate16(c.start >> 9), slope = Saturate16(c.slope >> 9);
            for (int k = 0, r = row; k < count; ++k, r += dir) {
                rows[r].c[w] = int16_t(value);
                value = Saturate16(value + slope);
            }
        }
        for (int k = 0, r = row; k < count; ++k, r += dir) {
            if (M::shade == Shade::Colour) {
                rows[r].c[3] = 0;
            } else {
                rows[r].c[1] = rows[r].c[2] = rows[r].c[3] = rows[r].c[0];
            }
        }
    }
}

// The edge from vertex i to j: down edges fill the down table from row ceil(y_i), up edges the
// up table from row ceil(y_i) - 1 upwards; an edge within one row band is skipped.
template <class M>
void WalkEdge(const PolygonJob& job, int i, int j) {
    const uint32_t yi = job.y[i], yj = job.y[j];
    const int r0 = int(Ceil16(yi)), r1 = int(Ceil16(yj));
    const X87Float fraction = X87Float(uint32_t(r0) * 65536u - yi) / 65536;  // 0 <= f < 1
    if (r0 < r1) {
        X87Float dy = X87Float(int32_t(yj - yi)) / 65536;
        FillEdge<M>(job, i, j, Edges.down, r0, +1, r1 - r0, dy, fraction);
    } else if (r0 > r1) {
        X87Float dy = X87Float(int32_t(yi - yj)) / 65536;
        FillEdge<M>(job, i, j, Edges.up, r0 - 1, -1, r0 - r1, dy, 1 - fraction);
    }
}

// One row: the two sides' x ceilings are the span's ends, both included; the attributes start
// at the left end's values and step by (right - left) / n, truncated.
template <class M>
bool MakeSpan(const PolygonJob& job, int row, Span& s) {
    const EdgeRow* a = &Edges.up[row];
    const EdgeRow* b = &Edges.down[row];
    uint32_t xl = Ceil16(a->x), xr = Ceil16(b->x);
    if (xl > xr) {
        uint32_t t = xl;
        xl = xr, xr = t;
        const EdgeRow* e = a;
        a = b, b = e;
    }
    const int32_t n = int32_t(xr - xl + 1);
    if (xl >= uint32_t(job.width)) return false;
    const uint32_t last = xr < uint32_t(job.width) ? xr : uint32_t(job.width) - 1;
    const size_t at = size_t(row) * size_t(job.width) + xl;
    s.pixel = job.target + at;
    s.count = int32_t(last - xl + 1);
    if (M::usesDepth) {
        s.depth = job.depthBuffer + at;
        s.z = a->z;
        s.zStep = int32_t(b->z - a->z) / n;
    }
    if (M::coords != Coords::None) {
        int32_t du = int32_t(uint32_t(b->u) - uint32_t(a->u)) / n;
        int32_t dv = int32_t(uint32_t(b->v) - uint32_t(a->v)) / n;
        if (M::coords == Coords::Wrap) {  // 8.8 in 16-bit words
            s.u = int32_t(uint16_t(a->u >> 8)), s.uStep = int32_t(uint16_t(du >> 8));
            s.v = int32_t(uint16_t(a->v >> 8)), s.vStep = int32_t(uint16_t(dv >> 8));
        } else {  // 9.7, saturated
            s.u = Saturate16(a->u >> 9), s.uStep = Saturate16(du >> 9);
            s.v = Saturate16(a->v >> 9), s.vStep = Saturate16(dv >> 9);
        }
    }
    if (M::shade != Shade::None) {
        for (int w = 0; w < 4; ++w) {
            s.c[w] = a->c[w];
            s.cStep[w] = int16_t((int32_t(b->c[w]) - int32_t(a->c[w])) / n);
        }
    }
    return true;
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
void Rasterize(const PolygonJob& job, SpanKernel kernel) {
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

    Span s;
    s.flat = job.flatColour;
    s.texture = job.texture;
    s.texture2 = job.texture2;
    const uint32_t rows = end < uint32_t(job.height) ? end : uint32_t(job.height);
    for (uint32_t row = first; row < rows; ++row) {
        if (MakeSpan<M>(job, int(row), s)) kernel(s);
    }
}

using RasterFn = void (*)(const PolygonJob&, SpanKernel);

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
    static void Run(const Span& s) { ScalarSpan<M>(s); }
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

// The metaball field, its balls and its marching-cubes polygonisation, in both variants.
#include "render/metaballs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "numeric/x87fast.h"
#include "platform/failure.h"
#include "render/fixedpoint.h"
#include "render/parallel.h"
#include "render/mctables.h"

namespace {

// The surface level, set by SetSurfaceLevel and read once at the start of each PolygoniseLayers
// call. A corner counts as inside only when its value is strictly greater than it.
float Level = 0;

// Keeps the top `bits` bits of the significand (the implicit one included).
float CutSignificand(float x, int bits) {
    uint32_t pattern = std::bit_cast<uint32_t>(x);
    // Infinity and NaN are returned unchanged, because clearing the low fraction bits of a NaN
    // could turn it into an infinity.
    if ((pattern & 0x7F800000u) == 0x7F800000u) return x;  // infinity, NaN
    // Clears the low 24 - bits bits of the pattern. For bits 15 the mask is ~0x1FF. Since the sign
    // bit is untouched, the magnitude is truncated toward zero, and zero stays zero.
    return std::bit_cast<float>(pattern & ~((1u << (24 - bits)) - 1));
}

// Extended precision, rounded once to float. Where it is done in software, double precision
// gives the same floats far faster (numeric/x87fast.h).
struct PlainMath {
#if defined(RU99_X87_IS_EXTENDED80)
    static float Interpolate(float level, float va, float vb) { return x87fast::Interpolate<X87Float>(level, va, vb); }
    static float Lerp(float a, float b, float t) { return x87fast::Lerp<X87Float>(a, b, t); }
#else
    // The fraction of the way from a to b at which the value reaches the level. For level 1, va 2,
    // vb 0.5: (1 - 2) / (0.5 - 2) = 0.667. On a crossed edge one value is above the level and the
    // other is not, so vb - va is never zero.
    static float Interpolate(float level, float va, float vb) {
        return float((X87Float(level) - va) / (X87Float(vb) - va));
    }
    static float Lerp(float a, float b, float t) { return float(X87Float(a) + X87Float(t) * (X87Float(b) - a)); }
#endif
    // The negated forward difference toward the neighbour. ApproxMath::Gradient returns the
    // opposite sign, so the gx and gy of the two variants point opposite ways.
    static float Gradient(float corner, float neighbour) { return corner - neighbour; }
};

struct ApproxMath {
    // Divides through ReciprocalEstimate (14 significand bits) in plain float, so t can differ in
    // its low bits from PlainMath's.
    static float Interpolate(float level, float va, float vb) { return (level - va) * ReciprocalEstimate(vb - va); }
    static float Lerp(float a, float b, float t) { return a + t * (b - a); }
    static float Gradient(float corner, float neighbour) { return neighbour - corner; }
};

// The cubes of the layers z0 ... z1 - 1, in order; at most `maximum` triangles.
template <class Math>
int PolygoniseLayers(const MetaballField& field, int32_t z0, int32_t z1, FieldTriangle* triangles, int maximum) {
    // Cells are stored x fastest, then y, then z. For nx 4, ny 3, corner 0 (0, 1, 1) lies 0 + 4 +
    // 12 = 16 cells past the base.
    const int64_t nx = field.nx, nxy = int64_t(field.nx) * field.ny;
    int64_t cornerOffset[8];
    for (int c = 0; c < 8; ++c)
        cornerOffset[c] = kCubeCorner[c][0] + nx * kCubeCorner[c][1] + nxy * kCubeCorner[c][2];
    const MetaballCell* cells = field.cells.data();
    const float level = Level;
    int written = 0;
    // Corners 1, 2, 5, 6 lie one cell further along x than 0, 3, 4, 7: walking along x, the
    // cube before's corners 1, 2, 5, 6 are this cube's 0, 3, 4, 7, so only four are read anew.
    static_assert(kCubeCorner[1][0] == 1 && kCubeCorner[2][0] == 1 && kCubeCorner[5][0] == 1 &&
                  kCubeCorner[6][0] == 1 && kCubeCorner[0][1] == kCubeCorner[1][1] &&
                  kCubeCorner[0][2] == kCubeCorner[1][2] && kCubeCorner[3][1] == kCubeCorner[2][1] &&
                  kCubeCorner[3][2] == kCubeCorner[2][2] && kCubeCorner[4][1] == kCubeCorner[5][1] &&
                  kCubeCorner[4][2] == kCubeCorner[5][2] && kCubeCorner[7][1] == kCubeCorner[6][1] &&
                  kCubeCorner[7][2] == kCubeCorner[6][2] && kCubeCorner[0][0] == 0 &&
                  kCubeCorner[3][0] == 0 && kCubeCorner[4][0] == 0 && kCubeCorner[7][0] == 0);
    for (int32_t z = z0; z < z1; ++z)
        for (int32_t y = 0; y <= field.ny - 3; ++y) {
            int previous = 0;
            for (int32_t x = 0; x <= field.nx - 3; ++x) {
                const int64_t base = x + nx * y + nxy * z;
                int index = 0;
                if (x == 0) {
                    for (int c = 0; c < 8; ++c)
                        if (cells[base + cornerOffset[c]].value > level) index |= 1 << c;
                } else {
                    // Moves the previous cube's bits 1, 2, 5, 6 into bits 0, 3, 4, 7. For example,
                    // previous 0b00000110 gives 0b00001001 before the new corners are read.
                    index = (previous >> 1 & 1) | (previous >> 2 & 1) << 3 | (previous >> 5 & 1) << 4 |
                            (previous >> 6 & 1) << 7;
                    for (int c : {1, 2, 5, 6})
                        if (cells[base + cornerOffset[c]].value > level) index |= 1 << c;
                }
                previous = index;
                const uint16_t crossed = kMarchingCubes.edges[index];
                if (crossed == 0) continue;  // indices 0 and 255
                FieldVertex point[12];
                for (int e = 0; e < 12; ++e) {
                    if (!(crossed >> e & 1)) continue;
                    const int64_t ia = base + cornerOffset[kCubeEdge[e][0]], ib = base + cornerOffset[kCubeEdge[e][1]];
                    const MetaballCell& a = cells[ia];
                    const MetaballCell& b = cells[ib];
                    // Positions and both gradient components are all interpolated with the same t.
                    const float t = Math::Interpolate(level, a.value, b.value);
                    const float gax = Math::Gradient(a.value, cells[ia + 1].value);
                    const float gay = Math::Gradient(a.value, cells[ia + nx].value);
                    const float gbx = Math::Gradient(b.value, cells[ib + 1].value);
                    const float gby = Math::Gradient(b.value, cells[ib + nx].value);
                    FieldVertex& p = point[e];
                    p.x = Math::Lerp(a.x, b.x, t);
                    p.y = Math::Lerp(a.y, b.y, t);
                    p.z = Math::Lerp(a.z, b.z, t);
                    p.gx = Math::Lerp(gax, gbx, t);
                    p.gy = Math::Lerp(gay, gby, t);
                }
                const int8_t* row = kMarchingCubes.triangles[index];
                // Each row ends at -1, and 16 entries leave room for at most five triangles per
                // cube.
                for (int k = 0; row[k] >= 0; k += 3) {
                    for (int corner = 0; corner < 3; ++corner) {
                        const FieldVertex& p = point[row[k + corner]];
                        FieldVertex& out = triangles[written].v[corner];
                        out.x = p.x, out.y = p.y, out.z = p.z, out.gx = p.gx, out.gy = p.gy;
                    }
                    // Stops as soon as the buffer is full, even partway through a cube's
                    // triangles.
                    if (++written == maximum) return written;
                }
            }
        }
    return written;
}

// The lower half of the layers on the calling thread, straight into `triangles`, the upper
// half on the worker into a buffer of its own, appended after: the same triangles in the same
// order as one pass, the maximum included.
template <class Math>
int Polygonise(const MetaballField& field, FieldTriangle* triangles, int maximum) {
    // Rejects a non-positive maximum and cells that do not match the dimensions. A freed field (0
    // x 0 x 0, no cells) passes this check, then yields 0 through the single-pass branch.
    if (maximum <= 0 || field.cells.size() != size_t(int64_t(field.nx) * field.ny * field.nz)) return 0;
    const int32_t layers = field.nz - 1;
    if (layers < 2) return PolygoniseLayers<Math>(field, 0, std::max(layers, 0), triangles, maximum);
    // This buffer persists across calls, only grows, and is shared by both variants, so calls to
    // the polygonisers must not overlap.
    static std::vector<FieldTriangle> upper;
    if (upper.size() < size_t(maximum)) upper.resize(size_t(maximum));
    // For nz 10 there are 9 layers and split is 4: the lower half takes z 0 ... 3 and the upper
    // half z 4 ... 8.
    const int32_t split = layers / 2;
    int lowerCount = 0, upperCount = 0;
    // Each half writes only its own count and its own buffer, so the two never write the same
    // memory.
    ParallelFor(2, [&](int begin, int end) {
        for (int half = begin; half < end; ++half) {
            if (half == 0) lowerCount = PolygoniseLayers<Math>(field, 0, split, triangles, maximum);
            else upperCount = PolygoniseLayers<Math>(field, split, layers, upper.data(), maximum);
        }
    });
    // The upper half's triangles fill only what the lower half left free. For maximum 100, lower
    // 70 and upper 50, 30 are taken and 100 are returned.
    const int taken = std::min(upperCount, maximum - lowerCount);
    std::copy(upper.begin(), upper.begin() + taken, triangles + lowerCount);
    return lowerCount + taken;
}

}  // namespace

// Computed in double, then cut to 15 significand bits. Zero gives infinity, which CutSignificand
// keeps.
float ReciprocalSqrtEstimate(float x) { return CutSignificand(float(1.0 / std::sqrt(double(x))), 15); }
float ReciprocalEstimate(float x) { return CutSignificand(float(1.0 / double(x)), 14); }

void MakeField(int32_t nx, int32_t ny, int32_t nz, float x0, float dx, float y0, float dy, float z0, float dz,
               MetaballField& field) {
    // The point count is multiplied in 64 bits so it cannot overflow before the test against 2^26
    // (67,108,864) points.
    if (nx < 1 || ny < 1 || nz < 1 || int64_t(nx) * ny * nz > (int64_t(1) << 26))
        FatalError("metaball field of " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
                   std::to_string(nz) + " points is not supported");
    field.nx = nx, field.ny = ny, field.nz = nz;
    field.cells.assign(size_t(nx) * ny * nz, MetaballCell{});
    MetaballCell* cell = field.cells.data();
    float z = z0;
    // Each coordinate is built by repeated float addition, so rounding accumulates: the k-th z is
    // dz added k times to z0, not z0 + k * dz.
    for (int32_t k = 0; k < nz; ++k, z += dz) {
        float y = y0;
        for (int32_t j = 0; j < ny; ++j, y += dy) {
            float x = x0;
            // Cells are filled x fastest, matching the layout that cornerOffset assumes.
            for (int32_t i = 0; i < nx; ++i, x += dx) *cell++ = {x, y, z, 0.0f};
        }
    }
}

void SetSurfaceLevel(float level) { Level = level; }

MetaballChoice MetaballVariant = MetaballChoice::ByProcessor;

bool UseApproximateMetaballs(bool processorHas3DNow) {
    switch (MetaballVariant) {
        case MetaballChoice::Exact: return false;
        case MetaballChoice::Approximate: return true;
        case MetaballChoice::ByProcessor: break;
    }
    // With ByProcessor the choice is left to the caller's flag.
    return processorHas3DNow;
}
float SurfaceLevel() { return Level; }

void ClearField(MetaballField& field) {
    // Positions are kept. Only the values are zeroed, since AddBall accumulates into them.
    for (MetaballCell& c : field.cells) c.value = 0;
}

void FreeField(MetaballField& field) {
    field.cells.clear();
    field.cells.shrink_to_fit();
    field.nx = field.ny = field.nz = 0;
}

void AddBall(MetaballField& field, const float position[3]) {
#if defined(RU99_X87_IS_EXTENDED80)
    // Adds the inverse distance from each cell to the ball. A cell 2 units away gains 0.5. The sum
    // is rounded once to float.
    for (MetaballCell& c : field.cells) c.value = x87fast::BallSum<X87Float>(c.value, c.x, c.y, c.z, position);
#else
    for (MetaballCell& c : field.cells) {
        const X87Float dx = X87Float(c.x) - position[0], dy = X87Float(c.y) - position[1],
                       dz = X87Float(c.z) - position[2];
        c.value = float(c.value + 1 / Sqrt(dx * dx + dy * dy + dz * dz));
    }
#endif
}

void AddBallApprox(MetaballField& field, const float position[3]) {
    for (MetaballCell& c : field.cells) {
        const float dx = c.x - position[0], dy = c.y - position[1], dz = c.z - position[2];
        // Differences and squares are computed in float, and the 15-bit estimate is applied, so
        // values can differ in their low bits from AddBall's.
        c.value += ReciprocalSqrtEstimate(dx * dx + dy * dy + dz * dz);
    }
}

int PolygoniseField(const MetaballField& field, FieldTriangle* triangles, int maximum) {
    return Polygonise<PlainMath>(field, triangles, maximum);
}

int PolygoniseFieldApprox(const MetaballField& field, FieldTriangle* triangles, int maximum) {
    return Polygonise<ApproxMath>(field, triangles, maximum);
}

// Ray casts of the wobbling tube and the wobbling tunnel at the grid mapper's corner points.
// Each formula is evaluated in extended precision (as the x87 did) and stored as a float where
// the show keeps a single-precision variable. Every corner point is cast on its own, so the
// rows of a grid are shared between two threads.
#include "parts/tube_tunnel_grid.h"

#include <cmath>

#include "render/fixedpoint.h"
#include "render/parallel.h"
#include "runtime/showstate.h"

namespace {

using X = X87Float;

// The ray of grid row i, column j, offset by (ox, oy), divided by its length + 1e-9.
struct Direction {
    float x, y, z;
};
Direction GridRay(int row, int column, float offsetX, float offsetY) {
    const float x = float(X(column) / kTubeColumnDivisor + offsetX);
    const float y = float(X(row) / kTubeRowDivisor + offsetY);
    const X length = Sqrt(X(x) * x + X(y) * y + 1) + 1e-9;
    return {float(x / length), float(y / length), float(1 / length)};
}

// The nearer positive root of a t^2 + b t + c along the ray: (s - b) / (2a + 1e-9), else
// (-b - s) / (2a + 1e-9). The discriminant is not checked (the eye stays inside the walls;
// a negative one gives NaN, which the conversions below turn into fixed values).
float WallDistance(float a, float b, float c) {
    const float s = float(Sqrt(X(b) * b - 4 * X(a) * c));
    const float t = float((X(s) - b) / (2 * X(a) + 1e-9));
    if (t > 0) return t;
    return float((-X(b) - s) / (2 * X(a) + 1e-9));
}

// U, V and the darkness word of the wall point E + t d, brightness min(scale / t, 255).
TubeGridPoint WallPoint(float eyeX, float eyeY, float eyeZ, Direction d, float t, float scale) {
    const float hx = float(eyeX + X(t) * d.x);
    const float hy = float(eyeY + X(t) * d.y);
    const float hz = float(eyeZ + X(t) * d.z);
    TubeGridPoint p;
    // |Hz| grows with the show time: computed in 64 bits and kept modulo 2^32 (wraps on purpose).
    p.u = TruncLow32(Fabs(X(hz)) * X(39321.6));
    p.v = TruncToInt32(Fabs(Atan2(X(hy), X(hx)) * 256 / AngleScale) * 65536);
    X brightness = scale / X(t);  // t = +0 gives +inf (255), t = -0 gives -inf (indefinite: 0)
    if (brightness > 255) brightness = 255;
    p.shade = DarknessWord(TruncLow32(brightness));
    return p;
}

// Every corner point of the grid cast by cast(row, column), the rows shared between two threads.
template <class Cast>
void FillGrid(TextureGrid& grid, const Cast& cast) {
    ParallelFor(GridRows, [&](int begin, int end) {
        for (int r = begin; r < end; ++r)
            for (int c = 0; c < GridColumns; ++c) {
                const TubeGridPoint p = cast(kTubeFirstRow + r, kTubeFirstColumn + c);
                const int at = r * GridColumns + c;
                grid.u[at] = p.u;
                grid.v[at] = p.v;
                grid.shade[at] = p.shade;
            }
    });
}

}  // namespace

uint32_t DarknessWord(int32_t brightness) { return 0u - uint32_t(brightness) * 0x010101u; }

int32_t TruncLow32(X87Float value) {
    // Outside [-2^63, 2^63) and NaN: the 64-bit integer indefinite, low 32 bits 0.
    if (!(value >= X(-9223372036854775808.0) && value < X(9223372036854775808.0))) return 0;
    return int32_t(uint32_t(uint64_t(int64_t(value))));
}

StillsTube StillsTubeAt(double partTime) {
    const X t = partTime;
    const X swing = Sin(X(0.01) * t);
    return {float(64 * Sin(X(0.0054) * t) + 192),
            float(80 * Sin(X(0.086) * t)),
            float(80 * Sin(X(0.1) * t)),
            float(20 * t),
            float(swing * swing * swing),
            float(Sin(X(0.016) * t)),
            float(Fabs(X(0.5) * Sin(X(0.007) * t)))};
}

TubeGridPoint CastStillsTube(const StillsTube& tube, int row, int column) {
    const Direction d = GridRay(row, column, tube.offsetX, tube.offsetY);
    const float wall = float(tube.radius * (2 + X(tube.wobble) * Sin(10 * X(d.x)) +
                                            X(tube.wobble) * Sin(10 * X(d.y))));
    const float a = float(X(d.x) * d.x + X(d.y) * d.y);
    const float b = float(2 * (X(tube.eyeX) * d.x + X(tube.eyeY) * d.y));
    const float c = float(X(tube.eyeX) * tube.eyeX + X(tube.eyeY) * tube.eyeY - X(wall) * wall);
    return WallPoint(tube.eyeX, tube.eyeY, tube.eyeZ, d, WallDistance(a, b, c), 150000);
}

void FillTubeGrid(const StillsTube& tube, TextureGrid& grid) {
    FillGrid(grid, [&](int row, int column) { return CastStillsTube(tube, row, column); });
}

WobblyTunnel WobblyTunnelAt(double partTime) {
    const X t = partTime;
    return {float(64 * Sin(X(0.0054) * t) + 192),
            float(80 * Sin(X(0.086) * t)),
            float(80 * Sin(X(0.1) * t)),
            float(20 * t),
            float(Fabs(X(0.5) * Sin(X(0.007) * t)))};
}

TubeGridPoint CastTunnel(const WobblyTunnel& tunnel, int row, int column) {
    const Direction d = GridRay(row, column, 0, 0);
    const X across = X(d.x) * d.x + X(d.y) * d.y;
    const float wall = float(tunnel.radius * (1 + tunnel.wobble * Sin(15 * Sqrt(across))));
    const float a = float(across);
    const float b = float(2 * (X(tunnel.eyeX) * d.x + X(tunnel.eyeY) * d.y));
    const float c = float(X(tunnel.eyeX) * tunnel.eyeX + X(tunnel.eyeY) * tunnel.eyeY - X(wall) * wall);
    return WallPoint(tunnel.eyeX, tunnel.eyeY, tunnel.eyeZ, d, WallDistance(a, b, c), 100000);
}

void FillTunnelGrid(const WobblyTunnel& tunnel, TextureGrid& grid) {
    FillGrid(grid, [&](int row, int column) { return CastTunnel(tunnel, row, column); });
}

// Deterministic tiling noise: hashed lattices, value and gradient noise, fractal sums, Worley cells.
#include "tools/forge/pictures/noise.h"

#include <cmath>

#include "tools/forge/pictures/fmath.h"

namespace noise {

namespace {

// A period of 0 or less leaves the index unwrapped; otherwise the result lies in [0, period), e.g.
// Wrap(-1, 8) gives 7, where plain % would give -1.
int Wrap(int i, int period) {
    if (period <= 0) return i;
    int m = i % period;
    return m < 0 ? m + period : m;
}

// 6t^5 - 15t^4 + 10t^3: 0 at t = 0 and 1 at t = 1, with zero first and second derivatives at both
// ends, so lattice cells join without creases.
double Quintic(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

// Sixteen unit gradient directions, angle k * 22.5 degrees; cos/sin given as exact literals.
constexpr double kGradX[16] = {1.0, 0.9238795325112867, 0.7071067811865476, 0.3826834323650898,
                               0.0, -0.3826834323650898, -0.7071067811865476, -0.9238795325112867,
                               -1.0, -0.9238795325112867, -0.7071067811865476, -0.3826834323650898,
                               0.0, 0.3826834323650898, 0.7071067811865476, 0.9238795325112867};
constexpr double kGradY[16] = {0.0, 0.3826834323650898, 0.7071067811865476, 0.9238795325112867,
                               1.0, 0.9238795325112867, 0.7071067811865476, 0.3826834323650898,
                               0.0, -0.3826834323650898, -0.7071067811865476, -0.9238795325112867,
                               -1.0, -0.9238795325112867, -0.7071067811865476, -0.3826834323650898};

}  // namespace

double Gradient2(double x, double y, int periodX, int periodY, uint32_t seed);

// Each coordinate is multiplied in and folded with a rotation; the final shifts and multiplies
// spread every input bit over the whole word. Equal inputs always give equal results.
uint32_t Hash(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u;
    h ^= uint32_t(x) * 0x85EBCA6Bu;
    h = (h << 13 | h >> 19) * 5u + 0xE6546B64u;
    h ^= uint32_t(y) * 0xC2B2AE35u;
    h = (h << 13 | h >> 19) * 5u + 0xE6546B64u;
    h ^= uint32_t(z) * 0x27D4EB2Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double Hash01(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    // Only the top 24 bits are used; they fit a double exactly, so results lie in [0, 1) in steps
    // of 1/16777216.
    return double(Hash(x, y, z, seed) >> 8) * (1.0 / 16777216.0);   // 24 bits
}

// The four corners of the lattice cell get hashed values with z = 0, wrapped by `period` so the
// noise repeats every `period` units in x and y.
double Value(double x, double y, int period, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double tx = Quintic(x - fx), ty = Quintic(y - fy);
    const int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
    const int y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
    const double a = Hash01(x0, y0, 0, seed), b = Hash01(x1, y0, 0, seed);
    const double c = Hash01(x0, y1, 0, seed), d = Hash01(x1, y1, 0, seed);
    return fmath::Lerp(fmath::Lerp(a, b, tx), fmath::Lerp(c, d, tx), ty);
}

double Gradient2(double x, double y, int periodX, int periodY, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double rx = x - fx, ry = y - fy;
    auto dot = [&](int cx, int cy, double dx, double dy) {
        // z = 1 keeps these hashes apart from Value's with the same seed; the low four bits pick
        // one of the sixteen directions.
        const uint32_t g = Hash(Wrap(cx, periodX), Wrap(cy, periodY), 1, seed) & 15u;
        return kGradX[g] * dx + kGradY[g] * dy;
    };
    const double a = dot(ix, iy, rx, ry), b = dot(ix + 1, iy, rx - 1.0, ry);
    const double c = dot(ix, iy + 1, rx, ry - 1.0), d = dot(ix + 1, iy + 1, rx - 1.0, ry - 1.0);
    const double tx = Quintic(rx), ty = Quintic(ry);
    // At every lattice point rx = ry = 0, so the result is exactly 0 there; the √2 factor widens
    // the range of the blend.
    return 1.4142135623730951 * fmath::Lerp(fmath::Lerp(a, b, tx), fmath::Lerp(c, d, tx), ty);
}

double Gradient(double x, double y, int period, uint32_t seed) { return Gradient2(x, y, period, period, seed); }

double FbmAniso(double x, double y, int baseX, int baseY, int octaves, double gain, uint32_t seed) {
    double sum = 0.0, amp = 1.0, norm = 0.0;
    int fx = baseX, fy = baseY;
    for (int k = 0; k < octaves; ++k) {
        // The seed moves by 101 per octave, so the octaves differ rather than repeat one pattern
        // at different scales.
        sum += amp * Gradient2(x * fx, y * fy, fx, fy, seed + uint32_t(k) * 101u);
        norm += amp;
        amp *= gain;
        fx *= 2;
        fy *= 2;
    }
    return sum / norm;
}

double Fbm(double x, double y, int base, int octaves, double gain, uint32_t seed) {
    double sum = 0.0, amp = 1.0, norm = 0.0;
    int f = base;
    for (int k = 0; k < octaves; ++k) {
        sum += amp * Gradient(x * f, y * f, f, seed + uint32_t(k) * 101u);
        norm += amp;
        amp *= gain;
        f *= 2;
    }
    return sum / norm;
}

double Turbulence(double x, double y, int base, int octaves, double gain, uint32_t seed) {
    double sum = 0.0, amp = 1.0, norm = 0.0;
    int f = base;
    for (int k = 0; k < octaves; ++k) {
        // Folding each octave with fabs gives creases where the noise crosses 0; the seed step is
        // 131 instead of 101, and the sum is scaled by 1.6 and clamped to [0, 1].
        sum += amp * std::fabs(Gradient(x * f, y * f, f, seed + uint32_t(k) * 131u));
        norm += amp;
        amp *= gain;
        f *= 2;
    }
    return fmath::Clamp01(sum / norm * 1.6);
}

Cell Worley(double x, double y, int cells, uint32_t seed) {
    const double gx = x * cells, gy = y * cells;
    const int cx = int(std::floor(gx)), cy = int(std::floor(gy));
    Cell best{1e9, 1e9, 0, 0.0, 0.0};
    for (int dy = -2; dy <= 2; ++dy)   // 5 x 5: the second nearest point can lie two cells away
        for (int dx = -2; dx <= 2; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            // Wrapping is applied only to the hash lookup: the point itself stays at the unwrapped
            // nx, ny, so distances remain continuous across the seam.
            const int wx = Wrap(nx, cells), wy = Wrap(ny, cells);
            const double px = nx + Hash01(wx, wy, 7, seed), py = ny + Hash01(wx, wy, 8, seed);
            const double d = std::sqrt((px - gx) * (px - gx) + (py - gy) * (py - gy));
            // A new nearest point pushes the former nearest into second place, so f1 ≤ f2 always
            // holds.
            if (d < best.f1) {
                best.f2 = best.f1;
                best.f1 = d;
                // The id and position belong to the nearest point only; the id comes from the
                // wrapped cell, so a cell seen across the seam keeps its id, while px, py are
                // divided by `cells` and may lie outside [0, 1).
                best.id = Hash(wx, wy, 9, seed);
                best.px = px / cells;
                best.py = py / cells;
            } else if (d < best.f2) {
                best.f2 = d;
            }
        }
    return best;
}

}  // namespace noise

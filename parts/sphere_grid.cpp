// The sphere backdrop grid: ray-traced texture coordinates, the shade plane and the scroll.
#include "parts/sphere_grid.h"

#include <cmath>

#include "render/fixedpoint.h"

namespace {

using X = X87Float;

constexpr float kHorizontalDivisor = 23;  // 20 x 1.15
constexpr float kVerticalDivisor = 20;
constexpr float kNormaliseGuard = 1e-9f;
const X kLatitudeScale = X(128) * 165536;
const X kLongitudeScale = 195536;

}  // namespace

uint32_t SphereShade(int i, int j) {
    // Opposite signs take the square root of a negative number: NaN, whose conversion gives the
    // processor's integer indefinite 0x80000000, so N = 0x80000100 and the word 0x81010100
    // (hardly any darkening). Kept: two opposite quadrants of the screen show it.
    const int32_t root = TruncToInt32(4 * std::sqrt(float(i * j)));
    const uint32_t n = 256u - uint32_t(root);
    return n | n << 8 | n << 16;
}

void FillSphereGrid(SphereGrid& grid, bool withShade, float angleScale) {
    // The eye at the centre: E = (0, 0, 0).
    const float ex = 0, ey = 0, ez = 0;
    int point = 0;
    for (int i = -13; i <= 12; ++i)
        for (int j = -20; j <= 20; ++j, ++point) {
            float dx = float(j) / kHorizontalDivisor, dy = float(i) / kVerticalDivisor, dz = 1;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz) + kNormaliseGuard;
            dx /= length, dy /= length, dz /= length;
            // |E + t d| = 192: alpha t^2 + beta t + gamma = 0, the far root first.
            const float alpha = dx * dx + dy * dy + dz * dz;
            const float beta = 2 * (ex * dx + ey * dy + ez * dz);
            const float gamma = ex * ex + ey * ey + ez * ez - kSphereRadius * kSphereRadius;
            const float s = std::sqrt(beta * beta - 4 * alpha * gamma);
            float t = (s - beta) / (2 * alpha);
            if (!(t > 0)) t = (-beta - s) / (2 * alpha);
            const float px = ex + t * dx, py = ey + t * dy, pz = ez + t * dz;
            const float distance = std::sqrt(px * px + py * py + pz * pz);
            // The angles and products in extended precision, truncated once.
            grid.u[point] = TruncToInt32(Asin(X(py) / distance) * kLatitudeScale);
            grid.v[point] = TruncToInt32(Atan2(X(pz), X(px)) * 256 / X(angleScale) * kLongitudeScale);
            if (withShade) grid.shade[point] = SphereShade(i, j);
        }
}

void ScrollSphereGrid(const SphereGrid& grid, const Matrix3& m, TextureGrid& destination) {
    // The products of two floats are exact in double precision.
    const uint32_t du = uint32_t(TruncToInt32(double(kSphereScrollScale) * double(m.m[0][0])));
    const uint32_t dv = uint32_t(TruncToInt32(double(kSphereScrollScale) * double(m.m[1][1])));
    for (int k = 0; k < GridPoints; ++k) {
        destination.u[k] = int32_t(uint32_t(grid.u[k]) + du);  // wraps as the 32-bit add did
        destination.v[k] = int32_t(uint32_t(grid.v[k]) + dv);
        destination.shade[k] = grid.shade[k];
    }
}

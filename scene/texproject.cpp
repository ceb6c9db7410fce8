// Planar, cylindrical and spherical projection of surface image maps.
#include "scene/texproject.h"

#include <cmath>

#include "scene/mesh.h"

namespace {

// 1/3.14, not 1/pi (intended: the maps of the show's objects were made with it).
constexpr double K = 1.0 / 3.14;

}  // namespace

void projectTexture(float& u, float& v, int surfaceIndex, Vec3 position) {
    u = 0;
    v = 0;
    if (surfaceIndex < 0 || surfaceIndex >= kMaxSurfaces) return;
    const Surface& surface = surfaceTable[surfaceIndex];
    const Vec3 c = surface.textureCentre, s = surface.textureSize;
    const float px = position.x - c.x, py = position.y - c.y, pz = position.z - c.z;  // x', y', z'
    const float X = px / s.x, Y = py / s.y, Z = pz / s.z;
    const double w = surface.textureParam0, h = surface.textureParam1;
    const int axis = surface.axis;

    if (surface.textureType == "Planar Image Map") {
        // axis z: (X, Y); axis y: (X, Z); axis x: (Z, Y); each + 0.5
        u = (axis == 0 ? Z : X) + 0.5f;
        v = (axis == 1 ? Z : Y) + 0.5f;
    } else if (surface.textureType == "Cylindrical Image Map") {
        // u = 1 - (w·0.5·atan2(Q, P)·K + 0.25), v = R + 0.5
        // (P, Q, R): axis z (X, Y, Z); axis y (X, -Z, Y); axis x (-Z, Y, X)
        const float P = axis == 0 ? -Z : X;
        const float Q = axis == 1 ? -Z : Y;
        const float R = axis == 2 ? Z : axis == 1 ? Y : X;
        u = static_cast<float>(1.0 - (w * 0.5 * std::atan2(double{Q}, double{P}) * K + 0.25));
        v = R + 0.5f;
    } else if (surface.textureType == "Spherical Image Map") {
        // u = w·(0.5·atan2(A, B)·K - 0.25), v = h·(0.25·asin(C / |(A, B, C)|) + 0.5); the
        // latitude is not scaled by 1/pi, so v spans about 0.11·h ... 0.89·h (intended).
        // (A, B, C): axis z (x', y', z'); axis y (z', x', y'); axis x (-y', z', -x')
        const double A = axis == 2 ? px : axis == 1 ? pz : -py;
        const double B = axis == 2 ? py : axis == 1 ? px : pz;
        const double C = axis == 2 ? pz : axis == 1 ? py : -px;
        const double length = std::sqrt(A * A + B * B + C * C);
        u = static_cast<float>(w * (0.5 * std::atan2(A, B) * K - 0.25));
        v = static_cast<float>(h * (0.25 * std::asin(C / length) + 0.5));
    }
    // A zero texture size or a vertex at a spherical map's centre would give an infinite or
    // undefined coordinate; it becomes 0 instead.
    if (!std::isfinite(u)) u = 0;
    if (!std::isfinite(v)) v = 0;
}

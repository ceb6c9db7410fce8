// The sphere backdrop: a sphere seen from its centre, ray-traced once at the 41 x 26 corners of
// the grid mappers' 8 x 8 blocks into texture coordinates, and slid over its texture each frame
// by two offsets taken from a rotation matrix.
#pragma once

#include <cstdint>

#include "scene/vecmath.h"
#include "screenops/grid.h"

// U: latitude, V: longitude, both signed 16.16 texels; shade: bytes subtracted by GridTexture.
using SphereGrid = TextureGrid;

inline constexpr float kSphereRadius = 192;
inline constexpr float kSphereScrollScale = 16000000;  // texels 16.16 per unit of M00 and M11

// Rays from the centre through (j / 23, i / 20, 1), i = row - 13, j = column - 20, normalised,
// against the sphere of radius 192:
//   U = trunc(asin(P.y / |P|) x 128 x 165536), V = trunc(atan2(P.z, P.x) x 256 / angleScale x 195536).
// With shade, the shade plane gets N | N << 8 | N << 16, N = 256 - trunc(4 sqrt(i j)); without,
// it is left as it is (the flat mapper does not read it).
void FillSphereGrid(SphereGrid& grid, bool withShade, float angleScale);

// The shade word of the grid point (i, j): 0x01010100 on the axes, N, N, N, 0 (N down to 192) in
// the quadrants where i and j have the same sign, and 0x81010100 where they have opposite signs
// (see the .cpp).
uint32_t SphereShade(int i, int j);

// destination.u = grid.u + trunc(16000000 x M00), destination.v = grid.v + trunc(16000000 x M11)
// (16.16, wrapping), destination.shade = grid.shade. A zero matrix leaves the grid unscrolled.
void ScrollSphereGrid(const SphereGrid& grid, const Matrix3& m, TextureGrid& destination);

// A matrix of zeros: the "matrix of the previous frame" before a part's first frame.
inline Matrix3 ZeroMatrix() {
    Matrix3 m;
    for (auto& row : m.m)
        for (float& e : row) e = 0;
    return m;
}

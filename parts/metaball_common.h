// What the metaball parts share: resetting a work field from its base field, choosing the
// metaball variant, turning a field triangle into view space, and projecting a clipped polygon
// into a PolygonJob.
#pragma once

#include <cmath>
#include <cstdint>

#include "render/clip.h"
#include "render/metaballs.h"
#include "render/raster.h"
#include "scene/vecmath.h"

// A vertex of the parts' clip lists: view-space position and texture coordinates in the
// units the part projects (16.16 texels, or texels to be scaled).
struct BlobVertex {
    float x, y, z;
    float u, v;
};

// Copies every cell value of base into work (the grids have the same shape).
void CopyFieldValues(const MetaballField& base, MetaballField& work);

// PolygoniseField or PolygoniseFieldApprox, by the 3DNow! flag.
int PolygoniseBy(bool approx, const MetaballField& field, FieldTriangle* triangles, int maximum);

// float(a x + b y + c z) and float(a x + b y + c z + d) as extended precision forms and rounds
// them (left to right). Computed in double precision, where the products are exact and the sums
// within 2^-51 (|a x| + |b y| + |c z| + |d|) of the exact value; when everything within 2^-49 of
// that rounds to the same float, it is the extended-precision result, otherwise (and for NaN)
// the sum is redone in extended precision.
float ExtendedDotSlow(float a, float b, float c, float x, float y, float z);
float ExtendedDotPlusSlow(float a, float b, float c, float x, float y, float z, float d);

inline float ExtendedDot(float a, float b, float c, float x, float y, float z) {
    const double p = double(a) * x, q = double(b) * y, r = double(c) * z;
    const double sum = p + q + r;
    const double bound = (std::fabs(p) + std::fabs(q) + std::fabs(r)) * 0x1p-49;
    if (float(sum - bound) == float(sum + bound)) [[likely]]
        return float(sum);
    return ExtendedDotSlow(a, b, c, x, y, z);
}

inline float ExtendedDotPlus(float a, float b, float c, float x, float y, float z, float d) {
    const double p = double(a) * x, q = double(b) * y, r = double(c) * z;
    const double sum = p + q + r + d;
    const double bound = (std::fabs(p) + std::fabs(q) + std::fabs(r) + std::fabs(double(d))) * 0x1p-49;
    if (float(sum - bound) == float(sum + bound)) [[likely]]
        return float(sum);
    return ExtendedDotPlusSlow(a, b, c, x, y, z, d);
}

// M·p + (0, 0, distance), formed in extended precision and rounded once per coordinate.
inline Vec3 ViewPoint(const Matrix3& m, float x, float y, float z, float distance) {
    return {ExtendedDot(m.m[0][0], m.m[0][1], m.m[0][2], x, y, z), ExtendedDot(m.m[1][0], m.m[1][1], m.m[1][2], x, y, z),
            ExtendedDotPlus(m.m[2][0], m.m[2][1], m.m[2][2], x, y, z, distance)};
}

// trunc(scale x g) as the float the parts keep in their clip lists; a non-finite or
// out-of-range product gives the integer indefinite, -2147483648.
float GradientTexel(float gradient, float scale);

// ClipToView(View, list), with the clip skipped when every vertex is inside all four planes
// (the dot products formed exactly as the clip forms them): the clip would return them as they are.
int ClipBlob(ClipList<BlobVertex>& list);

// Projects the list's vertices about column cx into the job (x, y, depth 16.16, u and v
// truncated), sets the vertex count and rasterizes.
void ProjectAndDraw(const ClipList<BlobVertex>& list, PolygonJob& job, int cx);

// The blob surface of the sphere and bouncing parts: every triangle's vertices moved by
// M·p + (0, 0, distance), texture coordinates trunc(58388608 x gradient), clipped to the View
// and drawn about column cx.
inline constexpr float kEnvironmentScale = 58388608;
void DrawEnvironmentBlobs(const FieldTriangle* triangles, int count, const Matrix3& m, float distance, int cx,
                          PolygonJob& job);

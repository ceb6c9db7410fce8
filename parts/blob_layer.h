// What the metaball parts share: resetting a work field from its base field, choosing the
// metaball variant, turning a field triangle into view space, and projecting a clipped polygon
// into a PolygonJob.
#pragma once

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

// M·p + (0, 0, distance), formed in extended precision and rounded once per coordinate.
Vec3 ViewPoint(const Matrix3& m, float x, float y, float z, float distance);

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

// Every non-zero pixel of the overlay replaces the picture's pixel (one 320 x 200 picture).
void OverlayNonZero(const uint32_t* overlay, uint32_t* picture);

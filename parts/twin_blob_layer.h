// The twin-texture metaball layer: four balls on Lissajous paths in one plane, their merged
// surface drawn depth-tested with two textures blended per vertex by which pair of balls is
// nearer. The bending-tube part sets it up once and draws it over every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "render/metaballs.h"
#include "render/raster.h"
#include "scene/vecmath.h"

inline constexpr int kTwinTriangles = 4000;   // the rest of a larger surface is not drawn
inline constexpr float kTwinSurfaceLevel = 0.85f;
inline constexpr float kTwinDistance = 20;    // the field's centre lies this far before the eye

struct TwinBlobLayer {
    MetaballField field;                  // 18 x 18 x 8 points, (-9, -9, -5) in steps of 1
    std::vector<FieldTriangle> triangles;  // room for kTwinTriangles
    float phase[8] = {};                  // p0 ... p7
    const uint32_t* first = nullptr;      // "t005.tga", shown where the weight is 255
    const uint32_t* second = nullptr;     // "t001.tga", shown where the weight is 0
};

// The field, the triangle buffer, phases 0 and the surface level 0.85.
void SetupTwinBlobs(TwinBlobLayer& layer, const uint32_t* first, const uint32_t* second);
// B0 = (5 sin p0, 5 cos p4, 0), B1 = (5 cos p1, 5 sin p5, 0), B2 = (5 sin p2, 5 sin p6, 0),
// B3 = (5 sin p3, 5 sin p7, 0).
void TwinBallPositions(const float phase[8], Vec3 balls[4]);
// The blend weight of a vertex: 128 + 15 (d1 - d0 + d2 - d3), d_b its distance to ball b,
// clamped to 0 ... 255 (255 shows only the first texture, 0 only the second).
float TwinBlendWeight(Vec3 point, const Vec3 balls[4]);
// The back-face test on view-space X and Y: true when (X1 - X0)(Y2 - Y0) - (Y1 - Y0)(X2 - X0) > 0.
bool TwinBackFace(Vec3 a, Vec3 b, Vec3 c);
// Advances the phases by their rates times 0.4 dt.
void StepTwinPhases(float phase[8], float dt);
// Draws the layer into the job's target with the job's depth buffer (cleared by the caller),
// then advances the phases. The job becomes mode 20 with three vertices and the two textures.
void DrawTwinBlobs(TwinBlobLayer& layer, PolygonJob& job, float dt);

// Metaballs inside a sphere: ten balls between a floor and a ceiling of the same iso-surface,
// drawn additively with an environment texture in front of a shaded, scrolling sphere; a
// blurred caption on sync mark 17. Its precalculation, its frame loop and the frame's steps.
#pragma once

#include <memory>
#include <vector>

#include "parts/sphere_grid.h"
#include "render/metaballs.h"
#include "render/raster.h"
#include "scene/vecmath.h"
#include "screenops/blur.h"
#include "screenops/grid.h"

// The sync mark that ends the part (the show checks that its module has it).
inline constexpr int kSphereBlobsEndMark = 255;
void PrecalcSphereBlobs();
// Plays frames until the sync mark reads kSphereBlobsEndMark after a frame is presented.
void RunSphereBlobs();

inline constexpr int kSphereBlobsTriangles = 5000;
inline constexpr int kSphereBlobsCaptionMark = 17;

// Field geometry: 23 x 20 x 23 points from (-11, -9, -11), step 1.
inline constexpr int kSphereFieldX = 23, kSphereFieldY = 20, kSphereFieldZ = 23;

// The base field's value on height layer y (0 ... 19): 1 / h, h = 1, 2, ... 10, 9, ... 1, 0.
// The top layer, 1 / 0, holds the largest finite float (see the .cpp).
float SphereBlobsLayer(int y);
// Every cell of the field (of the geometry above) gets its layer's value.
void FillSphereBlobsBase(MetaballField& field);

// Ball k (0 ... 9) at part time t: (8 sin(fx t), 7 sin(fy t), 8 sin(fz t)).
void SphereBlobsBall(int k, double t, float position[3]);

// The caption's blur radius at part time t: trunc(5 sin(8 t)) + 7, 2 ... 12.
uint32_t SphereBlobsCaptionRadius(double t);

// Everything the loop carries from frame to frame.
struct SphereBlobsState {
    MetaballField base, work;
    std::vector<FieldTriangle> triangles;
    PolygonJob job;
    BlurSprite caption;
    std::unique_ptr<TextureGrid> scrolled;
    float a = 0, b = 0, c = 0;  // spin angles
    double previous = 0;        // part time of the previous frame (the unscaled clock at first)
    Matrix3 m = ZeroMatrix();   // the previous frame's rotation, zero before the first frame
    int lastTriangles = 0;      // triangles polygonised in the last frame
};

// The set-up after the first FrameTick, with its clock: fields, job, level 1.3, black picture.
void StartSphereBlobs(SphereBlobsState& state, double clock);
// A frame is split around its FrameTick: the black picture and the shaded backdrop scrolled by
// the previous frame's matrix come first, then (after FrameTick) the part time ShowClock x 0.3
// written back, the blobs and the caption.
void DrawSphereBlobsBackdrop(SphereBlobsState& state);
void DrawSphereBlobsScene(SphereBlobsState& state);
void StopSphereBlobs(SphereBlobsState& state);

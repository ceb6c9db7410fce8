// The textured model over metaballs and a sphere backdrop: a model read from "dovorod.mac" spins
// and bobs in front of two balls merged with a fixed base field, over a scrolling sphere. Its
// precalculation, its frame loop and the frame's steps.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "parts/mac_model.h"
#include "render/metaballs.h"
#include "render/raster.h"
#include "screenops/grid.h"

// The sync mark that ends the part (the show checks that its module has it).
inline constexpr int kModelBallsEndMark = 170;
void PrecalcModelBalls();
// Plays frames until the sync mark reads kModelBallsEndMark after a frame is presented (at least one frame).
void RunModelBalls();

inline constexpr int kModelBallsTriangles = 6000;
inline constexpr int32_t kMacTexelScale = 16711680;  // 255 x 65536: u and v of 0 ... 1 to 16.16 texels
inline constexpr float kMacBackFace = 0.1f;           // rotated normal z above this: facing away

// Nine floats, row-major; with sa = sin a, ca = cos a and so on:
//   M0 = sa sb sc + ca cc, M1 = cb sc, M2 = sa cc - ca sb sc
//   M3 = sa sb cc - ca sc, M4 = cb cc, M5 = -ca sb cc - sa sc
//   M6 = -sa cb,           M7 = sb,    M8 = ca cb
std::array<float, 9> ModelMatrix(float a, float b, float c);

// Field geometry: 21 x 12 x 12 points from (-11, -5, -5), step 1.
inline constexpr int kModelFieldX = 21, kModelFieldY = 12, kModelFieldZ = 12;
// The base field: T[k] = 1 / (11 - |k - 10|) on x index k, wherever the z index i or the
// y index j is in 2 ... 9; 0 elsewhere.
void FillModelBallsBase(MetaballField& field);

// A ball vertex's texture coordinate from its gradient: (trunc(8388608 g) + 8388608) & 16777215,
// 16.16 texels, 128 for a zero gradient, wrapping every 256.
float ModelBallTexel(float gradient);

// Turns the object by its angles and moves it to its position (every point's transformed
// position), then draws each triangle whose rotated normal's z is at most 0.1 through the
// job (clipped, projected about column 160). Every drawn triangle takes two ShowRandom draws
// for the job's flat colour, which mode 2 does not use: they advance the shared sequence.
void DrawMacObject(MacObject& object, PolygonJob& job);

// The loaded model (scaled by 0.1), for tests and benchmarks.
MacModel& ModelBallsModel();

// Everything the loop carries from frame to frame.
struct ModelBallsState {
    MetaballField work, base;
    std::vector<FieldTriangle> triangles;
    std::unique_ptr<TextureGrid> sphere, scrolled;  // the SphereGrid (no shade) and its scrolled copy
    PolygonJob modelJob, ballJob;
    std::array<float, 9> m{};  // the previous frame's matrix, zero before the first frame
    float theta = 13;
    double previous = 0;
    MacObject standIn;  // turns and bobs in place of object 0 when the model has no objects
    int lastTriangles = 0;
};

// The set-up after the first FrameTick, with its clock: grid, fields, level 0.77, jobs, angles.
void StartModelBalls(ModelBallsState& state, double clock);
// One frame after its FrameTick, up to (not including) PresentFrame.
void DrawModelBallsFrame(ModelBallsState& state);
void StopModelBalls(ModelBallsState& state);

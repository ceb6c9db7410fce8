// Bouncing metaballs: fifteen balls rise one by one and bounce inside a field whose floor and
// ceiling are part of the same iso-surface, each with a glowing sprite, over a scrolling sphere
// and under a framing picture. Its precalculation, its frame loop and the frame's steps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "parts/sphere_grid.h"
#include "render/metaballs.h"
#include "render/raster.h"
#include "screenops/grid.h"

// The sync mark that ends the part (the show checks that its module has it).
inline constexpr int kBouncingBlobsEndMark = 239;
void PrecalcBouncingBlobs();
// Plays frames until the sync mark reads kBouncingBlobsEndMark after a frame is presented.
void RunBouncingBlobs();

inline constexpr int kBlobBalls = 15;
inline constexpr int kBouncingTriangles = 5000;
inline constexpr float kParkedHeight = -11;

struct BlobBall {
    float x = 0;
    float y = 0;       // kParkedHeight while parked
    float z = 0;
    float freqX = 0;   // R x 0.0001 + 1
    float freqZ = 0;   // R x 0.0001 + 1
    float freqY = 0;   // R x 0.00003125 + 0.2
    float phaseX = 0;  // R x 0.002
    float phaseZ = 0;
    float phaseY = 0;
    int32_t started = 0;  // 1 once the bounce has begun, never cleared
};

// Six ShowRandom draws in field order: freqX, freqZ, freqY, phaseX, phaseZ, phaseY.
BlobBall MakeBlobBall();

// One ball at part time t (the part started at t0): x = 7 sin(freqX t + phaseX), z likewise;
// parked at -11 until t0 + 1.5; then waiting (y unchanged) until 25 s^10 - 11 first drops
// below -10, s = sin(freqY t + phaseY) in single precision; then bouncing at 25 s^10 - 11.
void MoveBlobBall(BlobBall& ball, double t, float t0);

// The positions of the balls inside the field, -10 < y < 10 (both strict), in ball order, at
// most kBlobBalls of them; returns how many.
int GatherFieldBalls(const std::vector<BlobBall>& balls, float (*positions)[3]);

// Field geometry: 20 x 20 x 20 points from (-11, -9, -11), step 1.
inline constexpr int kBouncingField = 20;
// The base field's value on height layer k (0 ... 19): 1.4 x 1.0001 / w, w = 1, 2, ... 10, 9,
// ... 1, 0; the top layer, 1 / 0, holds the largest finite float (see the .cpp).
float BouncingLayer(int k);
void FillBouncingBase(MetaballField& field);

// The glow sprite of a ball at view position (x, y, z): top-left corner and size, or false
// when z <= 0.01, the centre is off the screen or the radius is below 1.
struct GlowSprite {
    int32_t x, y, size;
};
bool PlaceGlowSprite(float x, float y, float z, GlowSprite& sprite);

// Everything the loop carries from frame to frame.
struct BouncingBlobsState {
    MetaballField work, base;
    std::vector<FieldTriangle> triangles;
    std::vector<BlobBall> balls;
    std::unique_ptr<TextureGrid> scrolled;
    PolygonJob job;
    float t0 = 0;
    float rotX = -0.314f, rotY = 0, rotZ = 0;
    float distance = 50;
    double previous = 0.4;  // not the start time: rotY jumps by 2 (t - 0.4) after the first frame
    Matrix3 m = ZeroMatrix();
    int lastTriangles = 0;
};

// The set-up after the first FrameTick (ShowClock scaled by 0.4 and written back): the balls'
// fifteen x six draws, fields, job, level 1.4, black picture and depth buffer.
void StartBouncingBlobs(BouncingBlobsState& state);
// One frame is split around its FrameTick: the backdrop scrolled by the previous frame's matrix,
// then (after FrameTick) the rest up to (not including) PresentFrame.
void DrawBouncingBackdrop(BouncingBlobsState& state);
void DrawBouncingScene(BouncingBlobsState& state);
void StopBouncingBlobs(BouncingBlobsState& state);

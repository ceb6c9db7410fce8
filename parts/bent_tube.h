// The bending tube and the wobbling tunnel: its precalculation, its frame loop, the tube mesh and
// the frame's steps. On sync mark 254 the tube fades out over a ray-cast tunnel; an overlay
// picture and the twin-texture metaball layer are drawn over both.
#pragma once

#include <cstdint>
#include <memory>

#include "parts/twin_blob_layer.h"
#include "render/raster.h"
#include "screenops/grid.h"

// The sync mark that ends the part (the show checks that its module has it).
inline constexpr int kBentTubeEndMark = 253;
void PrecalcBentTube();
// Plays frames until the sync mark reads kBentTubeEndMark after a frame is presented.
void RunBentTube();

inline constexpr int kTubeRings = 40;
inline constexpr int kTubeRingPoints = 18;
inline constexpr int kTubeQuads = (kTubeRings - 1) * kTubeRingPoints;  // 702

struct TubePoint {
    float x, y, z;        // rest: (2 sin theta_n, 2 cos theta_n, 1.5 + 3k), theta_n = n x 20 degrees
    float bx, by, bz;     // bent
};
struct TubeQuad {
    int32_t point[4];  // (k, n), (k, n + 1), (k + 1, n + 1), (k + 1, n), n + 1 modulo 18
};
// Texture corners of every quad, in the order of its points, in texels.
inline constexpr float kTubeQuadU[4] = {0, 256, 256, 0};
inline constexpr float kTubeQuadV[4] = {0, 0, 256, 256};

// 40 rings of 18 points, ring after ring (point 18k + n), and the 702 quads between them.
struct TubeMesh {
    TubePoint points[kTubeRings * kTubeRingPoints];
    TubeQuad quads[kTubeQuads];
};
void BuildTubeMesh(TubeMesh& mesh);
// Ring k moves by (0.2 k sin(3 S + 0.3 k), 0.2 k sin(1.7 S + 0.3 k)) at clock S; z stays.
void BendTube(TubeMesh& mesh, double clock);
// The 702 quads of the bent tube, clipped to the view and projected about column 160, into the
// job's target (the job's mode, texture and target are the caller's).
void DrawTube(const TubeMesh& mesh, PolygonJob& job);

// The tube's fade on the frames of mark 254: 255 on the first, then trunc(fade - 60 dt),
// not clamped.
int32_t NextTubeFade(int32_t fade, bool first, float dt);

// Everything the part carries from frame to frame.
struct BentTubeState {
    double previous = 0;
    bool phaseTwoStart = true;
    int32_t fade = 0;
    PolygonJob job;
    TwinBlobLayer blobs;
    std::unique_ptr<TextureGrid> tunnelGrid;  // the TunnelGrid
};
// The set-up of the part's loop: the job, the metaball layer, the start flag, SecondBuffer cleared.
void StartBentTube(BentTubeState& state, double clock);
// One frame from its top (the clearing before FrameTick) is split around FrameTick: the caller
// clears with ClearForBentTubeFrame, calls FrameTick, then DrawBentTubeFrame.
void ClearForBentTubeFrame(int32_t previousMark);
void DrawBentTubeFrame(BentTubeState& state);

// The bending tube and the wobbling tunnel: a textured tube of 702 quads added to the picture,
// bent more towards its far end; on mark 254 a ray-cast tunnel under it while the tube fades;
// the overlay picture and the twin-texture metaballs on top.
#include "parts/bent_tube.h"

#include <cmath>

#include "assets/image.h"
#include "parts/tube_tunnel_grid.h"
#include "render/clip.h"
#include "render/driver.h"
#include "render/fixedpoint.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "screenops/pixels.h"
#include "video/display.h"

namespace {

using X = X87Float;

// PrecalcBentTube fills these pointers, and StartBentTube and DrawBentTubeFrame read them, so the
// precalculation has to run before the part's loop.
struct BentTubePictures {
    const uint32_t* tube = nullptr;     // "t006.tga", tube and tunnel walls
    const uint32_t* overlay = nullptr;  // "screen04.tga", 0 is transparent
    const uint32_t* blobFirst = nullptr;
    const uint32_t* blobSecond = nullptr;
};
BentTubePictures Pictures;
// The one mesh the part uses: BuildTubeMesh writes the rest points once in the precalculation, and
// BendTube rewrites only the bent copy each frame.
TubeMesh Tube;

constexpr int32_t kTunnelMark = 254;

struct TubeVertex {
    float x, y, z;
    float u, v;  // texels
};

}  // namespace

void BuildTubeMesh(TubeMesh& mesh) {
    // Theta grows by repeated addition in extended precision, so point n holds n added steps
    // rather than n x step.
    const X step = X(std::atan(1.0)) * 4 * 2 * (X(1) / 18);  // (pi/4) x 4 x 2 / 18: 20 degrees
    for (int k = 0; k < kTubeRings; ++k) {
        X theta = 0;
        for (int n = 0; n < kTubeRingPoints; ++n, theta += step) {
            TubePoint& p = mesh.points[k * kTubeRingPoints + n];
            p.x = float(2 * Sin(theta));
            p.y = float(2 * Cos(theta));
            // Rings lie 3 apart along z: ring 0 at 1.5, ring 39 at 118.5.
            p.z = float(1.5 + 3 * k);
            // The bent copy starts equal to the rest position, so a mesh drawn before any BendTube
            // shows the straight tube.
            p.bx = p.x, p.by = p.y, p.bz = p.z;
        }
    }
    for (int k = 0; k + 1 < kTubeRings; ++k)
        for (int n = 0; n < kTubeRingPoints; ++n) {
            // Wraps point 17 back to point 0, so each ring's last quad closes the ring.
            const int next = (n + 1) % kTubeRingPoints;
            // far is the same point one ring further on; k stops at kTubeRings - 2, so far + next
            // never passes point 719.
            const int ring = k * kTubeRingPoints, far = ring + kTubeRingPoints;
            mesh.quads[k * kTubeRingPoints + n] = {{ring + n, ring + next, far + next, far + n}};
        }
}

void BendTube(TubeMesh& mesh, double clock) {
    const X s = clock;
    for (int k = 0; k < kTubeRings; ++k) {
        // The shift grows with k: ring 0 never moves, and ring 39 can move up to 0.2 x 39 = 7.8.
        // The 0.3 k phase makes the bend travel along the tube. Every point of a ring gets the
        // same shift, so each ring keeps its circle.
        const float dx = float(X(0.2) * k * Sin(3 * s + X(0.3) * k));
        const float dy = float(X(0.2) * k * Sin(X(1.7) * s + X(0.3) * k));
        for (int n = 0; n < kTubeRingPoints; ++n) {
            TubePoint& p = mesh.points[k * kTubeRingPoints + n];
            p.bx = p.x + dx;
            p.by = p.y + dy;
            p.bz = p.z;
        }
    }
}

void DrawTube(const TubeMesh& mesh, PolygonJob& job) {
    for (const TubeQuad& quad : mesh.quads) {
        // A fresh list for each quad: clipping can change the vertex count, so it is reset to 4
        // each time.
        ClipList<TubeVertex> list;
        list.count = 4;
        for (int c = 0; c < 4; ++c) {
            const TubePoint& p = mesh.points[quad.point[c]];
            list.vertex[c] = {p.bx, p.by, p.bz, kTubeQuadU[c], kTubeQuadV[c]};
        }
        // With fewer than 3 vertices left the quad is skipped, and the job is not touched.
        if (ClipToView(View, list) < 3) continue;
        for (int c = 0; c < list.count; ++c) {
            const TubeVertex& v = list.vertex[c];
            const PartProjection s = ProjectForPart(v.x, v.y, v.z, 160);
            job.x[c] = s.x;
            job.y[c] = s.y;
            job.depth[c] = s.depth;
            // Texels become 16.16 fixed point: 256 texels gives 16777216.
            job.u[c] = TruncToInt32(X(v.u) * 65536);
            job.v[c] = TruncToInt32(X(v.v) * 65536);
        }
        // The count after clipping, which may differ from 4.
        job.count = list.count;
        RasterizePolygon(job);
    }
}

int32_t NextTubeFade(int32_t fade, bool first, float dt) {
    // The first tunnel frame starts the fade at 255.
    if (first) return 255;
    // At dt = 0.02 a fade of 255 becomes trunc(253.8) = 253. It may go below zero; the tube is
    // drawn only while fade > 1.
    return TruncToInt32(fade - 60 * X(dt));
}

void PrecalcBentTube() {
    Pictures.tube = RequireImage("t006.tga", 256, 256);
    Pictures.overlay = RequireImage("screen04.tga", 320, 200);
    BuildTubeMesh(Tube);
    Pictures.blobFirst = RequireImage("t005.tga", 256, 256);
    Pictures.blobSecond = RequireImage("t001.tga", 256, 256);
}

void StartBentTube(BentTubeState& state, double clock) {
    // Setting previous to the start clock makes the first frame's dt the time since the set-up.
    state.previous = clock;
    PolygonJob& job = state.job;
    job.mode = RASTER_ADD_NODEPTH;
    job.count = 4;
    job.texture = Pictures.tube;
    job.width = 320;
    job.height = 200;
    job.target = FrameBuffer;
    job.depthBuffer = View.depthBuffer;
    job.flatColour = 0xFFFFFF;
    SetupTwinBlobs(state.blobs, Pictures.blobFirst, Pictures.blobSecond);
    // Allocated only once, and kept if the state is set up again.
    if (!state.tunnelGrid) state.tunnelGrid = std::make_unique<TextureGrid>();
    state.phaseTwoStart = true;
    // SecondBuffer is zeroed here; the tube draws into it only in the tunnel phase.
    FillPixels(0, SecondBuffer, PicturePixels);
}

void ClearForBentTubeFrame(int32_t previousMark) {
    FillPixels(0, View.depthBuffer, PicturePixels);
    // The mark of the previous frame chooses the picture: on the first tunnel frame SecondBuffer
    // still holds the set-up's zeros, as phase 1 never draws into it.
    FillPixels(0, previousMark == kTunnelMark ? SecondBuffer : FrameBuffer, PicturePixels);
}

void DrawBentTubeFrame(BentTubeState& state) {
    // The frame's time step, also handed to DrawTwinBlobs.
    const float dt = float(ShowClock - state.previous);
    state.previous = ShowClock;
    PolygonJob& job = state.job;
    // The same job goes to DrawTwinBlobs at the end of the frame, so the tube's mode and texture
    // are set again here each frame.
    job.mode = RASTER_ADD_NODEPTH;
    job.texture = Pictures.tube;

    if (MusicPosition == kTunnelMark) {
        state.fade = NextTubeFade(state.fade, state.phaseTwoStart, dt);
        state.phaseTwoStart = false;
        ShowClock *= 20;  // the tunnel's own time scale, taken back below
        FillTunnelGrid(WobblyTunnelAt(ShowClock), *state.tunnelGrid);
        GridTexture(*state.tunnelGrid, Pictures.tube, FrameBuffer);
        // Multiplying by 0.05 undoes the factor 20, up to the rounding of the two products, so
        // BendTube sees the part's clock.
        ShowClock *= 0.05;
        // Once fade falls to 1 or below, the tube is no longer bent or drawn, and only the tunnel
        // remains.
        if (state.fade > 1) {
            BendTube(Tube, ShowClock);
            job.target = SecondBuffer;
            DrawTube(Tube, job);
            job.target = FrameBuffer;
            // The tube in SecondBuffer and the tunnel in FrameBuffer are mixed by the fade weight,
            // and the result goes back into FrameBuffer.
            CrossFade(uint32_t(state.fade), SecondBuffer, FrameBuffer, FrameBuffer);
        }
    } else {
        BendTube(Tube, ShowClock);
        DrawTube(Tube, job);
    }
    // The overlay and the blobs go on top in both phases.
    OverlayNonZero(Pictures.overlay, FrameBuffer);
    DrawTwinBlobs(state.blobs, job, dt);
}

void RunBentTube() {
    FrameTick();
    BentTubeState state;
    StartBentTube(state, ShowClock);
    for (;;) {
        // MusicPosition is read before FrameTick here, so the clear follows the mark of the frame
        // just presented.
        ClearForBentTubeFrame(MusicPosition);
        FrameTick();
        DrawBentTubeFrame(state);
        PresentFrame(Display, 0);
        // The mark is checked after presenting, so the frame that reaches the end mark is still
        // shown.
        if (MusicPosition == kBentTubeEndMark) return;
    }
}

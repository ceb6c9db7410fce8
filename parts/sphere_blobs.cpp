// Metaballs inside a sphere: ten balls swim between a floor and a ceiling of one iso-surface,
// added with an environment texture over a darkened sphere that scrolls as the blob turns.
#include "parts/sphere_blobs.h"

#include <cmath>
#include <limits>

#include "assets/image.h"
#include "parts/add_balls.h"
#include "parts/metaball_common.h"
#include "parts/sphere_grid.h"
#include "render/driver.h"
#include "render/fixedpoint.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "screenops/pixels.h"
#include "video/display.h"

namespace {

using X = X87Float;

struct SphereBlobsPictures {
    const uint32_t* surface = nullptr;   // "t003.tga", the blob's environment texture
    const uint32_t* backdrop = nullptr;  // "t007.tga"
    const uint32_t* caption = nullptr;   // "what.tga", 280 x 73
};
SphereBlobsPictures Pictures;
SphereGrid Sphere;  // with the shade plane

constexpr double kTimeScale = 0.3;
constexpr int kCaptionWidth = 280, kCaptionHeight = 73;

// The balls' frequencies along x, y, z.
constexpr double kBallFrequency[10][3] = {
    {1, 1, 1},       {0.3, 0.3, 0.3}, {0.45, 1.3, 0.67}, {2.3, 0.4, 6.3}, {3.4, 1.2, 0.3},
    {0.3, 0.6, 0.3}, {0.5, 0.3, 3.3}, {2.3, 5.2, 3.3},   {1.3, 2.2, 4.3}, {4.3, 2.2, 5.3},
};

}  // namespace

float SphereBlobsLayer(int y) {
    float h = 1, step = 1;
    for (int k = 0; k < y; ++k) {
        if (h > 9.5f) step = -1;
        h += step;
    }
    // h = 0 on the top layer, 1 / 0: the largest finite float stands for +infinity, so both
    // metaball variants treat it alike and no arithmetic on infinities (slow in extended
    // precision) reaches the ceiling's gradient, whose texture row converts to -2^31 either way.
    return h == 0 ? std::numeric_limits<float>::max() : 1 / h;
}

void FillSphereBlobsBase(MetaballField& field) {
    for (int32_t z = 0; z < field.nz; ++z)
        for (int32_t y = 0; y < field.ny; ++y) {
            const float value = SphereBlobsLayer(y);
            MetaballCell* row = &field.cells[size_t(field.nx) * (y + size_t(field.ny) * z)];
            for (int32_t x = 0; x < field.nx; ++x) row[x].value = value;
        }
}

void SphereBlobsBall(int k, double t, float position[3]) {
    position[0] = float(8 * Sin(X(kBallFrequency[k][0]) * t));
    position[1] = float(7 * Sin(X(kBallFrequency[k][1]) * t));
    position[2] = float(8 * Sin(X(kBallFrequency[k][2]) * t));
}

uint32_t SphereBlobsCaptionRadius(double t) { return uint32_t(TruncToInt32(5 * Sin(8 * X(t))) + 7); }

void PrecalcSphereBlobs() {
    Pictures.surface = RequireImage("t003.tga", 256, 256);
    Pictures.backdrop = RequireImage("t007.tga", 256, 256);
    FillSphereGrid(Sphere, true, AngleScale);
    Pictures.caption = RequireImage("what.tga", kCaptionWidth, kCaptionHeight);
}

void StartSphereBlobs(SphereBlobsState& state, double clock) {
    state.previous = clock;
    FillPixels(0, FrameBuffer, PicturePixels);
    MakeField(kSphereFieldX, kSphereFieldY, kSphereFieldZ, -11, 1, -9, 1, -11, 1, state.base);
    MakeField(kSphereFieldX, kSphereFieldY, kSphereFieldZ, -11, 1, -9, 1, -11, 1, state.work);
    FillSphereBlobsBase(state.base);
    state.triangles.assign(kSphereBlobsTriangles, FieldTriangle{});
    PolygonJob& job = state.job;
    job.mode = RASTER_ADD_NODEPTH;
    job.texture = Pictures.surface;
    job.flatColour = 0xFFFFFF;
    job.target = FrameBuffer;
    job.depthBuffer = View.depthBuffer;
    job.width = 320;
    job.height = 200;
    state.caption = {kCaptionWidth, kCaptionHeight, 0, Pictures.caption};
    if (!state.scrolled) state.scrolled = std::make_unique<TextureGrid>();
    state.a = state.b = state.c = 0;
    state.m = ZeroMatrix();
    SetSurfaceLevel(1.3f);
}

void DrawSphereBlobsBackdrop(SphereBlobsState& state) {
    FillPixels(0, FrameBuffer, PicturePixels);
    ScrollSphereGrid(Sphere, state.m, *state.scrolled);
    GridTexture(*state.scrolled, Pictures.backdrop, FrameBuffer);
}

void DrawSphereBlobsScene(SphereBlobsState& state) {
    ShowClock *= kTimeScale;  // the part's time, written back until the next FrameTick
    const double t = ShowClock;
    const float dt = float(t - state.previous);  // large and negative once: prev was unscaled
    state.previous = t;

    const bool approx = Has3DNow != 0;
    CopyFieldValues(state.base, state.work);
    float positions[10][3];
    for (int k = 0; k < 10; ++k) SphereBlobsBall(k, t, positions[k]);
    AddBallsBy(approx, state.work, positions, 10);
    const int n = PolygoniseBy(approx, state.work, state.triangles.data(), kSphereBlobsTriangles);
    state.lastTriangles = n;

    const float s = float(Sin(X(t)));
    const float distance = float(10 + 10 * X(s) * s * s);
    angleMatrix(state.a, state.b, state.c, state.m);
    DrawEnvironmentBlobs(state.triangles.data(), n, state.m, distance, 159, state.job);

    state.a = float(state.a + X(dt));
    state.b = float(state.b + 2 * X(dt));
    state.c = float(state.c + X(2.5) * dt);

    if (MusicPosition == kSphereBlobsCaptionMark) {
        state.caption.radius = SphereBlobsCaptionRadius(t);
        BlurSpriteAdd(20, 86, state.caption, FrameBuffer);
    }
}

void StopSphereBlobs(SphereBlobsState& state) {
    FreeField(state.base);
    FreeField(state.work);
    state.triangles.clear();
    state.triangles.shrink_to_fit();
}

void RunSphereBlobs() {
    FrameTick();
    SphereBlobsState state;
    StartSphereBlobs(state, ShowClock);
    for (;;) {
        DrawSphereBlobsBackdrop(state);
        FrameTick();
        DrawSphereBlobsScene(state);
        PresentFrame(Display, 0);
        if (MusicPosition == kSphereBlobsEndMark) break;
    }
    StopSphereBlobs(state);
}

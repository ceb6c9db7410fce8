// Bouncing metaballs: fifteen balls in a field with a floor and a ceiling, added with an
// environment texture, a glow sprite at every ball, a scrolling sphere behind and a frame on top.
#include "parts/bouncing_blobs.h"

#include <cmath>
#include <limits>

#include "assets/image.h"
#include "parts/add_balls.h"
#include "parts/metaball_common.h"
#include "render/driver.h"
#include "render/fixedpoint.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "screenops/pixels.h"
#include "screenops/scaledsprite.h"
#include "video/display.h"

namespace {

using X = X87Float;

// PrecalcBouncingBlobs fills these pointers; surface becomes the job's texture in
// StartBouncingBlobs.
struct BouncingPictures {
    const uint32_t* surface = nullptr;   // "t001.tga", the blob's environment texture
    const uint32_t* glow = nullptr;      // "parttex1.tga", 128 x 128
    const uint32_t* backdrop = nullptr;  // "t007.tga"
    const uint32_t* overlay = nullptr;   // "screen05.tga", 0 is transparent
};
BouncingPictures Pictures;
// FillSphereGrid fills it once in the precalculation, and ScrollSphereGrid reads it every frame.
SphereGrid Sphere;  // U and V only

// StartBouncingBlobs and DrawBouncingScene multiply ShowClock by this, so at a show clock of 10
// the part's time is 4.
constexpr double kTimeScale = 0.4;
// The iso-surface level given to SetSurfaceLevel; BouncingLayer's floor and ceiling values are set
// against it.
constexpr float kLevel = 1.4f;

}  // namespace

BlobBall MakeBlobBall() {
    BlobBall ball;
    // Each ball takes six draws in a fixed order, so reordering these lines changes every ball.
    ball.freqX = float(ShowRandom() * X(0.0001) + 1);
    ball.freqZ = float(ShowRandom() * X(0.0001) + 1);
    ball.freqY = float(ShowRandom() * X(0.00003125) + X(0.2));
    ball.phaseX = float(ShowRandom() * X(0.002));
    ball.phaseZ = float(ShowRandom() * X(0.002));
    ball.phaseY = float(ShowRandom() * X(0.002));
    return ball;
}

void MoveBlobBall(BlobBall& ball, double t, float t0) {
    const X time = t;
    // With amplitude 7, x and z stay within the field's -11 ... 8 range.
    ball.x = float(7 * Sin(ball.freqX * time + ball.phaseX));
    ball.z = float(7 * Sin(ball.freqZ * time + ball.phaseZ));
    // While parked at -11 the ball lies outside -10 < y < 10, so GatherFieldBalls leaves it out of
    // the field.
    if (time <= X(t0) + X(1.5)) {
        ball.y = kParkedHeight;
        return;
    }
    const float s = float(Sin(ball.freqY * time + ball.phaseY));
    // s^10 lies in [0, 1], so the height ranges from -11 to 14. At s = 0.9, 0.9^10 is about 0.349,
    // which gives a height of about -2.3.
    const X height = 25 * Pow(X(s), 10) - 11;
    // Waiting for a height below -10 means |s| below about 0.725, so the bounce begins near the
    // floor.
    if (ball.started) ball.y = float(height);
    else if (height < -10) ball.started = 1;  // y keeps its value this frame
}

int GatherFieldBalls(const std::vector<BlobBall>& balls, float (*positions)[3]) {
    int inside = 0;
    for (const BlobBall& ball : balls)
        if (ball.y > -10 && ball.y < 10 && inside < kBlobBalls) {
            positions[inside][0] = ball.x, positions[inside][1] = ball.y, positions[inside][2] = ball.z;
            ++inside;
        }
    return inside;
}

// Trace: w rises 1, 2, ... 10 over k = 0 ... 9; from then on w > 9.5 sets step to -1, so k = 19
// gives 0. Layer 0 holds 1.40014, just above the level 1.4, and layer 9 holds 0.140014.
float BouncingLayer(int k) {
    float w = 1, step = 1;
    for (int i = 0; i < k; ++i) {
        if (w > 9.5f) step = -1;
        w += step;
    }
    // w = 0 on the top layer, 1 / 0: the largest finite float stands for +infinity. The ceiling's
    // gradient is then huge but finite (extended-precision arithmetic on infinities takes a slow
    // microcode path) and its texture row still converts to the integer indefinite, -2^31.
    return w == 0 ? std::numeric_limits<float>::max() : float(X(1.4) * X(1.0001) / w);
}

void FillBouncingBase(MetaballField& field) {
    for (int32_t z = 0; z < field.nz; ++z)
        for (int32_t y = 0; y < field.ny; ++y) {
            const float value = BouncingLayer(y);
            // Cells run x fastest, then y, then z. Each row gets a single value, so the base
            // depends only on height.
            MetaballCell* row = &field.cells[size_t(field.nx) * (y + size_t(field.ny) * z)];
            for (int32_t x = 0; x < field.nx; ++x) row[x].value = value;
        }
}

bool PlaceGlowSprite(float x, float y, float z, GlowSprite& sprite) {
    // The negated test also rejects a NaN z.
    if (!(z > 0.01f)) return false;
    const X inverse = X(1) / z;
    // Centre column 160 here where the polygons use 159 (kept).
    const int64_t sx = int64_t(TruncToInt32(320 * X(x) * inverse)) + 160;
    // The integers are widened before the offset, so an indefinite -2^31 plus 160 cannot overflow;
    // the bounds test then rejects it.
    const int64_t sy = int64_t(TruncToInt32(320 * X(y) * inverse)) + 100;
    // At z = 50, r = 10 and the sprite is 20 wide. Any z above 500 gives r = 0, and the sprite is
    // rejected.
    const int32_t r = TruncToInt32(500 * inverse);
    if (sx < 0 || sx >= 320 || sy < 0 || sy >= 200 || r < 1) return false;
    sprite = {int32_t(sx) - r, int32_t(sy) - r, 2 * r};
    return true;
}

void PrecalcBouncingBlobs() {
    Pictures.surface = RequireImage("t001.tga", 256, 256);
    Pictures.glow = RequireImage("parttex1.tga", 128, 128);
    Pictures.backdrop = RequireImage("t007.tga", 256, 256);
    FillSphereGrid(Sphere, false, AngleScale);
    Pictures.overlay = RequireImage("screen05.tga", 320, 200);
}

void StartBouncingBlobs(BouncingBlobsState& state) {
    // ShowClock is written back scaled. t0 is the part's start time, which MoveBlobBall uses for
    // the 1.5 parking delay.
    ShowClock *= kTimeScale;
    state.t0 = float(ShowClock);
    state.previous = 0.4;
    FillPixels(0, FrameBuffer, PicturePixels);
    state.balls.clear();
    for (int k = 0; k < kBlobBalls; ++k) state.balls.push_back(MakeBlobBall());
    // Both fields get the same geometry, as CopyFieldValues needs.
    MakeField(kBouncingField, kBouncingField, kBouncingField, -11, 1, -9, 1, -11, 1, state.work);
    MakeField(kBouncingField, kBouncingField, kBouncingField, -11, 1, -9, 1, -11, 1, state.base);
    FillBouncingBase(state.base);
    // Sized to kBouncingTriangles, the maximum passed to PolygoniseBy.
    state.triangles.assign(kBouncingTriangles, FieldTriangle{});
    if (!state.scrolled) state.scrolled = std::make_unique<TextureGrid>();
    PolygonJob& job = state.job;
    job = PolygonJob{};
    job.mode = RASTER_ADD_NODEPTH;
    job.width = 320;
    job.height = 200;
    job.target = FrameBuffer;
    job.texture = Pictures.surface;
    job.depthBuffer = View.depthBuffer;
    job.flatColour = 0xFFFFFF;
    SetSurfaceLevel(kLevel);
    state.rotX = -0.314f, state.rotY = 0, state.rotZ = 0;
    state.distance = 50;
    // m stays zero until the first scene, so the first backdrop is scrolled by the zero matrix.
    state.m = ZeroMatrix();
    FillPixels(0, View.depthBuffer, PicturePixels);
}

void DrawBouncingBackdrop(BouncingBlobsState& state) {
    ScrollSphereGrid(Sphere, state.m, *state.scrolled);
    GridTextureFlat(*state.scrolled, Pictures.backdrop, FrameBuffer);
}

void DrawBouncingScene(BouncingBlobsState& state) {
    ShowClock *= kTimeScale;  // the part's time, written back until the next FrameTick
    const double t = ShowClock;
    // On the first frame dt is t - 0.4.
    const float dt = float(t - state.previous);
    state.previous = t;

    for (BlobBall& ball : state.balls) MoveBlobBall(ball, t, state.t0);
    // One flag picks the variant for both adding the balls and polygonising.
    const bool approx = Has3DNow != 0;
    // The work field is reset from the base every frame, so balls never pile up from one frame to
    // the next.
    CopyFieldValues(state.base, state.work);
    float positions[kBlobBalls][3];
    AddBallsBy(approx, state.work, positions, GatherFieldBalls(state.balls, positions));
    const int n = PolygoniseBy(approx, state.work, state.triangles.data(), kBouncingTriangles);
    state.lastTriangles = n;

    const float s = float(Sin(X(1.5) * t));
    // s^3 lies in [-1, 1], so the distance swings between 20 and 40.
    state.distance = float(10 * X(s) * s * s + 30);
    // The angles were updated at the end of the previous frame, so the rotation lags one frame
    // behind t.
    angleMatrix(state.rotX, state.rotY, state.rotZ, state.m);
    // The ceiling's vertices read the infinite top layer: their v is the integer indefinite.
    DrawEnvironmentBlobs(state.triangles.data(), n, state.m, state.distance, 159, state.job);

    for (const BlobBall& ball : state.balls) {
        // Every ball is projected, parked ones too; PlaceGlowSprite decides whether it shows.
        const Vec3 q = ViewPoint(state.m, ball.x, ball.y, ball.z, state.distance);
        GlowSprite sprite;
        if (PlaceGlowSprite(q.x, q.y, q.z, sprite))
            ScaledSpriteAdd(sprite.x, sprite.y, sprite.size, sprite.size, Pictures.glow, FrameBuffer);
    }

    state.rotX = float(X(0.5) * Sin(X(3.5) * t));
    // rotY keeps adding 2 dt each frame, with no wrap.
    state.rotY = float(state.rotY + 2 * X(dt));
    state.rotZ = float(X(0.4) * Cos(4 * X(t)));
    // The overlay goes last, over the blob and the sprites.
    OverlayNonZero(Pictures.overlay, FrameBuffer);
}

void StopBouncingBlobs(BouncingBlobsState& state) {
    // Frees both fields and releases the triangles' memory; the scrolled grid stays with the
    // state.
    FreeField(state.work);
    FreeField(state.base);
    state.triangles.clear();
    state.triangles.shrink_to_fit();
}

void RunBouncingBlobs() {
    FrameTick();
    BouncingBlobsState state;
    StartBouncingBlobs(state);
    for (;;) {
        DrawBouncingBackdrop(state);
        FrameTick();
        DrawBouncingScene(state);
        PresentFrame(Display, 0);
        // The mark is checked after presenting, so the frame at the end mark is shown.
        if (MusicPosition == kBouncingBlobsEndMark) break;
    }
    StopBouncingBlobs(state);
}

// The textured model over metaballs: a scrolling sky sphere, two balls in a fixed base field
// added with depth test, and the model from "dovorod.mac" spinning and bobbing in front.
#include "parts/model_balls.h"

#include <cmath>
#include <cstdlib>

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

// All three pictures are 256 x 256, required in PrecalcModelBalls before any frame uses them.
struct ModelBallsPictures {
    const uint32_t* model = nullptr;     // "t003.tga", the model's skin
    const uint32_t* balls = nullptr;     // "t001.tga", the metaballs
    const uint32_t* backdrop = nullptr;  // "t004.tga", the sky sphere
};
ModelBallsPictures Pictures;
MacModel Model;
uint8_t ModelHas3DNow = 0;  // the part's own copy of the processor flag

constexpr int kCentre = 160;
constexpr float kHalfPi = float(3.14159265358979323846 / 2);

// m·(x, y, z) + (dx, dy, dz), in extended precision, rounded once per coordinate.
Vec3 Apply(const std::array<float, 9>& m, Vec3 p, float dx, float dy, float dz) {
    // The matrix is row-major: rows 0, 1 and 2 give x, y and z, each plus its own offset.
    return {ExtendedDotPlus(m[0], m[1], m[2], p.x, p.y, p.z, dx), ExtendedDotPlus(m[3], m[4], m[5], p.x, p.y, p.z, dy),
            ExtendedDotPlus(m[6], m[7], m[8], p.x, p.y, p.z, dz)};
}

// After an object is drawn: the lead's distance, and the angles on by 80 dt x (0.045, 0.013, 0.027).
void TurnMacObject(MacObject& object, float z, float dt) {
    object.z = z;
    // With dt = 0.02, step is 1.6, so a gains 0.072, b 0.0208 and c 0.0432.
    const X step = X(80) * dt;
    object.a = float(object.a + step * X(0.045));
    object.b = float(object.b + step * X(0.013));
    object.c = float(object.c + step * X(0.027));
}

Matrix3 AsMatrix3(const std::array<float, 9>& m) {
    Matrix3 r;
    // Index i goes to row i / 3, column i % 3, so both layouts keep the same row-major order.
    for (int i = 0; i < 9; ++i) r.m[i / 3][i % 3] = m[size_t(i)];
    return r;
}

void DrawBallTriangles(const FieldTriangle* triangles, int count, const std::array<float, 9>& m, float z,
                       PolygonJob& job) {
    ClipList<BlobVertex> list;
    for (int n = 0; n < count; ++n) {
        list.count = 3;
        for (int c = 0; c < 3; ++c) {
            const FieldVertex& f = triangles[n].v[c];
            // The field's box stretched to the model's size.
            const Vec3 p{float(X(f.x) + X(0.5)), float(X(1.5) * f.y - X(0.5)), float(X(1.5) * f.z - X(0.5))};
            const Vec3 q = Apply(m, p, 0, 0, z);
            list.vertex[c] = {q.x, q.y, q.z, ModelBallTexel(f.gx), ModelBallTexel(f.gy)};
        }
        if (ClipBlob(list) < 3) continue;
        ProjectAndDraw(list, job, kCentre);
    }
}

}  // namespace

// 8388608 = 2^23: the product is exact in double precision; a non-finite or out-of-range one
// truncates to the integer indefinite, so an infinite gradient gives 128 texels.
float ModelBallTexel(float gradient) {
    // A gradient of 0 gives 128 x 65536, that is 128 texels. Gradients of 1 and -1 both land on a
    // multiple of 16777216 and give 0, which is the wrap every 256 texels.
    return float((uint32_t(TruncToInt32(double(gradient) * 8388608)) + 8388608u) & 16777215u);
}

std::array<float, 9> ModelMatrix(float a, float b, float c) {
    // Sines and cosines are taken in extended precision and rounded to float before they enter the
    // products.
    const float sa = float(Sin(X(a))), ca = float(Cos(X(a)));
    const float sb = float(Sin(X(b))), cb = float(Cos(X(b)));
    const float sc = float(Sin(X(c))), cc = float(Cos(X(c)));
    return {float(X(sa) * sb * sc + X(ca) * cc), float(X(cb) * sc),  float(X(sa) * cc - X(ca) * sb * sc),
            float(X(sa) * sb * cc - X(ca) * sc), float(X(cb) * cc),  float(-X(ca) * sb * cc - X(sa) * sc),
            float(-X(sa) * cb),                  sb,                 float(X(ca) * cb)};
}

void FillModelBallsBase(MetaballField& field) {
    float layer[kModelFieldX];
    // The values rise from 1/11 at the centre (k = 10) to 1 at both ends (k = 0 and k = 20).
    for (int k = 0; k < kModelFieldX; ++k) layer[k] = 1.0f / float(11 - std::abs(k - 10));
    for (int32_t i = 0; i < field.nz; ++i)
        for (int32_t j = 0; j < field.ny; ++j) {
            // Cells outside the cross where i or j is in 2 ... 9 are left untouched here.
            if (!((i >= 2 && i <= 9) || (j >= 2 && j <= 9))) continue;
            // Cells run x fastest, then y, then z: row (i, j) starts at nx (j + ny i).
            MetaballCell* row = &field.cells[size_t(field.nx) * (j + size_t(field.ny) * i)];
            for (int32_t k = 0; k < field.nx && k < kModelFieldX; ++k) row[k].value = layer[k];
        }
}

void DrawMacObject(MacObject& object, PolygonJob& job) {
    const std::array<float, 9> r = ModelMatrix(object.a, object.b, object.c);
    // Every point is transformed, including those whose triangles are later culled or clipped.
    for (MacPoint& p : object.points) p.transformed = Apply(r, p.position, object.x, object.y, object.z);
    ClipList<BlobVertex> list;
    for (const MacTriangle& t : object.triangles) {
        // The third matrix row dotted with the normal is the rotated normal's z.
        const float facing = ExtendedDot(r[6], r[7], r[8], t.normal.x, t.normal.y, t.normal.z);
        if (facing > kMacBackFace) continue;
        list.count = 3;
        for (int c = 0; c < 3; ++c) {
            const Vec3& q = object.points[size_t(t.point[c])].transformed;
            list.vertex[c] = {q.x, q.y, q.z, float(t.u[c]), float(t.v[c])};
        }
        if (ClipBlob(list) < 3) continue;
        // Two draws, the first in the high half; mode 2 ignores the colour.
        const uint32_t high = uint32_t(ShowRandom());
        const uint32_t low = uint32_t(ShowRandom());
        // The first draw goes into the high 16 bits and the second into the low 16 bits.
        job.flatColour = high * 65536u + low;
        ProjectAndDraw(list, job, kCentre);
    }
}

MacModel& ModelBallsModel() { return Model; }

void PrecalcModelBalls() {
    Model.fileName = "dovorod.mac";
    Model.uScale = kMacTexelScale;
    Model.vScale = kMacTexelScale;
    LoadMacModel(Model);
    // The model is scaled by 0.1 once, after loading, so the positions that frames transform are
    // already scaled.
    for (MacObject& object : Model.objects)
        for (MacPoint& p : object.points) p.position = {float(X(p.position.x) * X(0.1)), float(X(p.position.y) * X(0.1)),
                                                        float(X(p.position.z) * X(0.1))};
    Pictures.model = RequireImage("t003.tga", 256, 256);
    Pictures.balls = RequireImage("t001.tga", 256, 256);
    ModelHas3DNow = Has3DNow;
    Pictures.backdrop = RequireImage("t004.tga", 256, 256);
}

void StartModelBalls(ModelBallsState& state, double clock) {
    // A fixed capacity, which PolygoniseBy is told not to exceed.
    state.triangles.assign(kModelBallsTriangles, FieldTriangle{});
    if (!state.sphere) state.sphere = std::make_unique<TextureGrid>();
    if (!state.scrolled) state.scrolled = std::make_unique<TextureGrid>();
    FillSphereGrid(*state.sphere, false, AngleScale);
    state.previous = clock;
    // Work and base share one shape, so CopyFieldValues covers every cell of work.
    MakeField(kModelFieldX, kModelFieldY, kModelFieldZ, -11, 1, -5, 1, -5, 1, state.work);
    MakeField(kModelFieldX, kModelFieldY, kModelFieldZ, -11, 1, -5, 1, -5, 1, state.base);
    SetSurfaceLevel(0.77f);
    FillModelBallsBase(state.base);

    PolygonJob& model = state.modelJob;
    model = PolygonJob{};
    model.mode = RASTER_TEXTURE;
    model.count = 3;
    model.width = 320;
    model.height = 200;
    model.target = FrameBuffer;
    // Both jobs share View's depth buffer, which each frame clears before the balls are added and
    // the model is drawn over them.
    model.depthBuffer = View.depthBuffer;
    model.texture = Pictures.model;
    PolygonJob& balls = state.ballJob;
    balls = PolygonJob{};
    balls.mode = RASTER_ADD_TEXTURE;
    balls.count = 3;
    balls.width = 320;
    balls.height = 200;
    balls.target = FrameBuffer;
    balls.depthBuffer = View.depthBuffer;
    balls.texture = Pictures.balls;

    for (MacObject& object : Model.objects) {
        object.a = 2.0f, object.b = kHalfPi, object.c = -1.0f;
        object.x = 0, object.y = 0, object.z = 50;
    }
    state.standIn = MacObject{};
    state.standIn.a = 2.0f, state.standIn.b = kHalfPi, state.standIn.c = -1.0f, state.standIn.z = 50;
    state.theta = 13.0f;
    // A zero matrix before the first frame: that frame's sphere scroll runs with it.
    state.m = {};
}

void DrawModelBallsFrame(ModelBallsState& state) {
    // Measured from the latest FrameTick's clock; the first frame measures from the clock given to
    // StartModelBalls.
    const float dt = float(ShowClock - state.previous);
    state.previous = ShowClock;

    // The sky scrolls by last frame's matrix, because state.m is replaced only later in this
    // frame.
    ScrollSphereGrid(*state.sphere, AsMatrix3(state.m), *state.scrolled);
    GridTextureFlat(*state.scrolled, Pictures.backdrop, FrameBuffer);
    FillPixels(0, View.depthBuffer, PicturePixels);

    // Both balls stay on the x axis, at 10 sin theta and 10 sin 0.6 theta, using theta before this
    // frame's advance.
    const float balls[2][3] = {{float(10 * Sin(X(state.theta))), 0, 0},
                               {float(10 * Sin(X(0.6) * state.theta)), 0, 0}};
    state.theta = float(state.theta + X(dt));

    const bool approx = ModelHas3DNow != 0;
    CopyFieldValues(state.base, state.work);
    AddBallsBy(approx, state.work, balls, 2);
    const int n = PolygoniseBy(approx, state.work, state.triangles.data(), kModelBallsTriangles);
    state.lastTriangles = n;

    // Object 0 leads: its bob sets every object's distance, its angles turn the balls and the sky.
    MacObject& lead = Model.objects.empty() ? state.standIn : Model.objects[0];
    const X theta = state.theta;
    // The distance stays within 10 ... 80. With theta = 13: trunc(50 x 0.42) = 21, then 21 + 20 +
    // 10 sin 67.99 gives about 21 + 20 - 9.02 = 31.98.
    lead.z = float(std::abs(TruncToInt32(50 * Sin(theta))) + 20 + 10 * Sin(X(5.23) * theta));
    // Taken from the lead's angles before they turn, so the balls now and the sky next frame share
    // one orientation.
    state.m = ModelMatrix(lead.a, lead.b, lead.c);
    DrawBallTriangles(state.triangles.data(), n, state.m, lead.z, state.ballJob);

    // Objects after the first are drawn at the distance the first had one frame earlier (kept).
    if (Model.objects.empty()) TurnMacObject(state.standIn, lead.z, dt);
    // Each object is turned after it is drawn, so the angles it gains show from the next frame.
    for (MacObject& object : Model.objects) {
        DrawMacObject(object, state.modelJob);
        TurnMacObject(object, lead.z, dt);
    }
}

// Only the fields and triangles are released; the grids and jobs stay in the state.
void StopModelBalls(ModelBallsState& state) {
    FreeField(state.work);
    FreeField(state.base);
    state.triangles.clear();
    state.triangles.shrink_to_fit();
}

void RunModelBalls() {
    ModelBallsState state;
    // The first tick comes before set-up, so StartModelBalls records that clock and the first
    // frame's dt measures from it.
    FrameTick();
    StartModelBalls(state, ShowClock);
    do {
        FrameTick();
        DrawModelBallsFrame(state);
        PresentFrame(Display, 0);
    } while (MusicPosition != kModelBallsEndMark);
    StopModelBalls(state);
}

// The twin-texture metaball layer: field, triangles, back faces, blend weights and projection.
#include "parts/twin_blob_layer.h"

#include <cmath>

#include "render/clip.h"
#include "render/driver.h"
#include "render/fixedpoint.h"
#include "runtime/showstate.h"

namespace {

using X = X87Float;

// A clip-list vertex: view position, texture coordinates (16.16 texels) and blend weight.
struct TwinVertex {
    float x, y, z;
    float u, v;
    float w;
};

// Phase i grows by kRates[i] x 0.4 dt per frame. Each ball takes its X and Y from two phases with
// different rates (ball 0 from p0 and p4: 1.23 and 4.12), which gives the Lissajous paths.
constexpr float kRates[8] = {1.23f, 3.24f, 4.12f, 6.41f, 4.12f, 1.24f, 5.42f, 2.34f};
// A vertex's gradient times this, truncated to an integer, is its U or V, so the texture follows
// the surface's orientation rather than its position.
const X kGradientScale = 58388608;  // gradient to 16.16 texels

// M·p + (0, 0, 20), each coordinate formed in extended precision and stored as a float.
Vec3 ToView(const Matrix3& m, const FieldVertex& p) {
    return {float(X(m.m[0][0]) * p.x + X(m.m[0][1]) * p.y + X(m.m[0][2]) * p.z),
            float(X(m.m[1][0]) * p.x + X(m.m[1][1]) * p.y + X(m.m[1][2]) * p.z),
            float(X(m.m[2][0]) * p.x + X(m.m[2][1]) * p.y + X(m.m[2][2]) * p.z + kTwinDistance)};
}

// Transforms the three corners to view space and drops a back face before any clip work. Each
// corner gets its texture coordinates from its field gradient and its blend weight from the balls.
// Clipping against View can leave fewer than three corners or add some. Survivors are projected
// into the job, which is rasterized once per triangle with however many corners clipping left.
void DrawTriangle(const FieldTriangle& tri, const Matrix3& m, const Vec3 balls[4], PolygonJob& job) {
    Vec3 view[3];
    for (int k = 0; k < 3; ++k) view[k] = ToView(m, tri.v[k]);
    // The culling test runs on unclipped view positions, before the clip list is built.
    if (TwinBackFace(view[0], view[1], view[2])) return;
    ClipList<TwinVertex> list;
    list.count = 3;
    for (int k = 0; k < 3; ++k) {
        const FieldVertex& p = tri.v[k];
        // The approximate polygoniser's opposite gradient sign mirrors the texture (intended).
        list.vertex[k] = {view[k].x,
                          float(X(view[k].y) + 2),
                          view[k].z,
                          float(TruncToInt32(X(p.gx) * kGradientScale)),
                          float(TruncToInt32(X(p.gy) * kGradientScale)),
                          TwinBlendWeight({p.x, p.y, p.z}, balls)};
    }
    // ClipToView may change list.count; under three corners nothing of the triangle is visible.
    if (ClipToView(View, list) < 3) return;
    for (int k = 0; k < list.count; ++k) {
        const TwinVertex& c = list.vertex[k];
        const PartProjection s = ProjectForPart(c.x, c.y, c.z, 159);
        job.x[k] = s.x;
        job.y[k] = s.y;
        job.depth[k] = s.depth;
        // The weight 0 ... 255 becomes 16.16 in the red channel: w = 128 gives 800000h, w = 255
        // gives FF0000h, both within the 24-bit mask.
        job.red[k] = TruncToInt32(X(c.w) * 65536) & 0xFFFFFF;  // the blend factor, 16.16
        // u and v were stored as truncated integers turned into floats, so this conversion gives
        // them back unchanged.
        job.u[k] = TruncToInt32(c.u);
        job.v[k] = TruncToInt32(c.v);
    }
    job.count = list.count;
    RasterizePolygon(job);
}

}  // namespace

void SetupTwinBlobs(TwinBlobLayer& layer, const uint32_t* first, const uint32_t* second) {
    MakeField(18, 18, 8, -9, 1, -9, 1, -5, 1, layer.field);
    // Fixed room: the polygonisers are given kTwinTriangles as their limit and write into this
    // buffer.
    layer.triangles.assign(kTwinTriangles, FieldTriangle{});
    for (float& p : layer.phase) p = 0;
    layer.first = first;
    layer.second = second;
    SetSurfaceLevel(kTwinSurfaceLevel);
}

void TwinBallPositions(const float phase[8], Vec3 balls[4]) {
    auto s = [&](int i) { return float(5 * Sin(X(phase[i]))); };
    auto c = [&](int i) { return float(5 * Cos(X(phase[i]))); };
    balls[0] = {s(0), c(4), 0};
    balls[1] = {c(1), s(5), 0};
    balls[2] = {s(2), s(6), 0};
    balls[3] = {s(3), s(7), 0};
}

float TwinBlendWeight(Vec3 point, const Vec3 balls[4]) {
    float d[4];
    for (int b = 0; b < 4; ++b) {
        const X dx = X(point.x) - balls[b].x, dy = X(point.y) - balls[b].y, dz = X(point.z) - balls[b].z;
        d[b] = float(Sqrt(dx * dx + dy * dy + dz * dz));
    }
    // Nearer balls 0 and 3 raise the weight toward the first texture. A point equally far from all
    // four gets 128; with d1 - d0 + d2 - d3 = 8 it gets 128 + 120 = 248.
    float w = float(128 + 15 * (X(d[1]) - d[0] + d[2] - d[3]));
    if (w < 0) w = 0;
    if (w > 255) w = 255;
    return w;
}

bool TwinBackFace(Vec3 a, Vec3 b, Vec3 c) {
    // This is the sign of the Z component of (b - a) x (c - a), so only the winding of X and Y
    // counts and Z is ignored.
    return (X(b.x) - a.x) * (X(c.y) - a.y) - (X(b.y) - a.y) * (X(c.x) - a.x) > 0;
}

void StepTwinPhases(float phase[8], float dt) {
    // The phases are never wrapped; they only grow.
    const float step = float(X(0.4) * dt);
    for (int i = 0; i < 8; ++i) phase[i] = float(phase[i] + X(kRates[i]) * step);
}

void DrawTwinBlobs(TwinBlobLayer& layer, PolygonJob& job, float dt) {
    // count 3 is a starting value; DrawTriangle overwrites it with each clipped polygon's size.
    job.mode = RASTER_CROSSFADE;
    job.count = 3;
    job.texture = layer.first;
    job.texture2 = layer.second;

    // The field is rebuilt from nothing every frame: cleared, then each ball added at its current
    // position.
    ClearField(layer.field);
    Vec3 balls[4];
    TwinBallPositions(layer.phase, balls);
    for (const Vec3& b : balls) {
        const float position[3] = {b.x, b.y, b.z};
        // The same Has3DNow flag chooses both the ball adder and the polygoniser below, so
        // approximate and exact paths are never mixed.
        if (Has3DNow) AddBallApprox(layer.field, position);
        else AddBall(layer.field, position);
    }
    FieldTriangle* triangles = layer.triangles.data();
    const int count = Has3DNow ? PolygoniseFieldApprox(layer.field, triangles, kTwinTriangles)
                               : PolygoniseField(layer.field, triangles, kTwinTriangles);

    Matrix3 m;
    // One fixed rotation by 0.3 pi on the first angle, the same every frame; only the balls move.
    angleMatrix(float(0.3 * (4 * std::atan(1.0))), 0, 0, m);  // pi as 4 atan 1 here, not AngleScale
    for (int i = 0; i < count; ++i) DrawTriangle(triangles[i], m, balls, job);

    // Phases advance after drawing, so the first frame shows every phase at 0.
    StepTwinPhases(layer.phase, dt);
}

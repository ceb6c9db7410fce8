// Greetings and the morphing profile object: the greetings square turns in its own buffer and is
// added over a scrolling sphere; the profile solid spins in front, re-zooming on every mark.
#include "parts/greets.h"

#include <cmath>

#include "assets/image.h"
#include "parts/metaball_common.h"
#include "render/driver.h"
#include "render/fixedpoint.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "screenops/pixels.h"
#include "video/display.h"

namespace {

using X = X87Float;

// Pixel pointers from RequireImage, set in PrecalcGreets; StartGreets reads kProfileValues pixels
// from first and second, so the precalc must run before it.
struct GreetsPictures {
    const uint32_t* first = nullptr;     // "nod1.tga", 21 x 21
    const uint32_t* second = nullptr;    // "nod2.tga", 21 x 21
    const uint32_t* greets = nullptr;    // "greets.tga"
    const uint32_t* object = nullptr;    // "t005.tga"
    const uint32_t* backdrop = nullptr;  // "t003.tga"
};
GreetsPictures Pictures;
// Filled once in the precalc and turned each frame by state.m into state.scrolled.
SphereGrid Sphere;  // U and V only

// Steps of about a quarter turn, so GreetsCorner spaces the four corners around one circle as a
// square.
constexpr double kCornerPhase[4] = {0, 1.57, 3.14, 4.71};

}  // namespace

// Bits 8 ... 23 over 65536, so 0 ... 65535/65536: pixel 0x00804000 gives 0x8040 = 32832, about
// 0.501.
float ProfileValue(uint32_t pixel) { return float((pixel >> 8) & 0xFFFF) / 65536; }

void StepBlendCounter(BlendCounter& blend, float dt) {
    // Only the whole part moves into h and the fraction stays in the accumulator: with dt 0.0625,
    // 0 + 12.5 gives h = 12 and leaves 0.5.
    blend.accumulator = float(blend.accumulator + 200 * X(dt));
    const uint8_t h = uint8_t(TruncToInt32(blend.accumulator));  // the low byte
    blend.accumulator = float(blend.accumulator - X(h));
    // The direction is checked before the step, so the counter overshoots: at 128 going up with h
    // = 4 it reaches 132, and only the next call turns it down.
    if (blend.counter < 20) blend.up = true;
    if (blend.counter > 130) blend.up = false;
    blend.counter = uint8_t(blend.up ? blend.counter + h : blend.counter - h);  // wraps modulo 256
}

// A linear blend per value: counter 0 gives first alone and 128 the mean of both; the byte counter
// never reaches 256, so second never shows alone.
void MorphProfile(const float* first, const float* second, uint8_t counter, ProfileMap& map) {
    for (int i = 0; i < kProfileValues; ++i)
        map[size_t(i)] = float((X(second[i]) * counter + X(first[i]) * (256 - counter)) / 256);
}

void FillProfileField(const ProfileMap& map, MetaballField& field) {
    // Does nothing unless the field holds kProfileValues times kProfileSize cells; the loops then
    // walk the cells with x fastest, then y, then z.
    if (field.cells.size() != size_t(kProfileValues) * kProfileSize) return;
    const auto p = [&map](int row, int column) { return map[size_t(row * kProfileSize + column)]; };
    MetaballCell* cell = field.cells.data();
    for (int z = 0; z < kProfileSize; ++z)
        for (int y = 0; y < kProfileSize; ++y)
            for (int x = 0; x < kProfileSize; ++x, ++cell) {
                // Each cell sums three entries of the map: (y, x), (z, x) and (z, y).
                float value = p(y, x);
                value += p(z, x);
                value += p(z, y);
                cell->value = value;
            }
}

void GreetsCorner(double s, int k, uint32_t& x, uint32_t& y) {
    const X angle = X(s) + kCornerPhase[k];
    // A circle of radius 181 around (186, 186) in 16.16: at s = 0, corner 0 is x = 367 times
    // 65536, y = 186 times 65536.
    x = uint32_t(TruncToInt32((181 * Cos(angle) + 186) * 65536));
    y = uint32_t(TruncToInt32((181 * Sin(angle) + 186) * 65536));
}

bool GreetsFacesAway(const Vec3 v[3]) {
    // The z of the cross product of the first two edges, taken in x and y; a positive value marks
    // the winding that is culled.
    const X cross = (X(v[1].x) - v[0].x) * (X(v[2].y) - v[0].y) - (X(v[1].y) - v[0].y) * (X(v[2].x) - v[0].x);
    return cross > 0;
}

void PrecalcGreets() {
    Pictures.first = RequireImage("nod1.tga", kProfileSize, kProfileSize);
    Pictures.second = RequireImage("nod2.tga", kProfileSize, kProfileSize);
    Pictures.greets = RequireImage("greets.tga", 256, 256);
    Pictures.object = RequireImage("t005.tga", 256, 256);
    Pictures.backdrop = RequireImage("t003.tga", 256, 256);
    FillSphereGrid(Sphere, false, AngleScale);
}

void StartGreets(GreetsState& state, double clock) {
    state.blend = BlendCounter{};
    state.lastMark = 0;
    state.distance = 10;
    state.previous = clock;
    // The buffers are made and cleared once per start; scrolled survives StopGreets and is reused
    // here.
    state.depth = std::make_unique<GreetsBuffer>();
    state.buffer = std::make_unique<GreetsBuffer>();
    state.depth->fill(0);
    state.buffer->fill(0);
    state.first.resize(kProfileValues);
    state.second.resize(kProfileValues);
    for (int i = 0; i < kProfileValues; ++i) {
        state.first[size_t(i)] = ProfileValue(Pictures.first[i]);
        state.second[size_t(i)] = ProfileValue(Pictures.second[i]);
    }
    MakeField(kProfileSize, kProfileSize, kProfileSize, -10, 1, -10, 1, -10, 1, state.field);
    state.triangles.assign(kGreetsTriangles, FieldTriangle{});
    if (!state.scrolled) state.scrolled = std::make_unique<TextureGrid>();

    PolygonJob& object = state.objectJob;
    object = PolygonJob{};
    object.mode = RASTER_TEXTURE;
    object.width = 320;
    object.height = 200;
    object.target = FrameBuffer;
    object.texture = Pictures.object;
    object.depthBuffer = View.depthBuffer;
    object.flatColour = 0xFFFFFF;
    for (int i = 0; i < kJobSlots; ++i) object.red[i] = object.green[i] = object.blue[i] = 128;  // not read by mode 2

    PolygonJob& greets = state.greetsJob;
    greets = PolygonJob{};
    greets.mode = RASTER_CLAMPED_TEXTURE;
    greets.count = 4;
    greets.width = kGreetsSize;
    greets.height = kGreetsSize;
    greets.target = state.buffer->data();
    greets.texture = Pictures.greets;
    greets.depthBuffer = state.depth->data();
    greets.flatColour = 0xFFFFFF;
    constexpr int32_t kEdge = 0xFF0000;  // texel 255, 16.16
    // The corners take the whole texture in order (0, 0), (255, 0), (255, 255), (0, 255), the same
    // order as kCornerPhase; every depth is the maximum.
    const int32_t u[4] = {0, kEdge, kEdge, 0}, v[4] = {0, 0, kEdge, kEdge};
    for (int k = 0; k < 4; ++k) greets.depth[k] = 0xFFFFFFFF, greets.u[k] = u[k], greets.v[k] = v[k];

    state.a0 = state.a1 = state.a2 = 0;
    // m stays zero until the first DrawGreetsObject builds it, so the first backdrop scrolls the
    // sphere with a zero matrix.
    state.m = ZeroMatrix();
    SetSurfaceLevel(2.0f);
}

void DrawGreetsBackdrop(GreetsState& state) {
    // Cleared before FrameTick, ready for the object drawn after it; the corners follow the
    // previous tick's clock, turning one radian a second.
    FillPixels(0, View.depthBuffer, PicturePixels);
    // The square over whatever the buffer holds: where it has been, its old pixels stay.
    for (int k = 0; k < 4; ++k) GreetsCorner(ShowClock, k, state.greetsJob.x[k], state.greetsJob.y[k]);
    RasterizePolygon(state.greetsJob);
    ScrollSphereGrid(Sphere, state.m, *state.scrolled);
    GridTextureFlat(*state.scrolled, Pictures.backdrop, FrameBuffer);
    // Only a kGreetsShown square of the buffer, placed at kGreetsShownX, kGreetsShownY, is added
    // over the backdrop row by row.
    for (int row = 0; row < kGreetsShown; ++row)
        AddPixelsSaturating(FrameBuffer + (kGreetsShownY + row) * 320 + kGreetsShownX,
                            state.buffer->data() + row * kGreetsSize, kGreetsShown);
}

void DrawGreetsObject(GreetsState& state) {
    const float dt = float(ShowClock - state.previous);
    state.previous = ShowClock;

    // The field is rebuilt each frame: cleared, filled from the morphed map, then polygonised.
    ClearField(state.field);
    StepBlendCounter(state.blend, dt);
    MorphProfile(state.first.data(), state.second.data(), state.blend.counter, state.map);
    FillProfileField(state.map, state.field);
    const int n = PolygoniseBy(Has3DNow != 0, state.field, state.triangles.data(), kGreetsTriangles);
    state.lastTriangles = n;

    // The object recedes 30 units a second and jumps back to 20 on each new mark: half a second
    // after a mark the distance is 35.
    state.distance = float(state.distance + 30 * X(dt));
    if (uint32_t(state.lastMark) != uint32_t(MusicPosition)) {  // the byte against the 32-bit mark
        state.distance = 20;
        state.lastMark = uint8_t(MusicPosition);
    }
    // Built from the angles before they advance, so each frame shows the turn reached by the
    // previous frame.
    angleMatrix(state.a0, state.a1, state.a2, state.m);

    ClipList<BlobVertex> list;
    for (int i = 0; i < n; ++i) {
        const FieldTriangle& t = state.triangles[size_t(i)];
        Vec3 q[3];
        for (int c = 0; c < 3; ++c) q[c] = ViewPoint(state.m, t.v[c].x, t.v[c].y, t.v[c].z, state.distance);
        if (GreetsFacesAway(q)) continue;
        list.count = 3;
        for (int c = 0; c < 3; ++c)
            list.vertex[c] = {q[c].x, q[c].y, q[c].z, GradientTexel(t.v[c].gx, kGreetsTextureScale),
                              GradientTexel(t.v[c].gy, kGreetsTextureScale)};
        // Back-facing triangles are dropped before clipping; fewer than 3 vertices after clipping
        // leave no triangle to draw.
        if (ClipBlob(list) < 3) continue;
        ProjectAndDraw(list, state.objectJob, 159);
    }

    // a0 turns 1 radian and a1 1.5 radians a second; a2 stays 0.
    state.a0 = float(state.a0 + X(dt));
    state.a1 = float(state.a1 + X(1.5) * dt);
}

void StopGreets(GreetsState& state) {
    // scrolled is kept; StartGreets reuses it if present.
    FreeField(state.field);
    state.triangles.clear();
    state.triangles.shrink_to_fit();
    state.first.clear();
    state.second.clear();
    state.buffer.reset();
    state.depth.reset();
}

void RunGreets() {
    GreetsState state;
    // This tick gives StartGreets a current clock; the backdrop then draws before each tick and
    // the object after it, and the end mark is tested after PresentFrame, so at least one frame
    // shows.
    FrameTick();
    StartGreets(state, ShowClock);
    for (;;) {
        DrawGreetsBackdrop(state);
        FrameTick();
        DrawGreetsObject(state);
        PresentFrame(Display, 0);
        if (MusicPosition == kGreetsEndMark) break;
    }
    StopGreets(state);
}

// The ray-traced desert and water: the ray set-up, the ball and plane traces with shadows, the
// reflection and the haze, the doubling into SecondBuffer and the four-neighbour smoothing.
#include "parts/desert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assets/image.h"
#include "render/fixedpoint.h"
#include "render/parallel.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "screenops/pixels.h"
#include "video/display.h"

namespace {

using X = X87Float;

constexpr int kWorkWidth = 320, kWorkHeight = 200;

int Columns = 160, Rows = 100;
std::vector<DesertRay> Rays;
DesertScene Scene;

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Red, green, blue as floats; each component truncated into its byte of the packed colour.
uint32_t Pack(const float colour[3]) {
    return uint32_t(colour[0]) << 16 | uint32_t(colour[1]) << 8 | uint32_t(colour[2]);
}
// 0 ... 255 (NaN, which this scene never makes, gives 0 rather than an undefined conversion).
float Clamp255(float c) { return c > 0 ? (c < 255 ? c : 255) : 0; }

// |trunc(c)| mod 256, without overflow for any float (NaN and out-of-range give 0x80000000).
int TexelIndex(float c) { return int(std::llabs(int64_t(TruncToInt32(c))) & 255); }

constexpr int32_t kNone = -1;  // no hit; colours are 0 ... FFFFFFh

// The ball test of TraceBall: the nearer root, if it is positive and below the ray's nearest
// distance, becomes the nearest distance and the hit point. Shadow tests need nothing more.
inline bool HitBall(const DesertBall& ball, DesertRay& ray) {
    const Vec3 oc = ray.origin - ball.centre;
    const float b = 2 * Dot(ray.direction, oc);
    const float c = Dot(oc, oc) - ball.radius * ball.radius;
    if (b * b - 4 * Dot(ray.direction, ray.direction) * c < 0) return false;
    const float s = std::sqrt(b * b / 4 - c);  // the direction taken as unit length
    const float t = std::min(s - b / 2, -b / 2 - s);
    // A ray starting inside the ball misses it (t <= 0); a NaN root misses too.
    if (!(t < ray.nearest) || t <= 0) return false;
    ray.nearest = t;
    ray.hit = ray.origin + ray.direction * t;
    return true;
}

// TracePlane, with kNone for none.
inline int32_t PlaneColour(const DesertScene& scene, DesertRay& ray, const DesertPlane& plane) {
    const Vec3 n = plane.normal, o = ray.origin, d = ray.direction;
    const double t = -(double(n.x) * o.x + double(n.y) * o.y + double(n.z) * o.z + plane.d) /
                     (double(n.x) * d.x + double(n.y) * d.y + double(n.z) * d.z);
    // A ray lying in the plane (0 / 0) misses it as well.
    if (!(t < kDesertFar && t > 0)) return kNone;
    ray.hit = {float(o.x + t * d.x), float(o.y + t * d.y), float(o.z + t * d.z)};
    // |trunc| mirrors the texture about x = 0 and z = 0 (intended).
    const uint32_t texel = plane.texture[size_t(TexelIndex(ray.hit.z) * kDesertTextureSize + TexelIndex(ray.hit.x))];

    Vec3 l = ray.hit - scene.light;
    const float distance = std::sqrt(Dot(l, l));
    l = {l.x / distance, l.y / distance, l.z / distance};
    ray.direction = {-l.x, -l.y, -l.z};
    ray.origin = ray.hit;
    ray.nearest = distance;
    const bool shadow = HitBall(scene.ball, ray);  // TraceBall without reflection

    float colour[3] = {0, 0, 0};
    if (!shadow) {
        const float lit = Dot(n, l) * 255;  // > 0 for every point this scene's light reaches
        float components[3];
        DesertTexel(texel, components);
        for (int c = 0; c < 3; ++c) colour[c] = components[c] * lit;
    }
    colour[2] = float(colour[2] + std::fabs(0.25 * t));
    for (float& c : colour) c = Clamp255(c);
    ray.origin = o;
    ray.direction = d;
    return int32_t(Pack(colour));
}

// The colour of a ball hit: the ball's own colour, what the ray sent on from the hit point
// meets, and the haze.
uint32_t BallColour(const DesertScene& scene, DesertRay& ray) {
    const DesertBall& ball = scene.ball;
    float colour[3] = {ball.colour[0] * 255, ball.colour[1] * 255, ball.colour[2] * 255};
    const Vec3 n = {(ray.hit.x - ball.centre.x) / ball.radius, (ray.hit.y - ball.centre.y) / ball.radius,
                    (ray.hit.z - ball.centre.z) / ball.radius};
    const Vec3 origin = ray.origin, direction = ray.direction;
    ray.direction = n * 2 - direction;  // not a true mirror direction, not normalised (intended)
    ray.origin = ray.hit;
    int32_t seen = PlaneColour(scene, ray, scene.floor);
    if (seen == kNone) seen = PlaneColour(scene, ray, scene.ceiling);
    if (seen != kNone) {
        colour[0] += float(seen >> 16 & 255);
        colour[1] += float(seen >> 8 & 255);
        colour[2] += float(seen & 255);
    } else {
        colour[2] += 255;
    }
    ray.origin = origin;
    ray.direction = direction;
    // The haze reads the hit point the reflected trace (or its shadow test) left behind.
    colour[2] += std::fabs(0.25f * (ray.hit.z - ray.origin.z));
    for (float& c : colour) c = Clamp255(c);
    return Pack(colour);
}

}  // namespace

std::optional<uint32_t> TraceBall(const DesertScene& scene, DesertRay& ray, bool reflect) {
    if (!HitBall(scene.ball, ray)) return std::nullopt;
    if (!reflect) return 0u;  // shadow tests: only hit or none
    return BallColour(scene, ray);
}

std::optional<uint32_t> TracePlane(const DesertScene& scene, DesertRay& ray, const DesertPlane& plane) {
    const int32_t colour = PlaneColour(scene, ray, plane);
    if (colour == kNone) return std::nullopt;
    return uint32_t(colour);
}

uint32_t TraceDesertRay(const DesertScene& scene, DesertRay& ray) {
    ray.nearest = kDesertFar;
    if (HitBall(scene.ball, ray)) return BallColour(scene, ray);
    int32_t colour = PlaneColour(scene, ray, scene.floor);
    if (colour == kNone) colour = PlaneColour(scene, ray, scene.ceiling);
    return colour == kNone ? kDesertSky : uint32_t(colour);
}

void MakeDesertRays(DesertRay* rays, int columns, int rows, float x, float y, float z, float heading,
                    float pitch, float bank) {
    const Matrix3 m = hpbMatrixInverse(heading, pitch, bank);
    const float width = float(columns);  // both axes over the column count: square pixels
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const float vx = float(j - columns / 2) / width, vy = float(i - rows / 2) / width;
            const float length = std::sqrt(vx * vx + vy * vy + 1);
            DesertRay& ray = rays[i * columns + j];
            ray.origin = {x, y, z};
            ray.direction = transformVector(m, {vx / length, vy / length, 1 / length});
        }
}

namespace {

constexpr int kPixels = kWorkWidth * kWorkHeight;
constexpr int kTopEnd = 322;          // pixels 0 ... 321: (right + below) / 2
constexpr int kBottomStart = 63678;   // pixels 63678 ... 63999: (left + above) / 2
constexpr uint32_t kEvenBytes = 0x00FF00FF;

// Per byte (a + b) / 2 and (a + b + c + d) / 4, the bytes summed in 16-bit lanes two at a time.
uint32_t MeanOf2(uint32_t a, uint32_t b) {
    const uint32_t even = ((a & kEvenBytes) + (b & kEvenBytes)) >> 1 & kEvenBytes;
    const uint32_t odd = ((a >> 8 & kEvenBytes) + (b >> 8 & kEvenBytes)) >> 1 & kEvenBytes;
    return even | odd << 8;
}
uint32_t MeanOf4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t even = ((a & kEvenBytes) + (b & kEvenBytes) + (c & kEvenBytes) + (d & kEvenBytes)) >> 2 & kEvenBytes;
    const uint32_t odd =
        ((a >> 8 & kEvenBytes) + (b >> 8 & kEvenBytes) + (c >> 8 & kEvenBytes) + (d >> 8 & kEvenBytes)) >> 2 & kEvenBytes;
    return even | odd << 8;
}

// Pixels from ... to - 1 of the smoothing below.
void SmoothPixels(const uint32_t* s, uint32_t* d, int from, int to) {
    for (int i = from; i < std::min(to, kTopEnd); ++i) d[i] = MeanOf2(s[i + 1], s[i + kWorkWidth]);
    for (int i = std::max(from, kTopEnd); i < std::min(to, kBottomStart); ++i)
        d[i] = MeanOf4(s[i - kWorkWidth], s[i - 1], s[i + 1], s[i + kWorkWidth]);
    for (int i = std::max(from, kBottomStart); i < to; ++i) d[i] = MeanOf2(s[i - 1], s[i - kWorkWidth]);
}

}  // namespace

void SmoothToWork(const uint32_t* s, uint32_t* d) {
    // Every pixel is read from s alone, so the rows are shared between two threads.
    ParallelFor(kWorkHeight, [&](int begin, int end) { SmoothPixels(s, d, begin * kWorkWidth, end * kWorkWidth); });
}

void SmoothToWorkReference(const uint32_t* s, uint32_t* d) {
    auto at = [&](int i, int c) { return s[i] >> (8 * c) & 255u; };
    for (int i = 0; i < kPixels; ++i) {
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
            uint32_t v;
            if (i < kTopEnd) v = (at(i + 1, c) + at(i + kWorkWidth, c)) / 2;
            else if (i < kBottomStart)
                v = (at(i - kWorkWidth, c) + at(i - 1, c) + at(i + 1, c) + at(i + kWorkWidth, c)) / 4;
            else v = (at(i - 1, c) + at(i - kWorkWidth, c)) / 2;
            pixel |= v << (8 * c);
        }
        d[i] = pixel;
    }
}

std::vector<uint32_t> DesertTexture(const uint32_t* picture) {
    return std::vector<uint32_t>(picture, picture + size_t(kDesertTextureSize) * kDesertTextureSize);
}

void DesertTexel(uint32_t texel, float components[3]) {
    components[0] = float(texel >> 16 & 255) * 0.00390625f;
    components[1] = float(texel >> 8 & 255) * 0.00390625f;
    components[2] = float(texel & 255) * 0.00390625f;
}

DesertMoment DesertMomentAt(double partTime) {
    const X t = partTime;
    DesertMoment m;
    m.light = {float(80 * Cos(5 * t)), -90, float(40 * Sin(5 * t))};
    X e = 30 * Cos(3 * t);
    if (e > 0) e = -e;
    m.ballY = float(e - 20);
    const float frames = float(30 * t);  // 30 frames a second
    const float a = frames * DEG_TO_RAD;
    const X sinA = Sin(X(a)), cosA = Cos(X(a));
    m.camera = {float(100 * sinA), float(25 * Sin(4 * X(a)) - 60), float(-cosA * (50 * cosA + 100))};
    m.heading = frames;
    m.pitch = float(20 * sinA);
    return m;
}

void PrecalcDesert(int columns, int rows) {
    Columns = std::clamp(columns, 1, kWorkWidth);
    Rows = std::clamp(rows, 1, kWorkHeight);
    Rays.assign(size_t(Columns) * Rows, DesertRay{});
    Scene.light = {0, -90, 0};
    Scene.ball = {{0, 10, 0}, 20, {0, 0, 0}};
    Scene.floor.normal = {0, 1, 0};
    Scene.floor.d = 0;
    Scene.ceiling.normal = {0, -1, 0};
    Scene.ceiling.d = -110;
    MakeDesertRays(Rays.data(), Columns, Rows, 0, -10, -150, 0, 0, 1);
    Scene.floor.texture = DesertTexture(RequireImage("desert.tga", 256, 256));
    Scene.ceiling.texture = DesertTexture(RequireImage("water.tga", 256, 256));
}

void DrawDesertFrame(double partTime, uint32_t* colours) {
    const DesertMoment m = DesertMomentAt(partTime);
    Scene.light = m.light;
    Scene.ball.centre.y = m.ballY;
    MakeDesertRays(Rays.data(), Columns, Rows, m.camera.x, m.camera.y, m.camera.z, m.heading, m.pitch, 0);
    // Every ray is traced on its own (the scene is only read), so two threads share them.
    ParallelFor(int(Rays.size()), [&](int begin, int end) {
        for (int k = begin; k < end; ++k) colours[k] = TraceDesertRay(Scene, Rays[size_t(k)]);
    });
    // Each traced pixel covers a 2 x 2 block (only blocks inside the picture are written).
    for (int r = 0; r < Rows && 2 * r + 1 < kWorkHeight; ++r)
        for (int c = 0; c < Columns && 2 * c + 1 < kWorkWidth; ++c) {
            const uint32_t colour = colours[r * Columns + c];
            uint32_t* block = SecondBuffer + 2 * r * kWorkWidth + 2 * c;
            block[0] = block[1] = block[kWorkWidth] = block[kWorkWidth + 1] = colour;
        }
    SmoothToWork(SecondBuffer, FrameBuffer);
}

void RunDesert() {
    // No FrameTick has run since the second module started: ShowClock still holds the first
    // module's last time, and the part's clock counts from there (kept as the show has it).
    const double start = ShowClock - 1.0;
    std::vector<uint32_t> colours(Rays.size());
    while (MusicPosition != kDesertEndMark) {
        FillPixels(0, FrameBuffer, PicturePixels);
        FrameTick();
        DrawDesertFrame(ShowClock - start, colours.data());
        PresentFrame(Display, 0);
    }
}

// The ray-traced desert and water: a black mirror ball bouncing between a textured desert floor
// and a water ceiling, lit by a circling point light, traced at 160 x 100 rays, doubled into
// SecondBuffer and smoothed into the FrameBuffer. Screen coordinates: y grows downwards, the
// floor is the plane y = 0 and the ceiling y = -110.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "scene/vecmath.h"

// One traced ray.
struct DesertRay {
    Vec3 origin;
    Vec3 direction;
    float nearest = 0;  // the nearest distance a ball hit must be below
    Vec3 hit;           // the last hit point
};

struct DesertBall {
    Vec3 centre;
    float radius = 0;
    float colour[3] = {};  // red, green, blue, 0 ... 1
};

inline constexpr int kDesertTextureSize = 256;

// The points P with normal · P + d = 0, textured with 256 x 256 texels of (red, green, blue)
// components 0 ... 0.99609375: each byte of the picture's pixel times 1/256. The texels are kept
// as the picture's 32-bit pixels and converted where they are read (exact in single precision:
// the same floats, a third of the memory).
struct DesertPlane {
    Vec3 normal;
    float d = 0;
    std::vector<uint32_t> texture;  // row-major, 0x00RRGGBB
};

// Everything a ray can meet.
struct DesertScene {
    Vec3 light;
    DesertBall ball;
    DesertPlane floor;    // normal (0, 1, 0), d = 0: the desert
    DesertPlane ceiling;  // normal (0, -1, 0), d = -110: the water
};

inline constexpr float kDesertFar = 64000;   // the nearest distance a primary ray starts with
inline constexpr uint32_t kDesertSky = 255;  // a ray that meets nothing: pure blue

// Colours are red * 65536 + green * 256 + blue.
// The ball: the nearer root of the ray and the sphere (the direction taken as unit length),
// if it is positive and below the ray's nearest distance; then the ray's nearest distance and
// hit point are set. With reflect, the ray is sent on along 2N - D from the hit point to the
// floor, else the ceiling (or the sky, 255 blue) and the haze |0.25 (hit z - origin z)| is
// added to blue. Without reflect (shadow tests) only hit or none matters.
std::optional<uint32_t> TraceBall(const DesertScene& scene, DesertRay& ray, bool reflect);
// A plane at t = -(N·O + d) / (N·D), computed in double precision, when 0 < t < 64000 (the
// ray's nearest distance is not consulted): the texel at (|trunc x| mod 256, |trunc z| mod 256),
// lit by N·L x 255 unless the ball lies between the point and the light, plus the haze
// |0.25 t| in blue, each component at most 255.
std::optional<uint32_t> TracePlane(const DesertScene& scene, DesertRay& ray, const DesertPlane& plane);
// One primary ray: the ball, else the floor, else the ceiling, else pure blue.
uint32_t TraceDesertRay(const DesertScene& scene, DesertRay& ray);

// Rays of a columns x rows picture from (x, y, z): row i, column j looks along the unit vector of
// ((j - columns / 2) / columns, (i - rows / 2) / columns, 1) turned by hpbMatrixInverse (angles
// in degrees). rays has columns x rows entries, row after row.
void MakeDesertRays(DesertRay* rays, int columns, int rows, float x, float y, float z, float heading,
                    float pitch, float bank);

// The four-neighbour smoothing of a 320 x 200 picture, per byte, neighbours in linear pixel
// order: pixels 0 ... 321 (right + below) / 2, pixels 322 ... 63677 (above + left + right +
// below) / 4, pixels 63678 ... 63999 (left + above) / 2, divisions truncating.
void SmoothToWork(const uint32_t* source, uint32_t* destination);
// The same, byte by byte as stated (the reference the fast one is compared with).
void SmoothToWorkReference(const uint32_t* source, uint32_t* destination);

// A 256 x 256 picture as plane texels.
std::vector<uint32_t> DesertTexture(const uint32_t* picture);
// The (red, green, blue) components of a texel: each byte times 1/256 (0.00390625).
void DesertTexel(uint32_t texel, float components[3]);

// The moving parts at part time T = ShowClock - (the ShowClock seen on entering the part - 1).
struct DesertMoment {
    Vec3 light;        // (80 cos 5T, -90, 40 sin 5T)
    float ballY;       // -|30 cos 3T| - 20: resting on the floor when cos 3T = 0
    Vec3 camera;       // (100 sin A, 25 sin 4A - 60, -cos A (50 cos A + 100)), A = 30 T degrees
    float heading;     // 30 T degrees
    float pitch;       // 20 sin A degrees
};
DesertMoment DesertMomentAt(double partTime);

// The sync mark that ends the part (the show checks that its module has it).
inline constexpr int kDesertEndMark = 240;
void PrecalcDesert(int columns, int rows);
// Plays frames while the sync mark is not 240 (tested before each frame).
void RunDesert();
// One frame at part time T: trace into the colour buffer, double into SecondBuffer, smooth into
// the FrameBuffer. colours has room for the traced picture.
void DrawDesertFrame(double partTime, uint32_t* colours);

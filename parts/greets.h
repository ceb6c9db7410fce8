// Greetings and the morphing profile object: a greetings square turning in its own buffer, added
// over a scrolling sphere, and in front a solid extruded from a 21 x 21 profile that morphs
// between two pictures, spins, recedes and snaps back on every sync mark. Its precalculation,
// its frame loop and the frame's steps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "parts/sphere_grid.h"
#include "render/metaballs.h"
#include "render/raster.h"
#include "screenops/grid.h"

// The sync mark that ends the part (the show checks that its module has it).
inline constexpr int kGreetsEndMark = 238;
void PrecalcGreets();
// Plays frames until the sync mark reads kGreetsEndMark after a frame is presented.
void RunGreets();

inline constexpr int kGreetsSize = 371;         // GreetsBuffer: 371 x 371 pixels
inline constexpr int kGreetsShown = 184;        // its top-left 184 x 184 are added to the picture
inline constexpr int kGreetsShownX = 136, kGreetsShownY = 16;
inline constexpr int kProfileSize = 21;         // profiles and the field: 21 points a side
inline constexpr int kProfileValues = kProfileSize * kProfileSize;
inline constexpr int kGreetsTriangles = 20000;
inline constexpr float kGreetsTextureScale = 3388608;

using GreetsBuffer = std::array<uint32_t, kGreetsSize * kGreetsSize>;
// 21 rows of 21 heights, P[row][column] at row x 21 + column.
using ProfileMap = std::array<float, kProfileValues>;

// A profile pixel's height: ((pixel >> 8) & 0xFFFF) / 65536, red / 256 + green / 65536.
float ProfileValue(uint32_t pixel);

// The blend counter swinging between about 20 and 130.
struct BlendCounter {
    float accumulator = 0;
    uint8_t counter = 0;
    bool up = true;
};
// accumulator += 200 dt; h = low byte of trunc(accumulator); accumulator -= h; below 20 the
// direction turns up, above 130 down; the counter moves by h that way, modulo 256.
void StepBlendCounter(BlendCounter& blend, float dt);

// map[i] = (second[i] x counter + first[i] x (256 - counter)) / 256.
void MorphProfile(const float* first, const float* second, uint8_t counter, ProfileMap& map);
// The cell at indices (x, y, z) gets P[y][x] + P[z][x] + P[z][y], added in that order.
void FillProfileField(const ProfileMap& map, MetaballField& field);

// The greetings square's corner k (0 ... 3) at clock s in GreetsBuffer, 16.16:
// (181 cos(s + phi_k) + 186, 181 sin(s + phi_k) + 186), phi = 0, 1.57, 3.14, 4.71.
void GreetsCorner(double s, int k, uint32_t& x, uint32_t& y);

// True when the view-space triangle faces away: (X1 - X0)(Y2 - Y0) - (Y1 - Y0)(X2 - X0) > 0.
bool GreetsFacesAway(const Vec3 v[3]);

// Everything the loop carries from frame to frame.
struct GreetsState {
    double previous = 0;
    BlendCounter blend;
    float distance = 10;
    uint8_t lastMark = 0;
    float a0 = 0, a1 = 0, a2 = 0;  // a2 stays 0
    Matrix3 m = ZeroMatrix();      // the previous frame's matrix, zero before the first frame
    std::unique_ptr<GreetsBuffer> depth, buffer;  // the square's depth array (never read), GreetsBuffer
    std::vector<float> first, second;             // the two profiles' heights
    ProfileMap map{};
    MetaballField field;
    std::vector<FieldTriangle> triangles;
    std::unique_ptr<TextureGrid> scrolled;
    PolygonJob objectJob, greetsJob;
    int lastTriangles = 0;
};

// The set-up after the first FrameTick, with its clock.
void StartGreets(GreetsState& state, double clock);
// A frame is split around its FrameTick: the square, the backdrop and the greetings first
// (with ShowClock as the previous FrameTick left it), then the object.
void DrawGreetsBackdrop(GreetsState& state);
void DrawGreetsObject(GreetsState& state);
void StopGreets(GreetsState& state);

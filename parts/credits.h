// The credits scene: a texture rippled by two moving circular waves, a scene rendered over it
// and one of six credit pictures added on top; ends when the scene passes its last frame.
#pragma once

#include <cstdint>
#include <memory>

struct TextureGrid;

inline constexpr int kRippleColumns = 42;
inline constexpr int kRippleRows = 27;

// Heights in signed 16.16 texels, row-major, 42 a row.
struct RippleField {
    int32_t height[kRippleColumns * kRippleRows];
    int32_t& at(int column, int row) { return height[row * kRippleColumns + column]; }
    int32_t at(int column, int row) const { return height[row * kRippleColumns + column]; }
};

// Clears the field and adds both waves at clock T (t is T in single precision):
// first  centre (16 + 10 sin T, 16 + 6 sin 1.4T), height += 2^24 sin(0.35 d + t);
// second centre (16 + 16 sin T, 16 + 30 sin 0.4T), height += 2^24 sin(0.5 sin(0.5T) d + t);
// d the distance of the point from the centre, each sum truncated toward zero.
void FillRipples(RippleField& field, double clock);

// U and V of grid point (c, r) are the height differences to the right and below, plus 128 texels.
void FillRippleGrid(const RippleField& field, TextureGrid& grid);

// Which credit picture (0 ... 5) shows at the frame: n while frame < (n + 1) L / 7, L the last frame.
int CreditIndex(float frame, int32_t previewLastFrame);

// FrameBuffer := FrameBuffer + picture per byte, saturating at 255, over all 64000 pixels.
void AddPicture(const uint32_t* picture);

// The frame loop's state: the previous clock, the scene's frame, the field and the grid.
struct CreditsRun {
    CreditsRun();
    ~CreditsRun();
    double previous = 0;
    float frame = 0;
    std::unique_ptr<RippleField> field;
    std::unique_ptr<TextureGrid> grid;
};
void StartCredits(CreditsRun& run);
// The rippled texture at the current ShowClock (the previous frame's tick), covering every pixel.
void DrawCreditsBackdrop(CreditsRun& run);
// After FrameTick: the scene over the backdrop and the credit picture its frame selects.
void DrawCreditsScene(CreditsRun& run);
// Whether the scene goes on: its last frame (unsigned, as a double) >= frame.
bool CreditsGoOn(const CreditsRun& run);

void PrecalcCredits();
void RunCredits();

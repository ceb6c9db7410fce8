// The opening walk scenes: three walking-figure scenes mixed with swinging full-screen pictures
// and a flickering motion-blurred sprite; ends on sync mark 254.
#pragma once

#include <cstdint>

inline constexpr int kOpeningSprites = 8;
inline constexpr int kOpeningFaders = 4;

// The swing of the picture weight: each low extreme moves on both the picture and the sprite,
// each high extreme the sprite only. The indices are held at the last picture and sprite.
struct OpeningSwing {
    bool low = false;
    bool high = false;
    int32_t faderIndex = 0;   // 0 ... 3
    int32_t spriteIndex = 0;  // 0 ... 7
};
void StepOpeningSwing(OpeningSwing& swing, int32_t weight);

// trunc(sin(1.5 clock) * 64) + 170, 106 ... 234.
int32_t OpeningWeight(double clock);

// Draws the eight sprite positions from ShowRandom: x := r mod 100 + 10, then y := r mod 155 + 10.
void DrawOpeningPositions(int32_t (&x)[kOpeningSprites], int32_t (&y)[kOpeningSprites]);

// The frame loop's state: the swing, the previous clock and the scene (0 ... 2) at its frame.
struct OpeningRun {
    OpeningSwing swing;
    double previous = 0;
    int scene = 0;
    float frame = 0;
};
// Moves to scene s at its preview first frame.
void StartOpeningScene(OpeningRun& run, int scene);
// One frame after FrameTick: the scene over the previous frame, the picture mix and the sprite.
void DrawOpeningFrame(OpeningRun& run);

// The sync mark that ends the part (the show checks that its module has it).
inline constexpr int kOpeningWalkEndMark = 254;
void PrecalcOpeningWalk();
void RunOpeningWalk();

// The fly scenes: four scenes on black with a motion-blurred sprite that changes at each extreme
// of a slow swing; ends when the fourth scene has played 70 % of its range.
#pragma once

#include <cstdint>

inline constexpr int kFlySprites = 6;

// Each extreme of the swing moves on to the next sprite, held at the last one.
struct FlySwing {
    bool low = false;
    bool high = false;
    int32_t spriteIndex = 0;  // 0 ... 5
};
void StepFlySwing(FlySwing& swing, int32_t weight);

// trunc(sin(0.9 clock) * 64) + 170, 106 ... 234.
int32_t FlyWeight(double clock);

// Draws the six sprite positions from ShowRandom: x := r mod 110 + 10, then y := r mod 157 + 3.
void DrawFlyPositions(int32_t (&x)[kFlySprites], int32_t (&y)[kFlySprites]);

// The fourth scene plays while frame <= 0.7 * its last frame.
bool FlyLastSceneGoesOn(float frame, float lastFrame);

// The frame loop's state: the swing, the previous clock and the scene (0 ... 3) at its frame.
struct FlyRun {
    FlySwing swing;
    double previous = 0;
    int scene = 0;
    float frame = 0;
};
void StartFlyScene(FlyRun& run, int scene);
// One frame after FrameTick: black, the scene and the sprite.
void DrawFlyFrame(FlyRun& run);

void PrecalcFlyScenes();
void RunFlyScenes();

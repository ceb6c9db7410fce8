// The poem walk scenes and the closing caption: four walk scenes leaving trails over their poem
// pictures, then the caption alone on black fading out over five seconds.
#pragma once

#include <cstdint>

inline constexpr int kCaptionWidth = 280;
inline constexpr int kCaptionHeight = 73;
inline constexpr int kCaptionX = 20;
inline constexpr int kCaptionY = 63;

// Clears the 320 x 200 picture and copies the 280 x 73 caption to columns 20 ... 299, rows 63 ... 135.
void PlaceCaption(const uint32_t* caption, uint32_t* picture);

// min(trunc(elapsed * 51), 255): the black picture's weight; the caption shows at
// (255 - weight) / 256.
int32_t CaptionFadeWeight(double elapsed);

// The scene loop's state: the previous clock and the scene (0 ... 3) at its frame.
struct PoemRun {
    double previous = 0;
    int scene = 0;
    float frame = 0;
};
void StartPoemScene(PoemRun& run, int scene);
// One frame after FrameTick: the scene over the previous frame, pulled towards its poem.
void DrawPoemFrame(PoemRun& run);
// One caption frame after FrameTick: the SecondBuffer's caption faded by the time since start.
void DrawCaptionFrame(double start);

void PrecalcPoemWalk();
void RunPoemWalk();

// A 128 x 128 picture drawn scaled to any size, added to a 320-pixel-wide picture with
// saturation and clipped to the clip rectangle.
#pragma once

#include <cstdint>

#include "screenops/simdpath.h"

inline constexpr int32_t ScaledSpriteSize = 128;  // source pixels per row and rows

struct SpriteClip {
    int32_t width = 320;   // columns 0 ... width - 1 are drawn
    int32_t height = 200;  // rows 0 ... height - 1 are drawn
};
extern SpriteClip ScaledSpriteClip;

// Sets the clip rectangle (the show sets 320 x 200 at start-up). It is kept inside the
// 320 x 200 destination: larger values are taken as 320 and 200, negative ones as 0.
void SetScaledSpriteClip(int32_t width, int32_t height);

// Draws the source scaled to width x height pixels with its top-left corner at (x, y), adding
// each texel to the destination per byte with saturation at 255. Steps are 128 texels in 16.16
// over the size (800000h / size); clipped columns and rows are skipped, not squeezed. A width
// or height below 1 draws nothing.
void ScaledSpriteAdd(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source,
                     uint32_t* destination);

using ScaledSpriteAddFn = void (*)(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source,
                                   uint32_t* destination);
extern const PathTable<ScaledSpriteAddFn> ScaledSpriteAddPaths;

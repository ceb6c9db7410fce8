// Sprites blurred sideways by a running box sum and added to a picture with saturation.
#pragma once

#include <array>
#include <cstdint>

#include "screenops/simdpath.h"

struct BlurSprite {
    int32_t width = 0;               // pixels per row
    int32_t height = 0;              // rows
    uint32_t radius = 0;             // blur radius in pixels; 1 ... 500 draws, anything else draws nothing
    const uint32_t* pixels = nullptr;  // width * height pixels, rows top to bottom
};

inline constexpr uint32_t MaxBlurRadius = 500;

// Program-wide blur state, set by SetupBlur.
struct BlurState {
    int32_t width = 0;   // destination row width in pixels; 0 until SetupBlur (nothing is drawn)
    int32_t height = 0;  // destination rows; output outside width * height pixels is dropped
    // [r - 1] = the integer nearest to 65536 / (2r + 1): 1 / (window length) in 0.16 fixed point.
    std::array<uint16_t, MaxBlurRadius> multipliers{};
};
extern BlurState Blur;

// Records the destination size (the show uses 320 x 200) and fills the multiplier table.
// A width or height below 1 records 0 x 0, so nothing is drawn.
void SetupBlur(int32_t width, int32_t height);

// Adds the sprite, blurred sideways over 2r + 1 pixels, to the destination: destination pixel
// x + s of row y + j gains the mean of sprite pixels s - r ... s + r of row j (0 outside the
// sprite), per byte with saturation. Each sprite row covers columns x - r ... x + width + r - 1;
// the destination is one linear array of rows Blur.width long, so output past a row's right
// edge lands at the start of the next row (kept on purpose, as the show drew it). Output before the
// first or after the last pixel of the picture is dropped.
void BlurSpriteAdd(int32_t x, int32_t y, const BlurSprite& sprite, uint32_t* destination);

using BlurSpriteAddFn = void (*)(int32_t x, int32_t y, const BlurSprite& sprite, uint32_t* destination);
extern const PathTable<BlurSpriteAddFn> BlurSpriteAddPaths;

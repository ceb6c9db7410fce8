// Grid texture mapping: a 256 x 256 texture drawn over the whole 320 x 200 picture through a
// 41 x 26 grid of texture coordinates (and shades) at the corners of 8 x 8 pixel blocks.
#pragma once

#include <cstdint>

#include "screenops/simdpath.h"

inline constexpr int GridColumns = 41;  // grid points at x = 0, 8, ... 320
inline constexpr int GridRows = 26;     // grid points at y = 0, 8, ... 200
inline constexpr int GridPoints = GridColumns * GridRows;

// Three planes of 41 x 26 entries, row-major, back to back.
struct TextureGrid {
    int32_t u[GridPoints];      // texture column, signed 16.16 texels; the texture repeats every 256
    int32_t v[GridPoints];      // texture row, signed 16.16 texels
    uint32_t shade[GridPoints]; // bytes subtracted from the texel's B, G, R and fourth byte, 0 ... 255
};

// In every 8 x 8 block the coordinates are interpolated in 16-bit 8.8 fixed point that wraps
// (intended: the texture repeats; ends of a block row must be less than 128 texels apart).
// destination := texel - shade per byte, saturating at 0.
void GridTexture(const TextureGrid& grid, const uint32_t* texture, uint32_t* destination);
// destination := destination + (texel - shade, saturating at 0), saturating at 255, per byte.
void GridTextureAdd(const TextureGrid& grid, const uint32_t* texture, uint32_t* destination);
// destination := texel; the shade plane is not read.
void GridTextureFlat(const TextureGrid& grid, const uint32_t* texture, uint32_t* destination);

using GridTextureFn = void (*)(const TextureGrid& grid, const uint32_t* texture, uint32_t* destination);
extern const PathTable<GridTextureFn> GridTexturePaths;
extern const PathTable<GridTextureFn> GridTextureAddPaths;
extern const PathTable<GridTextureFn> GridTextureFlatPaths;

// Whole-picture pixel operations: fill, cross-fade of two pictures, saturating add of a picture,
// a picture laid over another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screenops/simdpath.h"

inline constexpr size_t PicturePixels = 320 * 200;  // one FrameBuffer-sized picture

// Stores value into count consecutive 32-bit pixels (or depth values).
void FillPixels(uint32_t value, uint32_t* destination, size_t count);

// For every byte of every pixel of one 320 x 200 picture, with a = weight & 255:
//   D = (P * a + Q * (255 - a)) >> 8   (so a = 255 turns 255 into 254)
// D may be P or Q itself.
void CrossFade(uint32_t weight, const uint32_t* first, const uint32_t* second, uint32_t* destination);

// destination[i] := destination[i] + source[i] per byte, saturating at 255.
void AddPixelsSaturating(uint32_t* destination, const uint32_t* source, size_t count);

// Every non-zero pixel of the overlay replaces the picture's pixel (one 320 x 200 picture); zero
// is transparent.
void OverlayNonZero(const uint32_t* overlay, uint32_t* picture);

using FillPixelsFn = void (*)(uint32_t value, uint32_t* destination, size_t count);
using CrossFadeFn = void (*)(uint32_t weight, const uint32_t* first, const uint32_t* second,
                             uint32_t* destination, size_t count);
using AddPixelsFn = void (*)(uint32_t* destination, const uint32_t* source, size_t count);

// Every path of each routine, for tests and benchmarks (CrossFade's take a pixel count).
extern const PathTable<FillPixelsFn> FillPixelsPaths;
extern const PathTable<CrossFadeFn> CrossFadePaths;
extern const PathTable<AddPixelsFn> AddPixelsPaths;

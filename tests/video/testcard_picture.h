// A colour test card for the display tests and the screenshot tool: bars, ramps and a grid.
#pragma once

#include <cstdint>

namespace testcard {

constexpr uint32_t Pixel(int r, int g, int b) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16; }

// Fills a 320 x 200 picture (bytes B, G, R, unused; the unused byte is set to a non-zero mark).
void Draw(uint32_t* picture);

}  // namespace testcard

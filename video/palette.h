// The VGA palettes of the 8-bit screen formats, loaded into the DAC through its index and
// data ports (3C8h, 3C9h). Entries a palette does not name keep their earlier values.
#pragma once

#include <cstdint>

namespace video {

enum class ScaleColour { Red, Green, Blue, Yellow };

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);  // 0..63 each

// All 256 entries: index r*32 + g*4 + b = (9r, 9g, 21b), r, g 0..7, b 0..3.
void LoadColourCube();
// Entries 0..191: entry i = (i/3, i/3, i/3).
void LoadGreyRamp();
// For i 0..191, v = i/3: entry i/2 := dark(v), then entry i/2 + 96 := light(v).
void LoadColourScale(ScaleColour colour);
// Fake mode 1: entries i, 64 + i, 128 + i = (i,0,0), (0,i,0), (0,0,i) for i 0..63.
void LoadThreeRamps();
// Fake modes 2 and 3: entry r*16 + g = (8r, 4g, 0), r 0..7, g 0..15; entry 128 + i = (0,0,i).
void LoadRedGreenGrid();

}  // namespace video

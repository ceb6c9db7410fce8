// The pixel conversions of PresentFrame: 32-bit work pixels (bytes B, G, R, unused) into every
// screen format, each a short kernel; the 24-bit packer also as an SSE2 twin of the scalar one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/display.h"

namespace video {

// 5-6-5: (R >> 3) << 11 | (G >> 2) << 5 | B >> 3.
inline uint16_t Pixel565(uint32_t p) {
    return static_cast<uint16_t>(((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F));
}
// Colour cube: red bits 7..5, green bits 4..2, blue bits 1..0: (R & E0h) | (G & E0h) >> 3 | B >> 6.
inline uint8_t PixelCube(uint32_t p) {
    return static_cast<uint8_t>(((p >> 16) & 0xE0) | ((p >> 11) & 0x1C) | ((p >> 6) & 0x03));
}
// Scale index 0..189: (B >> 2) + (G >> 2) + (R >> 2).
inline uint8_t PixelScale(uint32_t p) {
    return static_cast<uint8_t>(((p >> 2) & 0x3F) + ((p >> 10) & 0x3F) + ((p >> 18) & 0x3F));
}
// Fake modes' blue row: (B >> 2) + 128; fake mode 1's green and red rows: (G >> 2) + 64, R >> 2.
inline uint8_t FakeBlue(uint32_t p) { return static_cast<uint8_t>(((p >> 2) & 0x3F) + 128); }
inline uint8_t FakeGreen(uint32_t p) { return static_cast<uint8_t>(((p >> 10) & 0x3F) + 64); }
inline uint8_t FakeRed(uint32_t p) { return static_cast<uint8_t>((p >> 18) & 0x3F); }
// Red-green grid index: (G >> 4) + ((R >> 5) << 4).
inline uint8_t FakeRedGreen(uint32_t p) {
    return static_cast<uint8_t>(((p >> 12) & 0x0F) + (((p >> 21) & 0x07) << 4));
}

// Each writes `pixels` pixels from src to dst.
void ConvertTo24Scalar(const uint32_t* src, uint8_t* dst, size_t pixels);
// Eight pixels a step (pixels a multiple of 8); the same bytes as the scalar packer.
void ConvertTo24Sse2(const uint32_t* src, uint8_t* dst, size_t pixels);
bool HaveSse2Packer();  // false where the SSE2 twin is not compiled (it then runs the scalar one)
void ConvertTo16(const uint32_t* src, uint8_t* dst, size_t pixels);
void ConvertToCube(const uint32_t* src, uint8_t* dst, size_t pixels);
void ConvertToScale(const uint32_t* src, uint8_t* dst, size_t pixels);

// The fake modes, from a 320 x 200 picture: modes 1 and 2 into the VGA planes through the map
// mask, mode 3 into the mode 13h window at screen.
void PresentFakeMode1(const uint32_t* work);
void PresentFakeMode2(const uint32_t* work);
void PresentFakeMode3(const uint32_t* work, uint8_t* screen);

// Steps 1 to 4 of PresentFrame (the wait and the conversion), without the scan-out and hook.
void ConvertFrame(const DisplayInfo& info, int wait);

}  // namespace video

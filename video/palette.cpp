// The palettes, written entry by entry through the emulated DAC ports.
#include "video/palette.h"

#include <array>

#include "video/vga.h"

namespace video {

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    EmulatedVga& vga = Vga();
    // The index goes to port 3C8h, then three writes to 3C9h give red, green and blue; each
    // component is 6-bit, 0..63.
    vga.Out8(0x3C8, index);
    vga.Out8(0x3C9, red);
    vga.Out8(0x3C9, green);
    vga.Out8(0x3C9, blue);
}

void LoadColourCube() {
    // Index bits are rrrgggbb: red and green rise in steps of 9 up to 63, blue in steps of 21 up
    // to 63, so index 255 is 63, 63, 63.
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b)
                SetDacEntry(static_cast<uint8_t>(r * 32 + g * 4 + b), static_cast<uint8_t>(9 * r),
                            static_cast<uint8_t>(9 * g), static_cast<uint8_t>(21 * b));
}

void LoadGreyRamp() {
    // Entries 0..191 each repeat a grey level three times: entries 0..2 are 0, 189..191 are 63.
    for (int i = 0; i < 192; ++i) {
        auto v = static_cast<uint8_t>(i / 3);
        SetDacEntry(static_cast<uint8_t>(i), v, v, v);
    }
}

void LoadColourScale(ScaleColour colour) {
    // Each entry is written twice; the later write (v = (2k + 1) / 3) is the one that stays.
    for (int i = 0; i < 192; ++i) {
        auto v = static_cast<uint8_t>(i / 3);
        std::array<uint8_t, 3> dark{}, light{};
        switch (colour) {
            case ScaleColour::Red: dark = {v, 0, 0}, light = {63, v, v}; break;
            case ScaleColour::Green: dark = {0, v, 0}, light = {v, 63, v}; break;
            case ScaleColour::Blue: dark = {0, 0, v}, light = {v, v, 63}; break;
            case ScaleColour::Yellow: dark = {v, v, 0}, light = {63, 63, v}; break;
        }
        // Two consecutive i map to the same k, so entries 0..95 hold the dark half and 96..191 the
        // light half; for k = 10 the kept write comes from i = 21, giving v = 7.
        auto k = static_cast<uint8_t>(i / 2);
        SetDacEntry(k, dark[0], dark[1], dark[2]);
        SetDacEntry(static_cast<uint8_t>(k + 96), light[0], light[1], light[2]);
    }
}

void LoadThreeRamps() {
    for (int i = 0; i < 64; ++i) {
        auto v = static_cast<uint8_t>(i);
        // Three 64-entry ramps: entries 0..63 red, 64..127 green, 128..191 blue.
        SetDacEntry(v, v, 0, 0);
        SetDacEntry(static_cast<uint8_t>(64 + i), 0, v, 0);
        SetDacEntry(static_cast<uint8_t>(128 + i), 0, 0, v);
    }
}

void LoadRedGreenGrid() {
    // Entries 0..127 form an 8 x 16 grid: red in steps of 8 up to 56, green in steps of 4 up to
    // 60.
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 16; ++g)
            SetDacEntry(static_cast<uint8_t>(r * 16 + g), static_cast<uint8_t>(8 * r),
                        static_cast<uint8_t>(4 * g), 0);
    // Entries 128..191 hold a blue ramp from 0 to 63.
    for (int i = 0; i < 64; ++i) SetDacEntry(static_cast<uint8_t>(128 + i), 0, 0, static_cast<uint8_t>(i));
}

}  // namespace video

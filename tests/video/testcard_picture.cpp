// The test card: eight colour bars, red, green, blue and grey ramps, a white grid and a circle.
#include "testcard_picture.h"

namespace testcard {

void Draw(uint32_t* picture) {
    static const uint32_t bars[8] = {Pixel(255, 255, 255), Pixel(255, 255, 0), Pixel(0, 255, 255),
                                     Pixel(0, 255, 0),     Pixel(255, 0, 255), Pixel(255, 0, 0),
                                     Pixel(0, 0, 255),     Pixel(0, 0, 0)};
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint32_t p;
            int level = x * 255 / 319;
            if (y < 80) p = bars[x / 40];
            else if (y < 100) p = Pixel(level, 0, 0);
            else if (y < 120) p = Pixel(0, level, 0);
            else if (y < 140) p = Pixel(0, 0, level);
            else if (y < 160) p = Pixel(level, level, level);
            else p = Pixel(x * 255 / 319, (y - 160) * 255 / 39, 128);  // red-green plane
            int dx = x - 160, dy = y - 100;
            int d2 = dx * dx + dy * dy;
            if ((x % 40 == 0 || y % 40 == 0) || (d2 >= 60 * 60 && d2 < 62 * 62)) p = Pixel(255, 255, 255);
            picture[y * 320 + x] = p | 0x5A000000u;  // the ignored byte carries a mark
        }
    }
}

}  // namespace testcard

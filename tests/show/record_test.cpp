// The recorder's picture conversion: nearest-neighbour scaling into 4:2:0 BT.709 planes.
#include "show/record.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RecordPicture, BlackWhiteAndGreyHaveTheirVideoLevels) {
    EXPECT_EQ(LumaOf(0, 0, 0), 16);
    EXPECT_EQ(LumaOf(255, 255, 255), 235);
    EXPECT_EQ(BlueDifferenceOf(0, 0, 0), 128);
    EXPECT_EQ(RedDifferenceOf(255, 255, 255), 128);
    EXPECT_EQ(BlueDifferenceOf(128, 128, 128), 128);
    EXPECT_EQ(BlueDifferenceOf(0, 0, 255), 240);  // pure blue: the top of the blue difference
    EXPECT_EQ(RedDifferenceOf(255, 0, 0), 240);
    EXPECT_EQ(LumaOf(0, 255, 0), 172);            // 16 + 0.7152 * 219 = 172.6, truncated
}

// A 2 x 2 picture at four times its size: each pixel becomes a 4 x 4 block of its luma, and
// each 2 x 2 chroma block inside one pixel has that pixel's colour.
TEST(RecordPicture, ScalesByNearestNeighbourIntoPlanes) {
    const uint8_t rgb[] = {255, 0, 0, 0, 255, 0,  //
                           0, 0, 255, 255, 255, 255};
    std::vector<uint8_t> yuv(8 * 8 * 3 / 2);
    ScaleToYuv420(rgb, 2, 2, yuv.data(), 8, 8);
    const uint8_t* y = yuv.data();
    const uint8_t* u = y + 64;
    const uint8_t* v = u + 16;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            const uint8_t* p = rgb + ((row / 4) * 2 + col / 4) * 3;
            EXPECT_EQ(y[row * 8 + col], LumaOf(p[0], p[1], p[2])) << row << " " << col;
        }
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            const uint8_t* p = rgb + ((row / 2) * 2 + col / 2) * 3;
            EXPECT_EQ(u[row * 4 + col], BlueDifferenceOf(p[0], p[1], p[2]));
            EXPECT_EQ(v[row * 4 + col], RedDifferenceOf(p[0], p[1], p[2]));
        }
}

// 320 x 200 to 1280 x 960: 200 rows land on 960 (4.8 each), columns four each; a chroma block
// across two source rows takes their mean.
TEST(RecordPicture, UnevenRowsMapToTheNearestSourceRowAndChromaAverages) {
    std::vector<uint8_t> rgb(320 * 200 * 3);
    for (int row = 0; row < 200; ++row)
        for (int col = 0; col < 320; ++col) {
            uint8_t* p = &rgb[(row * 320 + col) * 3];
            p[0] = p[1] = p[2] = static_cast<uint8_t>(row % 2 ? 200 : 0);
        }
    std::vector<uint8_t> yuv(1280 * 960 * 3 / 2);
    ScaleToYuv420(rgb.data(), 320, 200, yuv.data(), 1280, 960);
    for (int row = 0; row < 960; ++row) {
        const int source = row * 200 / 960;
        EXPECT_EQ(yuv[row * 1280 + 77], LumaOf(source % 2 ? 200 : 0, source % 2 ? 200 : 0, source % 2 ? 200 : 0));
    }
    const uint8_t* u = yuv.data() + 1280 * 960;
    for (int row = 0; row < 480; ++row) EXPECT_EQ(u[row * 640 + 5], 128);  // grey stays grey
}

}  // namespace

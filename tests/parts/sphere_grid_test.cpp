// The sphere backdrop grid: the centre ray, the shape of the coordinates, the shade pattern on
// the axes and in the four quadrants, and the scroll.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "parts/sphere_grid.h"
#include "runtime/showstate.h"

namespace {

int Point(int i, int j) { return (i + 13) * GridColumns + (j + 20); }

std::unique_ptr<SphereGrid> Filled(bool shade, uint32_t shadeSentinel = 0xDEADBEEF) {
    auto grid = std::make_unique<SphereGrid>();
    for (uint32_t& s : grid->shade) s = shadeSentinel;
    FillSphereGrid(*grid, shade, AngleScale);
    return grid;
}

TEST(SphereGrid, CentrePointLooksAlongZ) {
    const auto grid = Filled(false);
    // P = (0, 0, 192): latitude 0, longitude pi/2 x 256 / AngleScale x 195536.
    EXPECT_EQ(grid->u[Point(0, 0)], 0);
    EXPECT_EQ(grid->v[Point(0, 0)], 17754996);
    EXPECT_EQ((grid->v[Point(0, 0)] >> 16) & 255, 14);  // texel row 270 mod 256
}

TEST(SphereGrid, LatitudeFollowsTheRowsAndLongitudeTheColumns) {
    const auto grid = Filled(false);
    // The ray's y is i / 20 exactly negated between rows i and -i, and asin is odd.
    for (int i = 1; i <= 12; ++i)
        for (int j : {-20, -7, 0, 13, 20}) EXPECT_EQ(grid->u[Point(i, j)], -grid->u[Point(-i, j)]) << i << "," << j;
    // Down the screen the latitude grows; across it the longitude falls (atan2(z, x) from
    // about pi/2 + 0.7 on the left to pi/2 - 0.7 on the right).
    for (int i = -13; i < 12; ++i) EXPECT_LT(grid->u[Point(i, 5)], grid->u[Point(i + 1, 5)]) << i;
    for (int j = -20; j < 20; ++j) EXPECT_GT(grid->v[Point(-4, j)], grid->v[Point(-4, j + 1)]) << j;
    // Every point lies on the sphere, about 0.7 rad from the axis at the corners.
    const double scale = 256.0 / AngleScale * 195536;
    EXPECT_NEAR(grid->v[Point(0, -20)] / scale, std::acos(-1.0) / 2 + std::atan(20.0 / 23), 1e-6);
    EXPECT_NEAR(grid->u[Point(12, 0)] / (128.0 * 165536), std::asin(0.6 / std::sqrt(1.36)), 1e-6);
}

TEST(SphereGrid, ShadeOnTheAxesAndInTheQuadrants) {
    struct Case {
        int i, j;
        uint32_t shade;
    };
    const Case cases[] = {
        // On the axes N = 256: bytes 0, 1, 1, 1, no darkening.
        {0, 0, 0x01010100}, {0, -20, 0x01010100}, {-13, 0, 0x01010100}, {12, 0, 0x01010100}, {0, 20, 0x01010100},
        // Same signs: N = 256 - trunc(4 sqrt(i j)) in the three low bytes.
        {1, 1, 0xFCFCFC},    // N = 252
        {-1, -1, 0xFCFCFC},
        {2, 2, 0xF8F8F8},    // 248
        {3, 5, 0xF1F1F1},    // 4 sqrt(15) = 15.49: 241
        {-13, -20, 0xC0C0C0},  // 4 sqrt(260) = 64.5: 192 at the top-left corner
        {12, 20, 0xC3C3C3},    // 4 sqrt(240) = 61.97: 195 at the bottom-right corner
        // Opposite signs: the square root of a negative number converts to 0x80000000, so
        // N = 0x80000100 and the word 0x81010100 (bytes 0, 1, 1, 129).
        {-1, 1, 0x81010100}, {1, -1, 0x81010100}, {-13, 20, 0x81010100}, {12, -20, 0x81010100},
    };
    const auto grid = Filled(true);
    for (const Case& c : cases) {
        EXPECT_EQ(SphereShade(c.i, c.j), c.shade) << c.i << "," << c.j;
        EXPECT_EQ(grid->shade[Point(c.i, c.j)], c.shade) << c.i << "," << c.j;
    }
    // Two opposite quadrants hardly darkened, the other two strongly.
    int light = 0, dark = 0;
    for (int i = -13; i <= 12; ++i)
        for (int j = -20; j <= 20; ++j) {
            if (i == 0 || j == 0) continue;
            const uint32_t s = grid->shade[Point(i, j)];
            if ((i < 0) != (j < 0)) light += s == 0x81010100;
            else dark += (s & 0xFF) >= 192 && (s & 0xFF) == (s >> 8 & 0xFF) && (s >> 24) == 0;
        }
    EXPECT_EQ(light, 13 * 20 + 12 * 20);
    EXPECT_EQ(dark, 13 * 20 + 12 * 20);
}

TEST(SphereGrid, WithoutShadeThePlaneIsLeftAlone) {
    const auto grid = Filled(false, 0x12345678);
    for (uint32_t s : grid->shade) ASSERT_EQ(s, 0x12345678u);
    const auto shaded = Filled(true, 0x12345678);
    for (int k = 0; k < GridPoints; ++k) {
        ASSERT_EQ(grid->u[k], shaded->u[k]);
        ASSERT_EQ(grid->v[k], shaded->v[k]);
    }
}

TEST(SphereGrid, ZeroMatrixLeavesTheGridUnscrolled) {
    const auto grid = Filled(true);
    auto scrolled = std::make_unique<TextureGrid>();
    ScrollSphereGrid(*grid, ZeroMatrix(), *scrolled);
    for (int k = 0; k < GridPoints; ++k) {
        ASSERT_EQ(scrolled->u[k], grid->u[k]);
        ASSERT_EQ(scrolled->v[k], grid->v[k]);
        ASSERT_EQ(scrolled->shade[k], grid->shade[k]);
    }
}

TEST(SphereGrid, ScrollAddsTheTwoDiagonalOffsets) {
    auto grid = std::make_unique<SphereGrid>();
    for (int k = 0; k < GridPoints; ++k) grid->u[k] = k, grid->v[k] = -k, grid->shade[k] = uint32_t(k) * 3;
    grid->u[7] = INT32_MAX;  // wraps as a 32-bit add
    Matrix3 m = ZeroMatrix();
    m.m[0][0] = 0.5f;    // latitude: + 8000000
    m.m[1][1] = -0.25f;  // longitude: - 4000000
    m.m[0][1] = m.m[1][0] = m.m[2][2] = 0.9f;  // the other elements are not read
    auto scrolled = std::make_unique<TextureGrid>();
    ScrollSphereGrid(*grid, m, *scrolled);
    for (int k = 0; k < GridPoints; ++k) {
        if (k != 7) {
            ASSERT_EQ(scrolled->u[k], k + 8000000);
        }
        ASSERT_EQ(scrolled->v[k], -k - 4000000);
        ASSERT_EQ(scrolled->shade[k], uint32_t(k) * 3);
    }
    EXPECT_EQ(scrolled->u[7], int32_t(uint32_t(INT32_MAX) + 8000000u));
    // 16000000 x M00 is truncated toward zero: 16000000 x 0.1f = 1600000.02...
    m.m[0][0] = 0.1f;
    m.m[1][1] = -0.1f;
    ScrollSphereGrid(*grid, m, *scrolled);
    EXPECT_EQ(scrolled->u[0], 1600000);
    EXPECT_EQ(scrolled->v[0], -1600000);
}

}  // namespace

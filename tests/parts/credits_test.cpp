// The credits scene: the two-wave ripple field and its grid, the credit picture thresholds and the
// saturating picture add.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "parts/credits.h"
#include "screenops/grid.h"
#include "video/display.h"

namespace {

TEST(CreditsRipple, AtClockZeroOnlyTheFirstWaveRises) {
    // T = 0: both centres at (16, 16), the second wave's frequency sin(0) is 0, so it adds nothing.
    auto field = std::make_unique<RippleField>();
    FillRipples(*field, 0.0);
    struct Case {
        int c, r;
        int32_t height;  // trunc(2^24 sin(0.35 d))
    };
    for (const Case& k : {Case{16, 16, 0}, Case{17, 16, 5752870}, Case{16, 17, 5752870}, Case{20, 19, 16508544},
                          Case{0, 0, 16741113}, Case{41, 26, 12407}})
        EXPECT_EQ(field->at(k.c, k.r), k.height) << k.c << "," << k.r;

    auto grid = std::make_unique<TextureGrid>();
    FillRippleGrid(*field, *grid);
    EXPECT_EQ(grid->u[16 * GridColumns + 16], 5752870 + 0x800000);
    EXPECT_EQ(grid->v[16 * GridColumns + 16], 5752870 + 0x800000);
}

TEST(CreditsRipple, BothWavesSummedBeforeTheDifferences) {
    // Reference values from a double-precision evaluation at T = 1; the field is evaluated in
    // extended precision, so a truncation may differ by one.
    auto field = std::make_unique<RippleField>();
    FillRipples(*field, 1.0);
    struct Case {
        int c, r;
        int32_t height;
    };
    for (const Case& k : {Case{0, 0, -17416779}, Case{16, 16, -30879565}, Case{41, 26, 553563}, Case{7, 20, 19243056}})
        EXPECT_LE(std::abs(field->at(k.c, k.r) - k.height), 1) << k.c << "," << k.r;

    auto grid = std::make_unique<TextureGrid>();
    FillRippleGrid(*field, *grid);
    struct UV {
        int c, r;
        int32_t u, v;
    };
    for (const UV& k : {UV{0, 0, 5276099, 5627146}, UV{16, 16, 8206559, 7847028}, UV{40, 25, 10298076, 10376331}}) {
        EXPECT_LE(std::abs(grid->u[k.r * GridColumns + k.c] - k.u), 2) << k.c << "," << k.r;
        EXPECT_LE(std::abs(grid->v[k.r * GridColumns + k.c] - k.v), 2) << k.c << "," << k.r;
    }
}

TEST(CreditsRipple, LevelFieldShowsTheTextureShiftedBy128Texels) {
    auto field = std::make_unique<RippleField>();
    for (int32_t& h : field->height) h = -123456789;
    auto grid = std::make_unique<TextureGrid>();
    FillRippleGrid(*field, *grid);
    for (int i = 0; i < GridPoints; ++i) {
        ASSERT_EQ(grid->u[i], 0x800000) << i;
        ASSERT_EQ(grid->v[i], 0x800000) << i;
    }
    // The last column and row of the field are read only as right and lower neighbours.
    field->at(41, 0) = 0x100000;
    field->at(0, 26) = -0x100000;
    FillRippleGrid(*field, *grid);
    EXPECT_EQ(grid->u[40], 0x100000 + 123456789 + 0x800000);
    EXPECT_EQ(grid->v[25 * GridColumns], -0x100000 + 123456789 + 0x800000);
}

TEST(Credits, PictureChosenBySevenths) {
    struct Case {
        float frame;
        int32_t last;
        int index;
    };
    for (const Case& c : {Case{0, 700, 0}, Case{99.9f, 700, 0}, Case{100, 700, 1}, Case{199.5f, 700, 1},
                          Case{200, 700, 2}, Case{399, 700, 3}, Case{499.9f, 700, 4}, Case{500, 700, 5},
                          Case{700, 700, 5}, Case{900, 700, 5}, Case{50, 0, 5}, Case{-1, 0, 0}})
        EXPECT_EQ(CreditIndex(c.frame, c.last), c.index) << c.frame << " of " << c.last;
    // The last frame is read unsigned: a negative value is a huge range.
    EXPECT_EQ(CreditIndex(1.0e9f, -1), 1);
}

TEST(Credits, AddPictureSaturatesEveryByte) {
    std::vector<uint32_t> target(64000, 0x80F01000u), picture(64000, 0x90201001u);
    uint32_t* const saved = FrameBuffer;
    FrameBuffer = target.data();
    AddPicture(picture.data());
    FrameBuffer = saved;
    EXPECT_EQ(target[0], 0xFFFF2001u);
    EXPECT_EQ(target[63999], 0xFFFF2001u);
}

}  // namespace

// ScaledSpriteAdd: the stated cases on every path, clipping (skipping, never squeezing, never
// writing outside the picture), and every fast path byte-identical to the scalar one.
#include "screenops/scaledsprite.h"

#include "tests/screenops/testutil.h"

namespace {

using namespace screenops_test;

// Reference for the sprite add: each of the four bytes is summed on its own and clamped to 255, so
// no carry spills into the next byte; 0x80 + 0x90 = 0x110 gives 0xFF, and 0x01 + 0x01 gives 0x02.
uint32_t AddBytes(uint32_t d, uint32_t s) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t sum = ((d >> (8 * c)) & 255) + ((s >> (8 * c)) & 255);
        out |= std::min(sum, 255u) << (8 * c);
    }
    return out;
}

// Runs once for each SimdPath, and each test calls add_, that path's entry in
// ScaledSpriteAddPaths.
class SpriteOnPath : public ::testing::TestWithParam<SimdPath> {
protected:
    void SetUp() override {
        // The clip is a shared record that ClipRectangle narrows, so it is reset to the full
        // picture before each test and again in TearDown; otherwise later tests would draw inside
        // a smaller clip.
        SetScaledSpriteClip(Width, Height);
        add_ = Runnable(ScaledSpriteAddPaths, GetParam());
        // Runnable gives null when this build or processor cannot run the path, and the test is
        // skipped instead of calling null.
        if (!add_) GTEST_SKIP() << "path not available";
        // A fixed seed gives the same 128 x 128 texture and background on every run, so failures
        // can be reproduced.
        std::mt19937 rng(17);
        source_ = RandomPixels(rng, 128 * 128);
        background_ = RandomPixels(rng, Pixels);
    }
    void TearDown() override { SetScaledSpriteClip(Width, Height); }

    // The background with source texel (column(k), row(r)) added at (x0 + k, y0 + r) for the
    // visible k, r.
    std::vector<uint32_t> Expected(int x0, int y0, int w, int h, int (*column)(int), int (*row)(int)) const {
        auto out = background_;
        for (int r = 0; r < h; ++r)
            for (int k = 0; k < w; ++k) {
                const int x = x0 + k, y = y0 + r;
                // Hidden pixels are skipped, not moved: the texel still comes from column(k), so
                // with x0 = -10 the pixel at x = 0 takes column 10.
                if (x < 0 || x >= Width || y < 0 || y >= Height) continue;
                out[y * Width + x] = AddBytes(out[y * Width + x], source_[row(r) * 128 + column(k)]);
            }
        return out;
    }

    // Stays null when the path cannot run.
    ScaledSpriteAddFn add_ = nullptr;
    std::vector<uint32_t> source_, background_;
};

TEST_P(SpriteOnPath, StatedCases) {
    const auto same = [](int i) { return i; };
    const auto half = [](int i) { return i / 2; };
    struct Case {
        const char* name;
        int x, y, w, h;
        int (*column)(int);
        int (*row)(int);
    };
    // "Reaching exactly the right edge" ends at 192 + 128 = 320, while 193 + 128 = 321 loses the
    // last column (and 73 + 128 = 201 the last row); the 512-wide case maps four pixels to a
    // column and takes every second source row.
    const Case cases[] = {
        {"128 x 128 adds one to one", 10, 20, 128, 128, same, same},
        {"256 x 256 covers two pixels per texel", 30, -40, 256, 256, half, half},
        {"at x = -10 the first ten columns are skipped", -10, 5, 128, 128, same, same},
        {"at y = -10 the first ten rows are skipped", 5, -10, 128, 128, same, same},
        {"clipped right and bottom", 300, 190, 128, 128, same, same},
        {"reaching exactly the right edge", 192, 72, 128, 128, same, same},
        {"one past the right and bottom edges", 193, 73, 128, 128, same, same},
        {"wider than the screen", -100, 0, 512, 64, [](int i) { return i / 4; }, [](int i) { return i * 2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh copy, so drawing does not build up between cases and any stray
        // write belongs to this case.
        GuardedPicture picture(background_);
        add_(c.x, c.y, c.w, c.h, source_.data(), picture.pixels());
        EXPECT_EQ(picture.picture(), Expected(c.x, c.y, c.w, c.h, c.column, c.row));
        EXPECT_EQ(picture.FirstStrayWrite(), 0);
    }
}

TEST_P(SpriteOnPath, AddsWithSaturation) {
    // Byte by byte from the top: 0x90 + 0x80 clamps to 0xFF twice, 0x7F + 0x80 is exactly 0xFF,
    // and 0x01 + 0x01 is 0x02; a uniform texture makes the scaling irrelevant.
    const std::vector<uint32_t> source(128 * 128, 0x90907F01);
    std::vector<uint32_t> picture(Pixels, 0x80808001);
    add_(0, 0, 320, 200, source.data(), picture.data());
    EXPECT_EQ(picture, std::vector<uint32_t>(Pixels, 0xFFFFFF02));
}

TEST_P(SpriteOnPath, DrawsNothingWhenNothingIsVisible) {
    struct Case {
        int x, y, w, h;
    };
    // x = 320 starts one column past the right edge, and -10 with width 10 ends at -1; INT32_MIN +
    // INT32_MAX is -1, so nothing is visible, and INT32_MAX plus a width does not fit in an int.
    const Case cases[] = {
        {320, 0, 10, 10}, {0, 200, 10, 10}, {-10, 0, 10, 10}, {0, -10, 10, 10},  // just outside
        {10, 10, 0, 10},  {10, 10, 10, 0},  {10, 10, -5, 10}, {10, 10, 10, -5},  // no size
        {INT32_MIN, 0, INT32_MAX, 10}, {INT32_MAX, 0, 10, 10}, {0, INT32_MAX, 10, 10},
    };
    for (const auto& c : cases) {
        GuardedPicture picture(background_);
        add_(c.x, c.y, c.w, c.h, source_.data(), picture.pixels());
        // The message identifies the case, since there is no SCOPED_TRACE here.
        EXPECT_EQ(picture.picture(), background_) << c.x << ", " << c.y << " size " << c.w << " x " << c.h;
        EXPECT_EQ(picture.FirstStrayWrite(), 0);
    }
}

TEST_P(SpriteOnPath, HugeSizesStayInsideSourceAndPicture) {
    // 2^30 pixels wide: the step is 0, every pixel takes source column 0.
    std::vector<uint32_t> picture(Pixels, 0);
    // The picture starts at zero, so each pixel in row 3 ends up equal to the texel it was given.
    add_(-5, 3, 1 << 30, 4, source_.data(), picture.data());
    for (int x = 0; x < Width; ++x) EXPECT_EQ(picture[3 * Width + x], source_[0]) << x;
    std::vector<uint32_t> exact(Pixels, 0);  // exactly sized, for the sanitizer build
    // The visible 320 x 200 window lies far inside the 2^29 square; the test only asks that
    // something is drawn, and any out-of-range access shows up under the sanitizer.
    add_(-1000000, -1000000, 1 << 29, 1 << 29, source_.data(), exact.data());
    EXPECT_NE(exact, std::vector<uint32_t>(Pixels, 0));
}

TEST_P(SpriteOnPath, ClipRectangle) {
    SetScaledSpriteClip(100, 50);
    GuardedPicture picture(background_);
    add_(60, 30, 128, 128, source_.data(), picture.pixels());
    // Built by hand, because Expected clips to the whole picture and not to the 100 x 50 clip,
    // which leaves 40 x 20 visible one to one.
    auto expected = background_;
    for (int y = 30; y < 50; ++y)
        for (int x = 60; x < 100; ++x)
            expected[y * Width + x] = AddBytes(expected[y * Width + x], source_[(y - 30) * 128 + (x - 60)]);
    EXPECT_EQ(picture.picture(), expected);
    // A clip larger than the picture is held to 320 x 200.
    SetScaledSpriteClip(5000, 5000);
    EXPECT_EQ(ScaledSpriteClip.width, 320);
    EXPECT_EQ(ScaledSpriteClip.height, 200);
    ScaledSpriteClip = {4000, 4000};  // even when the record is set by hand
    GuardedPicture wide(background_);
    // A 256 x 256 sprite at 250, 150 shows only 70 x 50 pixels; with the record forced to 4000 x
    // 4000, the draw must still stay inside the 320 x 200 picture.
    add_(250, 150, 256, 256, source_.data(), wide.pixels());
    EXPECT_EQ(wide.FirstStrayWrite(), 0);
    EXPECT_EQ(wide.picture(), Expected(250, 150, 256, 256, [](int i) { return i / 2; }, [](int i) { return i / 2; }));
}

INSTANTIATE_TEST_SUITE_P(AllPaths, SpriteOnPath, ::testing::ValuesIn(AllSimdPaths), PathName);

// Reuses the SetUp of SpriteOnPath, including its skip.
class SpriteFastPath : public SpriteOnPath {};

TEST_P(SpriteFastPath, SameBytesAsScalarOnRandomSprites) {
    std::mt19937 rng(555);
    for (int trial = 0; trial < 400; ++trial) {
        // Widths 1 to 700, heights 1 to 500, x from -400 to 499 and y from -300 to 299 mix
        // enlarging and shrinking with clipping on every side.
        const int w = 1 + static_cast<int>(rng() % 700), h = 1 + static_cast<int>(rng() % 500);
        const int x = static_cast<int>(rng() % 900) - 400, y = static_cast<int>(rng() % 600) - 300;
        const auto source = RandomPixels(rng, 128 * 128);
        GuardedPicture fast(background_), reference(background_);
        add_(x, y, w, h, source.data(), fast.pixels());
        // Entry 0 of the table is the reference; ASSERT stops at the first mismatch so that one
        // fault does not report 400 times.
        ScaledSpriteAddPaths[0](x, y, w, h, source.data(), reference.pixels());
        ASSERT_EQ(fast.picture(), reference.picture()) << w << " x " << h << " at " << x << ", " << y;
        ASSERT_EQ(fast.FirstStrayWrite(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(FastPaths, SpriteFastPath, ::testing::Values(SimdPath::SSE2, SimdPath::AVX2), PathName);

TEST(ScaledSprite, PublicCallDrawsInsideTheStartUpClip) {
    SetScaledSpriteClip(320, 200);
    const std::vector<uint32_t> source(128 * 128, 0x01010101);
    std::vector<uint32_t> picture(Pixels, 0);
    // A 512 x 512 sprite at -64 covers the whole picture, so under the 320 x 200 clip every pixel
    // becomes 0 + 0x01010101.
    ScaledSpriteAdd(-64, -64, 512, 512, source.data(), picture.data());
    EXPECT_EQ(picture, std::vector<uint32_t>(Pixels, 0x01010101));
}

}  // namespace

// BlurSpriteAdd: the stated cases on every path, the box mean by its definition, the running
// sum's saturation and signed-multiply quirks, row wrapping, clipping at the picture's ends, and
// every fast path byte-identical to the scalar one.
#include "screenops/blur.h"

#include "tests/screenops/testutil.h"

namespace {

using namespace screenops_test;

class BlurOnPath : public ::testing::TestWithParam<SimdPath> {
protected:
    void SetUp() override {
        SetupBlur(Width, Height);
        add_ = Runnable(BlurSpriteAddPaths, GetParam());
        if (!add_) GTEST_SKIP() << "path not available";
    }
    BlurSpriteAddFn add_ = nullptr;
};

uint32_t AddBytes(uint32_t d, uint32_t s) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t sum = ((d >> (8 * c)) & 255) + ((s >> (8 * c)) & 255);
        out |= std::min(sum, 255u) << (8 * c);
    }
    return out;
}

// The blur by its definition, without a running sum: destination pixel x + s of row y + j gains
// per byte the sum of sprite pixels s - r ... s + r of row j, times m, high half of the signed
// 16-bit product, clamped to 0 ... 255. Valid up to radius 128, where the sum of 257 bytes
// cannot pass 65535. Output outside the picture (of Blur.width x Blur.height) is dropped.
std::vector<uint32_t> BlurByDefinition(std::vector<uint32_t> picture, int x, int y, const BlurSprite& s) {
    const int r = static_cast<int>(s.radius);
    const int32_t m = Blur.multipliers[r - 1];
    const long long size = static_cast<long long>(Blur.width) * Blur.height;
    for (int j = 0; j < s.height; ++j) {
        for (int col = -r; col < s.width + r; ++col) {
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int i = col - r; i <= col + r; ++i)
                    if (i >= 0 && i < s.width) sum += (s.pixels[j * s.width + i] >> (8 * c)) & 255;
                const int high = (static_cast<int16_t>(static_cast<uint16_t>(sum)) * m) >> 16;
                out |= static_cast<uint32_t>(std::clamp(high, 0, 255)) << (8 * c);
            }
            const long long at = static_cast<long long>(y + j) * Blur.width + x + col;
            if (at >= 0 && at < size) picture[at] = AddBytes(picture[at], out);
        }
    }
    return picture;
}

TEST(BlurSetup, MultipliersAreNearestSixteenBitReciprocals) {
    SetupBlur(320, 200);
    EXPECT_EQ(Blur.width, 320);
    EXPECT_EQ(Blur.height, 200);
    EXPECT_EQ(Blur.multipliers[0], 21845);    // radius 1: 65536 / 3
    EXPECT_EQ(Blur.multipliers[1], 13107);    // 65536 / 5 = 13107.2
    EXPECT_EQ(Blur.multipliers[2], 9362);     // 65536 / 7 = 9362.3
    EXPECT_EQ(Blur.multipliers[62], 516);     // radius 63: 65536 / 127 = 516.03
    EXPECT_EQ(Blur.multipliers[499], 65);     // radius 500: 65536 / 1001 = 65.47
    SetupBlur(0, 200);
    EXPECT_EQ(Blur.width, 0);
}

struct Placed {
    const char* name;
    uint32_t radius;
    int x, y;
    uint32_t background;
    std::vector<std::pair<long long, uint32_t>> changed;  // picture index -> new value; the rest stays
};

TEST_P(BlurOnPath, OneWhitePixelCases) {
    const uint32_t white = 0xFFFFFFFF;
    const BlurSprite base{1, 1, 1, &white};
    const long long row50 = 50 * Width, row10 = 10 * Width;
    const Placed cases[] = {
        {"radius 1 adds 84 to three pixels", 1, 100, 50, 0, {{row50 + 99, Splat(84)}, {row50 + 100, Splat(84)}, {row50 + 101, Splat(84)}}},
        {"170 gains 84", 1, 100, 50, Splat(170), {{row50 + 99, Splat(254)}, {row50 + 100, Splat(254)}, {row50 + 101, Splat(254)}}},
        {"200 gains at most 55", 1, 100, 50, Splat(200), {{row50 + 99, Splat(255)}, {row50 + 100, Splat(255)}, {row50 + 101, Splat(255)}}},
        {"radius 2 adds 50 to five pixels", 2, 100, 50, 0,
         {{row50 + 98, Splat(50)}, {row50 + 99, Splat(50)}, {row50 + 100, Splat(50)}, {row50 + 101, Splat(50)}, {row50 + 102, Splat(50)}}},
        {"radius 0 draws nothing", 0, 100, 50, 0, {}},
        {"radius 501 draws nothing", 501, 100, 50, 0, {}},
        {"radius 2^31 draws nothing", 0x80000000u, 100, 50, 0, {}},
        {"past the right edge onto the next row", 1, 319, 10, 0, {{row10 + 318, Splat(84)}, {row10 + 319, Splat(84)}, {row10 + 320, Splat(84)}}},
        {"left of column 0 onto the previous row", 1, 0, 10, 0, {{row10 - 1, Splat(84)}, {row10, Splat(84)}, {row10 + 1, Splat(84)}}},
        {"before the first pixel is dropped", 1, 0, 0, 0, {{0, Splat(84)}, {1, Splat(84)}}},
        {"after the last pixel is dropped", 1, 319, 199, 0, {{63998, Splat(84)}, {63999, Splat(84)}}},
        {"rows below the picture are dropped", 1, 100, 200, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlurSprite sprite = base;
        sprite.radius = c.radius;
        GuardedPicture picture(std::vector<uint32_t>(Pixels, c.background));
        add_(c.x, c.y, sprite, picture.pixels());
        auto expected = std::vector<uint32_t>(Pixels, c.background);
        for (auto [at, value] : c.changed) expected[at] = value;
        EXPECT_EQ(picture.picture(), expected);
        EXPECT_EQ(picture.FirstStrayWrite(), 0);
    }
}

TEST_P(BlurOnPath, MatchesTheBoxMeanByDefinition) {
    std::mt19937 rng(3);
    const auto white = std::vector<uint32_t>(37 * 5, 0xFFFFFFFF);
    const auto random = RandomPixels(rng, 37 * 5);
    // Radii 64 and up let a lane's sum pass 32767, where the signed multiply gives 0.
    for (uint32_t radius : {1u, 2u, 7u, 14u, 63u, 64u, 100u, 128u}) {
        for (const auto* pixels : {&white, &random}) {
            SCOPED_TRACE(::testing::Message() << "radius " << radius << (pixels == &white ? " white" : " random"));
            const BlurSprite sprite{37, 5, radius, pixels->data()};
            const auto background = RandomPixels(rng, Pixels);
            for (auto [x, y] : {std::pair{140, 90}, std::pair{300, 20}, std::pair{5, 195}, std::pair{-30, -2}}) {
                auto picture = background;
                add_(x, y, sprite, picture.data());
                ASSERT_EQ(picture, BlurByDefinition(background, x, y, sprite)) << x << ", " << y;
            }
        }
    }
}

TEST_P(BlurOnPath, SaturatedRunningSumKeepsItsQuirks) {
    // Radius 200 over a white row of 500: the 16-bit sum sticks at 65535 from step 256, so the
    // tail starts from 65280 rather than the true window sum; sums above 32767 give 0.
    // Four equal rows, so that paths drawing several rows at once do so here.
    SetupBlur(1000, 6);
    const std::vector<uint32_t> rows(4 * 500, 0xFFFFFFFF);
    const BlurSprite sprite{500, 4, 200, rows.data()};
    std::vector<uint32_t> picture(6000, 0);
    add_(200, 1, sprite, picture.data());  // step t of row j lands on picture[1000 * (1 + j) + t]
    EXPECT_EQ(Blur.multipliers[199], 163);
    const std::pair<int, uint32_t> steps[] = {{0, 0},   {1, 1},   {127, 81}, {128, 0}, {400, 0},
                                              {627, 0}, {628, 81}, {700, 35}, {755, 0}, {899, 0}};
    for (int j = 0; j < 4; ++j) {
        for (auto [t, value] : steps) EXPECT_EQ(picture[1000 * (1 + j) + t], Splat(value)) << "row " << j << " step " << t;
        for (int t = 900; t < 1000; ++t) ASSERT_EQ(picture[1000 * (1 + j) + t], 0u) << t;
    }
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(picture[i], 0u) << i;
    for (int i = 5000; i < 6000; ++i) ASSERT_EQ(picture[i], 0u) << i;
}

TEST_P(BlurOnPath, NothingWithoutSetupOrWithAnEmptySprite) {
    std::mt19937 rng(9);
    const auto pixels = NonZeroPixels(rng, 16);
    const auto background = RandomPixels(rng, Pixels);
    auto picture = background;
    add_(10, 10, BlurSprite{4, 0, 3, pixels.data()}, picture.data());
    add_(10, 10, BlurSprite{0, 4, 3, pixels.data()}, picture.data());
    add_(10, 10, BlurSprite{-4, 4, 3, pixels.data()}, picture.data());
    add_(10, 10, BlurSprite{4, 4, 3, nullptr}, picture.data());
    SetupBlur(0, 0);
    add_(10, 10, BlurSprite{4, 4, 3, pixels.data()}, picture.data());
    EXPECT_EQ(picture, background);
}

TEST_P(BlurOnPath, ExactSizedPictureIsNeverOverrun) {
    // Run under the sanitizer build: the picture is exactly 64000 pixels, nothing around it.
    std::mt19937 rng(21);
    const auto pixels = NonZeroPixels(rng, 60 * 30);
    std::vector<uint32_t> picture(Pixels, 0);
    GuardedPicture reference(picture);
    for (auto [x, y] : {std::pair{-500, -20}, std::pair{300, 185}, std::pair{-20, 190}, std::pair{290, -10},
                        std::pair{0, 199}, std::pair{INT32_MIN / 2, 0}, std::pair{0, INT32_MAX / 400}}) {
        const BlurSprite sprite{60, 30, 250, pixels.data()};
        add_(x, y, sprite, picture.data());
        BlurSpriteAddPaths[0](x, y, sprite, reference.pixels());
    }
    EXPECT_EQ(picture, reference.picture());
    EXPECT_EQ(reference.FirstStrayWrite(), 0);
    EXPECT_NE(picture, std::vector<uint32_t>(Pixels, 0));
}

INSTANTIATE_TEST_SUITE_P(AllPaths, BlurOnPath, ::testing::ValuesIn(AllSimdPaths), PathName);

class BlurFastPath : public BlurOnPath {};

TEST_P(BlurFastPath, SameBytesAsScalarOnRandomSprites) {
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 300; ++trial) {
        // Some rows wider than the picture, so that large radii saturate the 16-bit sum.
        const int32_t w = 1 + static_cast<int32_t>(rng() % (trial % 7 == 0 ? 700 : 80));
        const int32_t h = 1 + static_cast<int32_t>(rng() % 30);
        // Mostly small radii as the show uses them, then any up to 500 and a few outside.
        const uint32_t radius = trial % 3 == 0 ? static_cast<uint32_t>(rng() % 503) : 1 + static_cast<uint32_t>(rng() % 20);
        const int x = static_cast<int>(rng() % 1500) - 600, y = static_cast<int>(rng() % 280) - 40;
        const auto pixels = trial % 4 == 0 ? std::vector<uint32_t>(w * h, 0xFFFFFFFF) : NonZeroPixels(rng, w * h);
        const BlurSprite sprite{w, h, radius, pixels.data()};
        const auto background = trial % 5 == 0 ? std::vector<uint32_t>(Pixels, 0) : RandomPixels(rng, Pixels);
        GuardedPicture fast(background), reference(background);
        add_(x, y, sprite, fast.pixels());
        BlurSpriteAddPaths[0](x, y, sprite, reference.pixels());
        ASSERT_EQ(fast.picture(), reference.picture())
            << "trial " << trial << ": " << w << " x " << h << " radius " << radius << " at " << x << ", " << y;
        ASSERT_EQ(fast.FirstStrayWrite(), 0) << "trial " << trial;
        ASSERT_EQ(reference.FirstStrayWrite(), 0) << "trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(FastPaths, BlurFastPath, ::testing::Values(SimdPath::SSE2, SimdPath::AVX2), PathName);

TEST(Blur, PublicCallDraws) {
    SetupBlur(Width, Height);
    const uint32_t white = 0xFFFFFFFF;
    std::vector<uint32_t> picture(Pixels, 0);
    BlurSpriteAdd(100, 50, BlurSprite{1, 1, 1, &white}, picture.data());
    EXPECT_EQ(picture[50 * Width + 101], Splat(84));
}

}  // namespace

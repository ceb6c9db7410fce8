// GridTexture, GridTextureAdd and GridTextureFlat: the stated cases and the 8.8 wrapping rules
// on every path, and every fast path byte-identical to the scalar one on random grids.
#include "screenops/grid.h"

#include <functional>
#include <memory>

#include "tests/screenops/testutil.h"

namespace {

using namespace screenops_test;

// The cases below show coordinates wrapping modulo 256 texels: 259 lands on column 3, and -0.5 on
// column 255.
constexpr int32_t Texel = 65536;  // one texel in 16.16

using PointFn = std::function<int64_t(int gx, int gy)>;

// Fills every grid corner, row-major, from the three functions. The 64-bit results are narrowed to
// 32 bits, so large rng() values arrive as wrapped negatives in u and v.
std::unique_ptr<TextureGrid> MakeGrid(const PointFn& u, const PointFn& v, const PointFn& shade) {
    auto grid = std::make_unique<TextureGrid>();
    for (int gy = 0; gy < GridRows; ++gy)
        for (int gx = 0; gx < GridColumns; ++gx) {
            const int i = gy * GridColumns + gx;
            grid->u[i] = static_cast<int32_t>(u(gx, gy));
            grid->v[i] = static_cast<int32_t>(v(gx, gy));
            grid->shade[i] = static_cast<uint32_t>(shade(gx, gy));
        }
    return grid;
}

// The same value at every corner makes every block's four corners equal.
PointFn Constant(int64_t value) {
    return [value](int, int) { return value; };
}

// Per-byte subtraction clamped at 0. It is the reference for the shaded mode, which darkens a
// texel by its shade.
uint32_t SubBytes(uint32_t t, uint32_t s) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int diff = static_cast<int>((t >> (8 * c)) & 255) - static_cast<int>((s >> (8 * c)) & 255);
        out |= static_cast<uint32_t>(std::max(diff, 0)) << (8 * c);
    }
    return out;
}

// Each test needs all three modes for one path, so the whole fixture skips if any is missing. Seed
// 99 makes the random texture repeat between runs.
class GridOnPath : public ::testing::TestWithParam<SimdPath> {
protected:
    void SetUp() override {
        flat_ = Runnable(GridTextureFlatPaths, GetParam());
        shaded_ = Runnable(GridTexturePaths, GetParam());
        add_ = Runnable(GridTextureAddPaths, GetParam());
        if (!flat_ || !shaded_ || !add_) GTEST_SKIP() << "path not available";
        std::mt19937 rng(99);
        texture_ = RandomPixels(rng, 256 * 256);
    }
    GridTextureFn flat_ = nullptr, shaded_ = nullptr, add_ = nullptr;
    std::vector<uint32_t> texture_;
};

// u and v advance 8 texels per grid step, and blocks are 8 pixels, so each pixel moves one texel.
// Rows 0..199 are the texture's top rows, and the 320-pixel width wraps columns 256..319 back to
// 0..63.
TEST_P(GridOnPath, OneTexelPerPixelCopiesTheTopRowsAndRepeatsColumns) {
    const auto grid = MakeGrid([](int gx, int) { return int64_t{8} * gx * Texel; },
                               [](int, int gy) { return int64_t{8} * gy * Texel; }, Constant(0));
    std::vector<uint32_t> expected(Pixels);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) expected[y * Width + x] = texture_[y * 256 + x % 256];  // 256..319 repeat 0..63
    // Shade 0 leaves texels unchanged, so shaded equals flat, and adding onto a zero picture
    // equals copying.
    for (auto fn : {flat_, shaded_, add_}) {
        std::vector<uint32_t> picture(Pixels, 0);
        fn(*grid, texture_.data(), picture.data());
        EXPECT_EQ(picture, expected);
    }
}

// A shade of 0xFF in every byte subtracts 255, so every texel becomes 0 whatever the random
// coordinates. The shaded mode overwrites the picture, while add adds zero and leaves it alone.
TEST_P(GridOnPath, FullShadeGivesBlackAndAddsNothing) {
    std::mt19937 rng(4);
    const auto grid = MakeGrid([&](int, int) { return int64_t(rng()); }, [&](int, int) { return int64_t(rng()); },
                               Constant(0xFFFFFFFF));
    std::vector<uint32_t> picture = RandomPixels(rng, Pixels);
    shaded_(*grid, texture_.data(), picture.data());
    EXPECT_EQ(picture, std::vector<uint32_t>(Pixels, 0));
    const auto background = RandomPixels(rng, Pixels);
    picture = background;
    add_(*grid, texture_.data(), picture.data());
    EXPECT_EQ(picture, background);
}

TEST_P(GridOnPath, EqualCornersShowOneTexel) {
    struct Case {
        double u, v;  // texels
        int column, row;
    };
    // The fraction is dropped and whole texels wrap modulo 256. For example -300 + 512 = 212, 1000
    // - 768 = 232, and 32767 and -32768 leave 255 and 0.
    const Case cases[] = {
        {37.5, 200.9, 37, 200},
        {-0.5, -0.5, 255, 255},     // 8.8 wraps: -128 is FF80h
        {259.0, 1000.25, 3, 232},   // 1000 mod 256
        {-300.0, 0.99, 212, 0},
        {32767.0, -32768.0, 255, 0},
    };
    const uint32_t shade = 0x10203040;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.u << ", " << c.v);
        // 32767 and -32768 texels are the extremes whose 16.16 value still fits in int32.
        const auto grid = MakeGrid(Constant(static_cast<int64_t>(c.u * Texel)),
                                   Constant(static_cast<int64_t>(c.v * Texel)), Constant(shade));
        const uint32_t texel = texture_[c.row * 256 + c.column];
        std::vector<uint32_t> picture(Pixels, 0);
        flat_(*grid, texture_.data(), picture.data());
        EXPECT_EQ(picture, std::vector<uint32_t>(Pixels, texel));
        shaded_(*grid, texture_.data(), picture.data());
        EXPECT_EQ(picture, std::vector<uint32_t>(Pixels, SubBytes(texel, shade)));
    }
}

TEST_P(GridOnPath, CoordinateInterpolation) {
    struct Case {
        const char* name;
        PointFn u, v;
        std::function<int(int x, int y)> texelIndex;
    };
    // Mirrored: u falls one texel per pixel, so column x reads texel -x mod 256.
    const Case cases[] = {
        {"half a texel per pixel", [](int gx, int) { return int64_t{4} * gx * Texel; },
         [](int, int gy) { return int64_t{8} * gy * Texel; }, [](int x, int y) { return y * 256 + x / 2; }},
        {"mirrored", [](int gx, int) { return int64_t{-8} * gx * Texel; },
         [](int, int gy) { return int64_t{8} * gy * Texel; },
         [](int x, int y) { return y * 256 + (256 - x % 256) % 256; }},
        // Vertical edges step in 32 bits: 300 texels a block is 37.5 a row, exact.
        {"vertical steps of any size", Constant(0), [](int, int gy) { return int64_t{300} * gy * Texel; },
         [](int, int y) { return ((300 * (y / 8) * 256 + 9600 * (y % 8)) & 0xFFFF) >> 8 << 8; }},
        // Block row ends 200 texels apart: the wrapped difference runs the short way, -7 a pixel.
        {"wide rows run the short way", [](int gx, int) { return int64_t{200} * gx * Texel; }, Constant(0),
         [](int x, int) { return ((200 * (x / 8) - 7 * (x % 8)) % 256 + 256) % 256; }},
    };
    // Only the flat mode is checked, since the shade is 0 and the other modes were shown to agree
    // with it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto grid = MakeGrid(c.u, c.v, Constant(0));
        std::vector<uint32_t> picture(Pixels, 0);
        flat_(*grid, texture_.data(), picture.data());
        std::vector<uint32_t> expected(Pixels);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) expected[y * Width + x] = texture_[c.texelIndex(x, y)];
        EXPECT_EQ(picture, expected);
    }
}

// With a white texture each shaded byte is 255 minus the shade, so blue is 255 - y and green 255 -
// x/2. The top two bytes take no shade, so they stay FF, and the 0x12345678 background vanishes
// completely.
TEST_P(GridOnPath, ShadeInterpolatesDownAndAcross) {
    // Blue shade 8 per grid row (one per pixel row), green 4 per grid column (half per pixel).
    const auto grid = MakeGrid(Constant(0), Constant(0), [](int gx, int gy) { return 8 * gy | (4 * gx) << 8; });
    const std::vector<uint32_t> white(256 * 256, 0xFFFFFFFF);
    std::vector<uint32_t> expected(Pixels);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            expected[y * Width + x] = 0xFFFF0000u | static_cast<uint32_t>(255 - x / 2) << 8 | static_cast<uint32_t>(255 - y);
    std::vector<uint32_t> picture(Pixels, 0x12345678);
    shaded_(*grid, white.data(), picture.data());
    EXPECT_EQ(picture, expected);
    // Adding the same onto a picture of 10s: 265 - y saturates for the first ten rows.
    picture.assign(Pixels, Splat(10));
    add_(*grid, white.data(), picture.data());
    for (int y : {0, 9, 10, 11, 199})
        for (int x : {0, 7, 8, 319})
            EXPECT_EQ(picture[y * Width + x],
                      0xFFFF0000u | static_cast<uint32_t>(std::min(265 - x / 2, 255)) << 8 |
                          static_cast<uint32_t>(std::min(265 - y, 255)))
                << x << ", " << y;
}

// Block (5, 3) spans corners gx 5..6 and gy 3..4, which is pixels x 40..47, y 24..31 on 8-pixel
// blocks.
TEST_P(GridOnPath, OneBlockWithEqualCornersAmongOthers) {
    // Block (5, 3) has four equal corners; its neighbours do not.
    std::mt19937 rng(8);
    // rng() % Texel adds sub-texel noise so that no neighbouring block has equal corners. Shades
    // are masked to 0x1F per byte.
    const auto grid = MakeGrid([&](int gx, int gy) { return int64_t{(gx * 8 + gy) * Texel} + rng() % Texel; },
                               [&](int gx, int gy) { return int64_t{(gy * 8 - gx) * Texel} + rng() % Texel; },
                               [&](int, int) { return int64_t(rng() & 0x1F1F1F1F); });
    for (int gy : {3, 4})
        for (int gx : {5, 6}) {
            grid->u[gy * GridColumns + gx] = static_cast<int32_t>(37.5 * Texel);
            grid->v[gy * GridColumns + gx] = static_cast<int32_t>(200.9 * Texel);
            grid->shade[gy * GridColumns + gx] = 0x10203040;
        }
    std::vector<uint32_t> flat(Pixels, 0), shaded(Pixels, 0);
    flat_(*grid, texture_.data(), flat.data());
    shaded_(*grid, texture_.data(), shaded.data());
    const uint32_t texel = texture_[200 * 256 + 37];
    for (int y = 24; y < 32; ++y)
        for (int x = 40; x < 48; ++x) {
            EXPECT_EQ(flat[y * Width + x], texel) << x << ", " << y;
            EXPECT_EQ(shaded[y * Width + x], SubBytes(texel, 0x10203040)) << x << ", " << y;
        }
    // Pixel (55, 31) is the last of block (6, 3), whose left corners are the equal ones and whose
    // right corners are random.
    EXPECT_NE(flat[31 * Width + 55], texel);  // the next block starts from the shared corner, then moves on
}

TEST_P(GridOnPath, WritesEveryPixelAndNothingOutside) {
    // Full shade on a texture of zeros: every pixel of the picture becomes 0 in GridTexture and
    // keeps its value in GridTextureAdd; the guards around the picture stay as they were.
    std::mt19937 rng(31);
    const auto grid = MakeGrid([&](int, int) { return int64_t(rng()); }, [&](int, int) { return int64_t(rng()); },
                               [&](int, int) { return int64_t(rng()); });
    const std::vector<uint32_t> zeros(256 * 256, 0);
    // Non-zero background pixels make any pixel that flat or shaded failed to write stand out
    // against the expected zeros.
    const auto background = NonZeroPixels(rng, Pixels);
    struct Case {
        const char* name;
        GridTextureFn fn;
        bool keepsBackground;
    };
    for (const Case& c : {Case{"flat", flat_, false}, Case{"shaded", shaded_, false}, Case{"add", add_, true}}) {
        SCOPED_TRACE(c.name);
        // GuardedPicture detects writes outside the picture, reported by FirstStrayWrite.
        GuardedPicture picture(background);
        c.fn(*grid, zeros.data(), picture.pixels());
        EXPECT_EQ(picture.picture(), c.keepsBackground ? background : std::vector<uint32_t>(Pixels, 0));
        EXPECT_EQ(picture.FirstStrayWrite(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AllPaths, GridOnPath, ::testing::ValuesIn(AllSimdPaths), PathName);

class GridFastPath : public GridOnPath {};

TEST_P(GridFastPath, SameBytesAsScalarOnRandomGrids) {
    // Every mode of a trial shares one grid, texture and background, so only the path differs.
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 24; ++trial) {
        std::unique_ptr<TextureGrid> grid;
        if (trial % 3 == 0) {  // anything at all: every difference wraps somewhere
            grid = MakeGrid([&](int, int) { return int64_t(rng()); }, [&](int, int) { return int64_t(rng()); },
                            [&](int, int) { return int64_t(rng()); });
        } else {  // smooth fields with noise, shades near both limits
            // The slopes a and b lie in 0 .. 19.98 texels per block. Each corner also gets up to 4
            // texels of noise.
            const double a = (rng() % 1000) / 50.0, b = (rng() % 1000) / 50.0;
            // Each shade byte is 0xF0 or 0x00 plus a random low nibble, which keeps shades near
            // 255 or near 0.
            const uint32_t lowShade = trial % 2 ? 0x00000000 : 0xF0F0F0F0;
            grid = MakeGrid(
                [&](int gx, int gy) { return static_cast<int64_t>((a * gx + b * gy) * Texel) + rng() % (4 * Texel); },
                [&](int gx, int gy) { return static_cast<int64_t>((b * gx - a * gy) * Texel) - rng() % (4 * Texel); },
                [&](int, int) { return static_cast<int64_t>(lowShade | (rng() & 0x0F0F0F0F)); });
        }
        const auto texture = RandomPixels(rng, 256 * 256);
        const auto background = RandomPixels(rng, Pixels);
        for (int mode = 0; mode < 3; ++mode) {
            const PathTable<GridTextureFn>& table =
                mode == 0 ? GridTextureFlatPaths : mode == 1 ? GridTexturePaths : GridTextureAddPaths;
            const GridTextureFn fast = mode == 0 ? flat_ : mode == 1 ? shaded_ : add_;
            auto expected = background, picture = background;
            // Index 0 of each table is the scalar reference.
            table[0](*grid, texture.data(), expected.data());
            fast(*grid, texture.data(), picture.data());
            ASSERT_EQ(picture, expected) << "trial " << trial << " mode " << mode;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FastPaths, GridFastPath, ::testing::Values(SimdPath::SSE2, SimdPath::AVX2), PathName);

TEST(Grid, PublicCallsDraw) {
    // All corners are equal, so every pixel shows texel (5, 7), and pixel 12345 stands for any of
    // them.
    const auto grid = MakeGrid(Constant(5 * Texel), Constant(7 * Texel), Constant(0x01010101));
    std::vector<uint32_t> texture(256 * 256, 0);
    texture[7 * 256 + 5] = 0x80808080;
    std::vector<uint32_t> picture(Pixels, 0);
    GridTextureFlat(*grid, texture.data(), picture.data());
    EXPECT_EQ(picture[12345], 0x80808080u);
    GridTexture(*grid, texture.data(), picture.data());
    // The shade 0x01 per byte takes 0x80 to 0x7F.
    EXPECT_EQ(picture[12345], 0x7F7F7F7Fu);
    GridTextureAdd(*grid, texture.data(), picture.data());
    // Add puts the shaded texel onto the picture left by GridTexture: 0x7F + 0x7F = 0xFE per byte.
    EXPECT_EQ(picture[12345], 0xFEFEFEFEu);
}

}  // namespace

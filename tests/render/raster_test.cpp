// The polygon rasterizer: coverage rules, depth tests, the per-mode pixel arithmetic on every
// kernel path, refusals, and the fast paths against the scalar reference on random polygons.
#include "render/raster.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/rasterspan.h"

namespace raster {
namespace {
#include "render/rasteredges.inc"  // the set-up's exact span division, tested below
}  // namespace
}  // namespace raster

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <functional>
#include <vector>

namespace {

// Fill value for the 32 guard words at each end of both stores; any guard word that no longer
// holds it means something was written outside the picture or depth buffer.
constexpr uint32_t kGuard = 0xDEADBEEF;

// A picture and depth buffer with guard words before and after, and a job aimed at them.
struct Canvas {
    // Picture size in pixels; at() and depthAt() use width as the row stride.
    int width, height;
    // Each store holds width × height words plus 64: 32 leading guard words, the picture, then 32
    // trailing guard words.
    std::vector<uint32_t> pixelStore, depthStore;
    // Constructed pointing at this canvas's own buffers; a copied Canvas keeps a job that still
    // points at the buffers it was copied from.
    PolygonJob job;

    // Everything is filled with kGuard first, then only the middle width × height words are
    // overwritten with the background colour and depth, so the guards stay on both sides.
    explicit Canvas(int w = 320, int h = 200, uint32_t background = 0, uint32_t depth = 0)
        : width(w), height(h), pixelStore(size_t(w) * h + 64, kGuard), depthStore(size_t(w) * h + 64, kGuard) {
        std::fill(pixels(), pixels() + size_t(w) * h, background);
        std::fill(depths(), depths() + size_t(w) * h, depth);
        job.width = w;
        job.height = h;
        job.target = pixels();
        job.depthBuffer = depths();
    }
    // Skips the 32 leading guard words; with 64 extra words this leaves exactly 32 trailing ones.
    uint32_t* pixels() { return pixelStore.data() + 32; }
    uint32_t* depths() { return depthStore.data() + 32; }
    // Row-major with no bounds check, so callers keep x in [0, width) and y in [0, height).
    uint32_t& at(int x, int y) { return pixels()[size_t(y) * width + x]; }
    uint32_t& depthAt(int x, int y) { return depths()[size_t(y) * width + x]; }
    // Walks the 32 words at the front and back of both stores at once; a single changed word fails
    // the whole check.
    bool guardsIntact() {
        for (int i = 0; i < 32; ++i) {
            if (pixelStore[i] != kGuard || depthStore[i] != kGuard) return false;
            if (pixelStore[pixelStore.size() - 1 - i] != kGuard || depthStore[depthStore.size() - 1 - i] != kGuard) return false;
        }
        return true;
    }

    // Only the count is reset; the old entries stay in the arrays but lie past count, and vertex()
    // overwrites them from index 0.
    void clearVertices() { job.count = 0; }
    // Screen position in pixels, colour channels 0 ... 255, u and v in texels.
    void vertex(double x, double y, uint32_t depth = 1000, double u = 0, double v = 0, double r = 0, double g = 0,
                double b = 0) {
        // Each value becomes 16.16 fixed point: x = 10.5 gives 688128. x and y go through int64_t
        // so a negative position wraps to a large unsigned value (y = -5 gives 0xFFFB0000), which
        // the refusal test relies on.
        int i = job.count++;
        job.x[i] = uint32_t(int64_t(x * 65536));
        job.y[i] = uint32_t(int64_t(y * 65536));
        job.depth[i] = depth;
        job.u[i] = int32_t(u * 65536);
        job.v[i] = int32_t(v * 65536);
        job.red[i] = int32_t(r * 65536);
        job.green[i] = int32_t(g * 65536);
        job.blue[i] = int32_t(b * 65536);
    }
    // Corners go top-left, top-right, bottom-right, bottom-left, all at one depth; the covered
    // pixels are pinned down by the first test below.
    void rectangle(double x0, double y0, double x1, double y1, uint32_t depth = 1000) {
        clearVertices();
        vertex(x0, y0, depth), vertex(x1, y0, depth), vertex(x1, y1, depth), vertex(x0, y1, depth);
    }
    // Counts only the picture words, not the guard bands.
    int countWhere(uint32_t value) { return int(std::count(pixels(), pixels() + size_t(width) * height, value)); }
};

// 256 x 256 texels: texel (u, v) = 0x00VVUU01-ish patterns chosen per test.
std::vector<uint32_t> Texture(uint32_t (*texel)(int u, int v)) {
    // Texel (u, v) is stored at v × 256 + u, so v picks the row and u the column.
    std::vector<uint32_t> t(65536);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) t[v * 256 + u] = texel(u, v);
    return t;
}
// Flips the top bit of every byte, e.g. 0x00102030 becomes 0x8090A0B0; modes 3, 21 and 44 are
// handed biased textures, and the expectations are written from the unbiased value, whose bytes
// are offsets around 128.
uint32_t Biased(uint32_t t) { return t ^ 0x80808080u; }

// Scalar, SSE2 and AVX2 in that order, keeping only those RasterPathAvailable reports; the scalar
// path is expected to be there always.
std::vector<RasterPath> Paths() {
    std::vector<RasterPath> paths;
    for (RasterPath p : {RasterPath::Scalar, RasterPath::Sse2, RasterPath::Avx2})
        if (RasterPathAvailable(p)) paths.push_back(p);
    return paths;
}

// Every behaviour below is checked on every kernel path the machine has.
class RasterModes : public ::testing::TestWithParam<RasterPath> {
protected:
    // Forces the parameter's kernel instead of the one normally selected, so each instantiation
    // checks one path.
    void draw(const PolygonJob& job) { RasterizePolygonWith(GetParam(), job); }
};

// Each instantiation is named after its path, so a failure shows which kernel broke.
INSTANTIATE_TEST_SUITE_P(Paths, RasterModes, ::testing::ValuesIn(Paths()),
                         [](const auto& info) { return std::string(RasterPathName(info.param)); });

// A polygon from 10.0 to 20.0 fills rows 10 to 19 (the top row in, the bottom one out) but columns
// 10 to 20 (both ends in), 11 pixels a row, in the flat mode 0 and mode 5 alike.
TEST_P(RasterModes, RectangleCoversRowsTenToNineteenAndPixelsTenToTwenty) {
    for (int mode : {0, 5}) {
        Canvas c;
        c.rectangle(10.0, 10.0, 20.0, 20.0);
        c.job.mode = mode;
        c.job.flatColour = 0x00FFFFFF;
        draw(c.job);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                bool inside = y >= 10 && y <= 19 && x >= 10 && x <= 20;
                ASSERT_EQ(c.at(x, y), inside ? 0x00FFFFFFu : 0u) << "mode " << mode << " at " << x << "," << y;
            }
        EXPECT_TRUE(c.guardsIntact());
    }
}

TEST_P(RasterModes, EitherWindingFillsThePolygon) {
    // The edges are walked from their other ends, so only pixels on the edges may differ.
    Canvas a, b;
    a.job.mode = b.job.mode = 5;
    a.job.flatColour = b.job.flatColour = 1;
    a.vertex(30.3, 12.7), a.vertex(190.9, 40.2), a.vertex(70.5, 150.5);
    b.vertex(70.5, 150.5), b.vertex(190.9, 40.2), b.vertex(30.3, 12.7);
    draw(a.job);
    draw(b.job);
    EXPECT_GT(a.countWhere(1), 8000);
    int differing = 0;
    for (int i = 0; i < 320 * 200; ++i) differing += a.pixels()[i] != b.pixels()[i];
    // The triangle spans y 12.7 to 150.5, covering rows 13 to 150, which is 138 rows and at most
    // 276 differing pixels.
    EXPECT_LE(differing, 2 * (151 - 13)) << "at most one pixel at each end of a row";
}

// Each case covers no whole row: 30.1 to 31.0 contains no integer row below its bottom, a flat
// polygon has zero height, and one vertex has no edges.
TEST_P(RasterModes, ARowBandOrTooFewRowsDrawsNothing) {
    struct Case { const char* name; std::vector<std::pair<double, double>> points; };
    const Case cases[] = {
        {"within one band", {{10.2, 30.1}, {200.0, 30.9}, {90.0, 31.0}}},
        {"flat", {{10, 40}, {300, 40}, {150, 40}}},
        {"a single vertex", {{10, 40}}},
    };
    for (const Case& k : cases) {
        Canvas c;
        c.job.mode = 5;
        c.job.flatColour = 0x123456;
        for (auto [x, y] : k.points) c.vertex(x, y);
        draw(c.job);
        EXPECT_EQ(c.countWhere(0), 320 * 200) << k.name;
    }
}

// The sliver is about a tenth of a pixel wide, yet each row from 10 to 119 must get at least one
// pixel.
TEST_P(RasterModes, EveryCoveredRowGetsAPixel) {
    Canvas c;
    c.job.mode = 5;
    c.job.flatColour = 1;
    c.vertex(100.5, 10.0), c.vertex(100.6, 60.0), c.vertex(100.55, 120.0);  // a sliver
    draw(c.job);
    for (int y = 10; y < 120; ++y) {
        int drawn = 0;
        for (int x = 0; x < 320; ++x) drawn += c.at(x, y) == 1;
        EXPECT_GE(drawn, 1) << "row " << y;
    }
}

// Depth is "larger is nearer": a second polygon at the same depth 70000 must leave the first, and
// one at 70001 must replace it and store its depth. Modes 19 and 44 have their own depth rules and
// are tested separately.
TEST_P(RasterModes, EqualDepthKeepsTheFirstPolygonAndOneNearerReplacesIt) {
    for (int mode : {0, 1, 2, 3, 4, 20, 21}) {
        std::vector<uint32_t> texture(65536, 0x00404040);
        Canvas c;
        c.job.texture = c.job.texture2 = texture.data();
        c.job.mode = 0;
        c.job.flatColour = 0x00111111;
        c.rectangle(50, 50, 60, 60, 70000);
        draw(c.job);
        const uint32_t first = c.at(55, 55);
        c.job.mode = mode;
        c.job.flatColour = 0x00222222;
        // 200 << 16 is colour 200 in 16.16, so colour-driven modes give a pixel different from the
        // first polygon.
        for (int i = 0; i < 4; ++i) c.job.red[i] = c.job.green[i] = c.job.blue[i] = 200 << 16;
        draw(c.job);
        EXPECT_EQ(c.at(55, 55), first) << "mode " << mode;
        for (int i = 0; i < 4; ++i) c.job.depth[i] = 70001;
        draw(c.job);
        EXPECT_NE(c.at(55, 55), first) << "mode " << mode;
        EXPECT_EQ(c.depthAt(55, 55), 70001u) << "mode " << mode;
    }
}

// 0x80000000 is negative when read as signed and would lose to 0x7FFFFFFF; only an unsigned
// compare lets it draw.
TEST_P(RasterModes, DepthIsComparedUnsigned) {
    Canvas c(320, 200, 0, 0x7FFFFFFF);
    c.job.mode = 0;
    c.job.flatColour = 7;
    c.rectangle(0, 0, 10, 10, 0x80000000u);  // the driver's "nearest of all" depth
    draw(c.job);
    EXPECT_EQ(c.at(5, 5), 7u);
}

// Mode 44 draws only where polygon depth minus 1000000 is strictly greater than the stored depth:
// 5999999 and 6000000 stay hidden, 6000001 shows. When it draws it adds the signed texel, so
// 0x010101 plus 0x10, 0x20, 0x30 gives 0x112131, and it writes the polygon's depth.
TEST_P(RasterModes, TransparentModeNeedsAMillionOfDepthAboveTheStoredValue) {
    struct Case { uint32_t stored, polygon; bool drawn; };
    const Case cases[] = {
        {5000000, 5000000 + 999999, false},
        {5000000, 5000000 + 1000000, false},
        {5000000, 5000000 + 1000001, true},
        {5000000, 999999, true},  // z - 1000000 wraps around: always in front
    };
    std::vector<uint32_t> texture(65536, Biased(0x00102030));
    for (const Case& k : cases) {
        Canvas c(320, 200, 0x00010101, k.stored);
        c.job.mode = 44;
        c.job.texture = texture.data();
        c.rectangle(20, 20, 30, 30, k.polygon);
        draw(c.job);
        EXPECT_EQ(c.at(25, 25), k.drawn ? 0x00112131u : 0x00010101u) << k.polygon;
        EXPECT_EQ(c.depthAt(25, 25), k.drawn ? k.polygon : k.stored) << k.polygon;
    }
}

TEST_P(RasterModes, LitTextureAtColour128IsTheTextureAndAtZeroDarkensBy128) {
    // Every texel is different and its top byte is 0, so a wrong u, v or channel shows up.
    auto texel = [](int u, int v) { return uint32_t(u | (v << 8) | (((u + v) & 0xFF) << 16)); };
    std::vector<uint32_t> plain = Texture(texel), biased(plain.size());
    std::transform(plain.begin(), plain.end(), biased.begin(), Biased);
    struct Case { double colour; uint32_t (*expect)(uint32_t); };
    const Case cases[] = {
        {128, [](uint32_t t) { return t; }},
        {0, [](uint32_t t) {  // each byte - 128, floored at 0
             uint32_t r = 0;
             // The top byte of the result is expected to be 0 even though the biased texel has
             // 0x80 there.
             for (int i = 0; i < 24; i += 8) r |= uint32_t(std::max(0, int((t >> i) & 0xFF) - 128)) << i;
             return r;
         }},
        {255, [](uint32_t t) {  // each byte + 127, capped at 255
             uint32_t r = 0;
             for (int i = 0; i < 24; i += 8) r |= uint32_t(std::min(255, int((t >> i) & 0xFF) + 127)) << i;
             return r;
         }},
    };
    for (const Case& k : cases) {
        Canvas c;
        c.job.mode = 3;
        c.job.texture = biased.data();
        // 256 pixels (both ends included) for 256 texels: u = x - 10 and v = y - 10 exactly.
        c.vertex(10, 10, 9, 0, 0, k.colour, k.colour, k.colour);
        c.vertex(265, 10, 9, 256, 0, k.colour, k.colour, k.colour);
        c.vertex(265, 190, 9, 256, 180, k.colour, k.colour, k.colour);
        c.vertex(10, 190, 9, 0, 180, k.colour, k.colour, k.colour);
        draw(c.job);
        for (int y = 10; y < 190; y += 7)
            for (int x = 10; x < 266; x += 5) {
                ASSERT_EQ(c.at(x, y), k.expect(plain[(y - 10) * 256 + (x - 10)])) << k.colour << " at " << x << "," << y;
            }
    }
}

// Modes 1 and 6 clamp each channel into 0 ... 255 on its own: 300 becomes 0xFF, -40 becomes 0, 128
// stays 0x80.
TEST_P(RasterModes, ColourModesClampEachChannel) {
    struct Case { double r, g, b; uint32_t expect; };
    const Case cases[] = {
        {300, 128, -40, 0x00FF8000}, {255, 0, 1, 0x00FF0001}, {-1, 511, 64, 0x0000FF40},
    };
    for (int mode : {1, 6}) {
        for (const Case& k : cases) {
            Canvas c;
            c.job.mode = mode;
            c.vertex(0, 0, 9, 0, 0, k.r, k.g, k.b), c.vertex(40, 0, 9, 0, 0, k.r, k.g, k.b);
            c.vertex(40, 40, 9, 0, 0, k.r, k.g, k.b), c.vertex(0, 40, 9, 0, 0, k.r, k.g, k.b);
            draw(c.job);
            EXPECT_EQ(c.at(20, 20), k.expect) << "mode " << mode << " colour " << k.r << "," << k.g << "," << k.b;
        }
    }
}

// The per-pixel colour step is taken from the 32-bit difference of the row's end words. Taken
// in 16-bit words, a difference above 32767 (red 255 at one end, a little below 0 at the other,
// as on the lowest rows of this near-full-height Gouraud triangle) wraps negative and turns
// row 197 black; with the 32-bit step it runs from dark on the left to red on the right.
TEST_P(RasterModes, GouraudStepOverAFullChannelRangeKeepsItsSign) {
    // Positions and colours are written raw in 16.16 as vertex() would store them: the left edge
    // is at x 10.5 and the right corner at x 300, red is 255 at the top and bottom-right corners
    // and 0 at bottom-left.
    Canvas c;
    c.job.mode = 6;
    c.job.count = 3;
    const uint32_t x[3] = {0xa8000, 0xa8000, 0x12c0000}, y[3] = {0x8000, 0xc51eb8, 0xc51eb8};
    const int32_t red[3] = {0xff0000, 0, 0xff0000};
    for (int i = 0; i < 3; ++i) {
        c.job.x[i] = x[i], c.job.y[i] = y[i], c.job.depth[i] = 1000;
        c.job.red[i] = red[i], c.job.green[i] = 0, c.job.blue[i] = 0;
    }
    draw(c.job);
    // Minimum lit widths per row; rows 196 and 197 are near the bottom, where the colour
    // difference across the row is largest.
    const struct { int row, width; } rows[] = {{100, 140}, {196, 280}, {197, 280}};
    for (const auto [row, width] : rows) {
        uint32_t previous = 0;
        int drawn = 0;
        for (int column = 0; column < 320; ++column) {
            const uint32_t pixel = c.at(column, row);
            // Leading black pixels are left of the triangle or dark enough to round to 0, so
            // counting starts at the first non-zero pixel.
            if (pixel == 0 && drawn == 0) continue;
            if (pixel == 0) break;  // past the right edge
            ++drawn;
            EXPECT_EQ(pixel & 0xFF00FFFFu, 0u) << "row " << row << " column " << column;  // only red
            EXPECT_GE(pixel, previous) << "row " << row << " column " << column;        // never darker
            previous = pixel;
        }
        EXPECT_GE(drawn, width) << "row " << row;  // lit pixels (the darkest left ones are 0)
        EXPECT_GE(previous >> 16, 0xF0u) << "row " << row << ": red at the right end";
    }
}

// Texel column u in blue, so the picture shows which column each pixel took.
uint32_t ColumnTexel(int u, int v) { return uint32_t(u) | uint32_t(v) << 8; }

// Mode 7 clamps u: u runs 0 to 300 across the row, so the column must track u closely below 252,
// read 255 once u reaches 258, and never step back; v stays 3 in the green byte.
TEST_P(RasterModes, ClampedTextureShowsColumn255FromU255Onward) {
    std::vector<uint32_t> texture = Texture(ColumnTexel);
    Canvas c;
    c.job.mode = 7;
    c.job.texture = texture.data();
    c.vertex(10, 10, 9, 0, 3), c.vertex(310, 10, 9, 300, 3), c.vertex(310, 20, 9, 300, 3), c.vertex(10, 20, 9, 0, 3);
    draw(c.job);
    int previous = -1;
    for (int x = 10; x <= 310; ++x) {
        const int column = int(c.at(x, 15) & 0xFF);
        // 301 pixels for 300 texels; the 9.7 step loses up to 1/128 texel a pixel.
        const double u = (x - 10) * 300.0 / 301.0;
        if (u >= 258) { EXPECT_EQ(column, 255) << x; }
        if (u < 252) { EXPECT_NEAR(column, u, 3.0) << x; }
        EXPECT_GE(column, previous) << x;
        previous = column;
        EXPECT_EQ(c.at(x, 15) >> 8 & 0xFF, 3u) << x;
    }
}

// The whole span has u between -40 and -20, so every pixel must take column 255 of row 7, which is
// ColumnTexel(255, 7).
TEST_P(RasterModes, ClampedTextureTurnsNegativeCoordinatesInto255) {
    std::vector<uint32_t> texture = Texture(ColumnTexel);
    Canvas c;
    c.job.mode = 7;
    c.job.texture = texture.data();
    c.vertex(10, 10, 9, -40, 7), c.vertex(30, 10, 9, -20, 7), c.vertex(30, 20, 9, -20, 7), c.vertex(10, 20, 9, -40, 7);
    draw(c.job);
    for (int x = 10; x <= 30; ++x) EXPECT_EQ(c.at(x, 15), ColumnTexel(255, 7)) << x;
}

// Mode 2 wraps u: u runs 0 to 512 over 513 pixels, so the column must start at 0, fall back
// exactly once (at u 256), and every column 0 to 255 must appear.
TEST_P(RasterModes, WrappingTextureRepeatsAcross512Texels) {
    std::vector<uint32_t> texture = Texture(ColumnTexel);
    Canvas c(600, 40);
    c.job.mode = 2;
    c.job.texture = texture.data();
    c.vertex(0, 10, 9, 0, 0), c.vertex(512, 10, 9, 512, 0), c.vertex(512, 20, 9, 512, 0), c.vertex(0, 20, 9, 0, 0);
    draw(c.job);
    int wraps = 0, previous = -1;
    std::vector<int> seen(256);
    for (int x = 0; x <= 512; ++x) {
        const int column = int(c.at(x, 15) & 0xFF);
        if (column < previous) ++wraps;
        previous = column;
        ++seen[column];
    }
    EXPECT_EQ(wraps, 1);
    EXPECT_EQ(int(c.at(0, 15) & 0xFF), 0);
    for (int column = 0; column < 256; ++column) EXPECT_GE(seen[column], 1) << column;
}

// Modes 4 and 19 add the texel per byte, capped at 255: 0x80 + 0xA0 caps to 0xFF, 0x60 + 0x10 =
// 0x70, 0x40 + 0x80 = 0xC0. Mode 4 stores the polygon's depth 1000, mode 19 keeps the old 5.
TEST_P(RasterModes, AdditiveModesSaturateAndModeNineteenLeavesDepthAlone) {
    std::vector<uint32_t> texture(65536, 0x00A01080);
    for (int mode : {4, 19}) {
        Canvas c(320, 200, 0x00806040, 5);
        c.job.mode = mode;
        c.job.texture = texture.data();
        c.rectangle(0, 0, 30, 30, 1000);
        draw(c.job);
        EXPECT_EQ(c.at(10, 10), 0x00FF70C0u) << mode;
        EXPECT_EQ(c.depthAt(10, 10), mode == 19 ? 5u : 1000u) << mode;
    }
    // Mode 19 draws over anything, nearer or not.
    Canvas c(320, 200, 0x00010203, 0xFFFFFFFF);
    c.job.mode = 19;
    c.job.texture = texture.data();
    c.rectangle(0, 0, 30, 30, 0);
    draw(c.job);
    // 0x010203 + 0xA01080 = 0xA11283 is drawn even at polygon depth 0 over stored depth
    // 0xFFFFFFFF, and the depth stays.
    EXPECT_EQ(c.at(10, 10), 0x00A11283u);
    EXPECT_EQ(c.depthAt(10, 10), 0xFFFFFFFFu);
}

// Mode 21 adds texel - 128 to each byte of the existing pixel and clamps to 0 ... 255; each case
// stores its texel biased.
TEST_P(RasterModes, ReflectionLayerAddsTheSignedTexel) {
    struct Case { uint32_t pixel, texel, expect; };
    const Case cases[] = {
        {0x00405060, 0x00808080, 0x00405060},  // texel 128: unchanged
        {0x00405060, 0x00FF8080, 0x00BF5060},  // red + 127
        {0x00405060, 0x00000000, 0x00000000},  // - 128, floored at 0
        {0x00F0F0F0, 0x00A0A0A0, 0x00FFFFFF},  // + 32, capped at 255
    };
    for (const Case& k : cases) {
        std::vector<uint32_t> texture(65536, Biased(k.texel));
        Canvas c(320, 200, k.pixel, 0);
        c.job.mode = 21;
        c.job.texture = texture.data();
        c.rectangle(0, 0, 10, 10, 50);
        draw(c.job);
        EXPECT_EQ(c.at(5, 5), k.expect) << std::hex << k.pixel << " " << k.texel;
    }
}

TEST_P(RasterModes, CrossfadeBlendsTheTwoTexturesByTheRedFactor) {
    std::vector<uint32_t> one(65536, 0x00C86432), two(65536, 0x00102030);
    struct Case { int factor; uint32_t expect; };
    // The expectations fit (one × f + two × (255 - f)) / 256 per byte, rounded down: for f = 128,
    // red is (200 × 128 + 16 × 127) / 256 = 107 = 0x6B.
    const Case cases[] = {{255, 0x00C76331}, {0, 0x000F1F2F}, {128, 0x006B4130}};
    for (const Case& k : cases) {
        Canvas c;
        c.job.mode = 20;
        c.job.texture = one.data();
        c.job.texture2 = two.data();
        c.vertex(0, 0, 9, 0, 0, k.factor), c.vertex(40, 0, 9, 0, 0, k.factor), c.vertex(40, 40, 9, 0, 0, k.factor);
        c.vertex(0, 40, 9, 0, 0, k.factor);
        draw(c.job);
        EXPECT_EQ(c.at(20, 20), k.expect) << k.factor;
    }
}

// Limits are 31 vertices and a bottom at row 1200; the canvas is 1300 rows tall so refused rows
// would still land inside the picture, and the guards show no table overrun either way.
TEST_P(RasterModes, RefusesWhatWouldOverrunItsTables) {
    struct Case { const char* name; int vertices; double top, bottom; bool drawn; };
    const Case cases[] = {
        {"31 vertices", 31, 10, 100, true},
        {"32 vertices", 32, 10, 100, false},
        {"ending on row 1199", 3, 1100, 1200, true},
        {"rows past the tables", 3, 1100, 1201, false},
        {"a negative y read as unsigned", 3, -5, 30, false},
    };
    for (const Case& k : cases) {
        Canvas c(64, 1300);
        c.job.mode = 5;
        c.job.flatColour = 9;
        for (int i = 0; i < k.vertices; ++i) {  // points on a circle-ish convex arc
            // Points along a half circle of radius 30 around x 32, with the first and last forced
            // onto the case's top and bottom so the y range is exactly as named.
            double a = 3.14159265 * i / (k.vertices - 1);
            double y = (k.top + k.bottom) / 2 + 10 * std::sin(a);
            if (i == 0) y = k.top;
            if (i == k.vertices - 1) y = k.bottom;
            c.vertex(32 + 30 * std::cos(a), y);
        }
        draw(c.job);
        EXPECT_EQ(c.countWhere(9) > 0, k.drawn) << k.name;
        EXPECT_TRUE(c.guardsIntact()) << k.name;
    }
}

// The rectangle reaches past the right and bottom edges; only columns 300 to 319 of rows 190 to
// 199 may be drawn.
TEST_P(RasterModes, NeverWritesOutsideThePicture) {
    Canvas c(320, 200, 0, 0);
    c.job.mode = 0;
    c.job.flatColour = 5;
    c.vertex(300, 190, 10), c.vertex(400, 190, 10), c.vertex(400, 260, 10), c.vertex(300, 260, 10);
    draw(c.job);
    EXPECT_TRUE(c.guardsIntact());
    EXPECT_EQ(c.countWhere(5), 20 * 10);  // columns 300 ... 319 of rows 190 ... 199
    // Columns past 319 would land in column 0 of the next row if they were not clipped.
    for (int y = 0; y < 200; ++y) EXPECT_EQ(c.at(0, y), 0u) << "no wrap into row " << y;
}

// ---- the fast paths against the scalar reference ----

struct RandomScene {
    // Seeded, so each run draws the same scenes and a mismatch repeats.
    std::mt19937 rng;
    explicit RandomScene(uint32_t seed) : rng(seed) {}
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    uint32_t bits() { return rng(); }

    // A convex polygon: points around an ellipse in angle order, some reaching past the picture.
    void polygon(PolygonJob& job) {
        // Three to ten vertices; sorting the angles around one ellipse keeps the polygon convex,
        // and reversing them half the time flips the winding.
        int n = 3 + int(bits() % 8);
        double cx = uniform(-20, 340), cy = uniform(-10, 210), rx = uniform(0.3, 200), ry = uniform(0.3, 120);
        // One polygon in three is a few pixels across, with rows of only a pixel or two.
        if (bits() % 3 == 0) rx = uniform(0.2, 6), ry = uniform(0.2, 6);  // small triangles
        double start = uniform(0, 6.283);
        std::vector<double> angles(n);
        for (double& a : angles) a = uniform(0, 6.283);
        std::sort(angles.begin(), angles.end());
        if (bits() & 1) std::reverse(angles.begin(), angles.end());
        job.count = n;
        for (int i = 0; i < n; ++i) {
            // Clamped at 0 so no position wraps to a huge unsigned value and gets refused, which
            // would leave nothing to compare.
            double x = std::max(0.0, cx + rx * std::cos(start + angles[i]));
            double y = std::max(0.0, cy + ry * std::sin(start + angles[i]));
            job.x[i] = uint32_t(x * 65536);
            job.y[i] = uint32_t(y * 65536);
            // Three times in four the depth lies in 0x40000000 ... 0x7FFFFFFF; otherwise it is any
            // 32-bit value, covering the unsigned compare and mode 44's wrap.
            job.depth[i] = bits() % 4 ? 0x40000000u + (bits() % 0x40000000u) : bits();
            // Half the time u is a raw 32-bit value rather than ±600 texels, to exercise the
            // wrapping and clamping of extreme coordinates.
            job.u[i] = int32_t(bits() % 2 ? uniform(-600, 600) * 65536 : int32_t(bits()));
            job.v[i] = int32_t(uniform(-600, 600) * 65536);
            // Channels start from -range / 4 up to range, and one polygon in four reaches 600, so
            // clamping at both ends is hit.
            int range = bits() % 4 == 0 ? 600 : 256;
            job.red[i] = int32_t(uniform(-range / 4.0, range) * 65536);
            job.green[i] = int32_t(uniform(-range / 4.0, range) * 65536);
            job.blue[i] = int32_t(uniform(-range / 4.0, range) * 65536);
        }
    }
};

// Draws `count` polygons per mode with the scalar reference and every fast path the machine has,
// each onto its own copy of a random picture, and compares pixels, depths and guard bands.
// `shape` fills the job's corners and attributes from the scene's random numbers.
void ExpectFastPathsMatchScalar(uint32_t seed, int count, const std::function<void(RandomScene&, PolygonJob&)>& shape) {
    std::vector<RasterPath> fast;
    for (RasterPath p : {RasterPath::Sse2, RasterPath::Avx2})
        if (RasterPathAvailable(p)) fast.push_back(p);
    // Without a SIMD kernel there is nothing to compare against the scalar path.
    if (fast.empty()) GTEST_SKIP() << "no SIMD kernels on this machine";

    RandomScene random(seed);
    std::vector<uint32_t> one(65536), two(65536);
    for (uint32_t& t : one) t = random.bits();
    for (uint32_t& t : two) t = random.bits();
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 19, 20, 21, 44}) {
        Canvas reference(320, 200);
        // Random pixels and depths, so depth tests and blends start from varied values rather than
        // a uniform background.
        for (int i = 0; i < 320 * 200; ++i) reference.pixels()[i] = random.bits(), reference.depths()[i] = random.bits();
        // Each copy gets its own stores, but its job still points at the reference's buffers, so
        // each draw below sets target and depthBuffer explicitly.
        std::vector<Canvas> others(fast.size(), reference);
        for (int polygon = 0; polygon < count; ++polygon) {
            PolygonJob job;
            shape(random, job);
            job.mode = mode;
            job.width = 320, job.height = 200;
            job.texture = one.data(), job.texture2 = two.data();
            job.flatColour = random.bits();
            // Mode 20 takes its blend factor from red, which is kept within 0 ... 255.
            if (mode == 20)
                for (int i = 0; i < job.count; ++i) job.red[i] = int32_t(random.uniform(0, 255) * 65536);
            job.target = reference.pixels(), job.depthBuffer = reference.depths();
            // The same job, randomness included, goes to every path; only the target buffers
            // change, so the pictures differ only if the kernels do.
            RasterizePolygonWith(RasterPath::Scalar, job);
            for (size_t k = 0; k < fast.size(); ++k) {
                job.target = others[k].pixels(), job.depthBuffer = others[k].depths();
                RasterizePolygonWith(fast[k], job);
            }
        }
        for (size_t k = 0; k < fast.size(); ++k) {
            // Whole stores are compared, guard words included, so a stray write by one path also
            // shows up here.
            EXPECT_TRUE(others[k].pixelStore == reference.pixelStore) << RasterPathName(fast[k]) << " pixels, mode " << mode;
            EXPECT_TRUE(others[k].depthStore == reference.depthStore) << RasterPathName(fast[k]) << " depths, mode " << mode;
            EXPECT_TRUE(others[k].guardsIntact()) << RasterPathName(fast[k]) << ", mode " << mode;
        }
        EXPECT_TRUE(reference.guardsIntact()) << mode;
    }
}

TEST(RasterPaths, FastPathsMatchTheScalarReferenceOnRandomPolygonsInEveryMode) {
    ExpectFastPathsMatchScalar(1999, 400, [](RandomScene& random, PolygonJob& job) { random.polygon(job); });
}

// Small triangles, mostly apart so that additive modes do not saturate every pixel: rows of one
// to a dozen pixels, where the fast paths' per-row set-up and the span ends carry the result;
// some reach past the right and bottom edges, where the last pixels of the buffers are.
TEST(RasterPaths, FastPathsMatchTheScalarReferenceOnSmallTrianglesInEveryMode) {
    // Triangles one to a dozen pixels wide and tall, up to 2 rows of slant at the top edge,
    // starting as far as x 325 and y 204 so some cross the right and bottom edges.
    ExpectFastPathsMatchScalar(2024, 600, [](RandomScene& random, PolygonJob& job) {
        random.polygon(job);  // attributes; the corners are replaced
        job.count = 3;
        const double x = random.uniform(0, 325), y = random.uniform(0, 204), a = random.uniform(0.3, 12),
                     b = random.uniform(0.3, 12), skew = random.uniform(-6, 6);
        const double xs[3] = {x, x + a, x + skew}, ys[3] = {y, y + random.uniform(-2, 2), y + b};
        // Reversing the corner order switches the winding on half the triangles.
        const bool flip = random.bits() & 1;
        for (int i = 0; i < 3; ++i) {
            const int k = flip ? 2 - i : i;
            job.x[i] = uint32_t(std::max(0.0, xs[k]) * 65536), job.y[i] = uint32_t(std::max(0.0, ys[k]) * 65536);
        }
    });
}

TEST(RasterPaths, SpanDivisionThroughTheReciprocalIsExact) {
    std::mt19937 rng(5);
    auto check = [](int64_t difference, int32_t n) {
        // DivideSpan must give the truncated quotient of C++ division, e.g. -7 / 2 = -3, not -4.
        ASSERT_EQ(raster::DivideSpan(difference, n, 1.0 / n), int32_t(difference / n)) << difference << " / " << n;
    };
    for (int32_t n : {1, 2, 3, 7, 255, 256, 257, 319, 320, 4095, 65535, 65536})
        for (int64_t d : {int64_t(0), int64_t(1), int64_t(-1), int64_t(n), int64_t(-n), int64_t(n) * 3, -int64_t(n) * 3,
                          int64_t(INT32_MAX), int64_t(INT32_MIN), int64_t(INT32_MAX) - INT32_MAX % n, int64_t(INT32_MIN) + 1})
            check(d, n);
    for (int i = 0; i < 200000; ++i) {
        const int32_t n = 1 + int32_t(rng() % (i % 2 ? 65536 : 400));
        const int64_t exact = int64_t(int32_t(rng())) / n;
        // Adds a remainder below n pointing away from zero, so the truncated quotient stays
        // `exact`; one case in three is an exact multiple.
        check(exact * n + (i % 3 == 0 ? 0 : int64_t(rng() % n) * (exact < 0 ? -1 : 1)), n);
        check(int32_t(rng()), n);
    }
}

// Every span narrower than the table divides by one multiplication with the rounded-up
// reciprocal; exact multiples are where a reciprocal rounded down would come out one short.
TEST(RasterPaths, SpanDivisionThroughTheRoundedUpReciprocalIsExact) {
    std::mt19937 rng(6);
    // Every divisor from 1 up to the table size is checked.
    for (int32_t n = 1; n < raster::kSpanReciprocals; ++n) {
        std::vector<int64_t> cases = {0, 1, -1, n - 1, -(n - 1), n, -n, n + 1, INT32_MAX, INT32_MIN, INT32_MIN + 1,
                                      INT32_MAX - INT32_MAX % n, INT32_MIN - INT32_MIN % n, INT32_MAX - INT32_MAX % n - 1};
        for (int i = 0; i < 300; ++i) {
            const int64_t q = int64_t(int32_t(rng())) / n;
            // A random multiple of n, the same plus n - 1 away from zero (same quotient), and an
            // arbitrary value.
            cases.push_back(q * n), cases.push_back(q * n + (q < 0 ? -1 : 1) * (n - 1)), cases.push_back(int32_t(rng()));
        }
        for (int64_t d : cases) {
            // Adding n - 1 can leave the 32-bit range; such values cannot be passed, so they are
            // skipped.
            if (d < INT32_MIN || d > INT32_MAX) continue;
            ASSERT_EQ(raster::DivideSpanByTable(int32_t(d), n), int32_t(d / n)) << d << " / " << n;
        }
    }
}

TEST(RasterPaths, UnknownModesDrawNothing) {
    // Values on both sides of each known mode (8/9, 18/19, 21/22, 43/44/45) and far outside them;
    // the picture must keep its background 0.
    for (int mode : {-1, 9, 18, 22, 43, 45, 1000}) {
        Canvas c;
        c.job.mode = mode;
        c.rectangle(0, 0, 100, 100);
        // Uses the selected path rather than a forced one.
        RasterizePolygon(c.job);
        EXPECT_EQ(c.countWhere(0), 320 * 200) << mode;
    }
}

TEST(RasterPaths, TheShowUsesTheFastestKernels) {
    // The path picked at start-up must be the fastest one this machine has.
    EXPECT_EQ(SelectedRasterPath(), FastestRasterPath());
    EXPECT_TRUE(RasterPathAvailable(RasterPath::Scalar));
}

}  // namespace

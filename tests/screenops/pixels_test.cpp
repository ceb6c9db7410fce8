// FillPixels, CrossFade and AddPixelsSaturating: the stated cases on every path, and every fast
// path byte-identical to the scalar one (and the scalar one to the per-byte formula).
#include "screenops/pixels.h"

#include "tests/screenops/testutil.h"

namespace {

using namespace screenops_test;

// Only carries the path. Each test looks up its own function and skips if that path is not
// runnable.
class PixelsOnPath : public ::testing::TestWithParam<SimdPath> {};

// Per byte (p * a + q * (255 - a)) >> 8, written out independently of the library.
uint32_t FadeByFormula(uint32_t p, uint32_t q, uint32_t weight) {
    // Only the low 8 bits weigh. a and 255 - a sum to 255, not 256, so weight 255 on 0xFF gives
    // 255*255 >> 8 = 254.
    const uint32_t a = weight & 255;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t pb = (p >> (8 * c)) & 255, qb = (q >> (8 * c)) & 255;
        out |= ((pb * a + qb * (255 - a)) >> 8) << (8 * c);
    }
    return out;
}

// Each byte clamps to 255 on its own, with no carry into the next byte.
uint32_t AddByFormula(uint32_t d, uint32_t s) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t sum = ((d >> (8 * c)) & 255) + ((s >> (8 * c)) & 255);
        out |= std::min(sum, 255u) << (8 * c);
    }
    return out;
}

TEST_P(PixelsOnPath, FillWritesExactlyCountPixels) {
    const auto fill = Runnable(FillPixelsPaths, GetParam());
    if (!fill) GTEST_SKIP() << "path not available";
    // Counts straddle 8- and 16-pixel vector widths, so tails of every length are exercised.
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{8}, size_t{15}, size_t{16},
                         size_t{17}, size_t{33}, Pixels}) {
        SCOPED_TRACE(count);
        // Writing from index 1 misaligns the start. The sentinel before it and 39 after it catch
        // writes outside the count.
        std::vector<uint32_t> buffer(count + 40, 0x01020304u);
        fill(0xDEADBEEFu, buffer.data() + 1, count);
        EXPECT_EQ(buffer[0], 0x01020304u);
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(buffer[1 + i], 0xDEADBEEFu) << i;
        for (size_t i = count + 1; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0x01020304u) << i;
    }
}

struct FadeCase {
    uint32_t weight, first, second, expected;
};

TEST_P(PixelsOnPath, CrossFadeCases) {
    const auto fade = Runnable(CrossFadePaths, GetParam());
    if (!fade) GTEST_SKIP() << "path not available";
    // Traced for byte 0 of the 192 case: p = 0x40, q = 0, 64 * 192 >> 8 = 48 = 0x30.
    const FadeCase cases[] = {
        {128, 0xFFFFFFFF, 0x00000000, 0x7F7F7F7F},  // 255 * 128 >> 8
        {255, 0xFFFFFFFF, 0x00000000, 0xFEFEFEFE},  // full weight does not reproduce 255
        {0, 0xFFFFFFFF, 0x00000000, 0x00000000},
        {0, 0x00000000, 0xFFFFFFFF, 0xFEFEFEFE},
        {0x1FF, 0xFFFFFFFF, 0x00000000, 0xFEFEFEFE},  // only the low 8 bits count
        {0x100, 0xFFFFFFFF, 0x00000000, 0x00000000},
        {192, 0x00FF8040, 0x40200000, 0x0FC76030},  // per byte: (p * 192 + q * 63) >> 8
        {1, 0x01FF0080, 0xFF00FF7F, 0xFD00FD7E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "weight " << c.weight << " first " << std::hex << c.first);
        // Checking the table against the formula first keeps a wrong expected value from being
        // blamed on a path.
        ASSERT_EQ(FadeByFormula(c.first, c.second, c.weight), c.expected);  // the table itself
        const std::vector<uint32_t> p(Pixels, c.first), q(Pixels, c.second);
        // A pre-filled destination exposes any pixel the fade fails to write.
        std::vector<uint32_t> d(Pixels, 0x12345678u);
        fade(c.weight, p.data(), q.data(), d.data(), Pixels);
        for (size_t i = 0; i < Pixels; ++i) ASSERT_EQ(d[i], c.expected) << i;
    }
}

// The destination may alias either input, and both aliasings must give the formula's result.
TEST_P(PixelsOnPath, CrossFadeInPlaceOnEitherInput) {
    const auto fade = Runnable(CrossFadePaths, GetParam());
    if (!fade) GTEST_SKIP() << "path not available";
    std::mt19937 rng(7);
    const auto p = RandomPixels(rng, Pixels), q = RandomPixels(rng, Pixels);
    std::vector<uint32_t> expected(Pixels);
    for (size_t i = 0; i < Pixels; ++i) expected[i] = FadeByFormula(p[i], q[i], 170);
    auto intoQ = q;
    fade(170, p.data(), intoQ.data(), intoQ.data(), Pixels);
    EXPECT_EQ(intoQ, expected);
    auto intoP = p;
    fade(170, intoP.data(), q.data(), intoP.data(), Pixels);
    EXPECT_EQ(intoP, expected);
}

TEST_P(PixelsOnPath, CrossFadeMatchesFormulaOnRandomPictures) {
    const auto fade = Runnable(CrossFadePaths, GetParam());
    if (!fade) GTEST_SKIP() << "path not available";
    std::mt19937 rng(11);
    // 256 + 77 must behave as 77 and 0xFFFFFFFF as 255, because only the low byte weighs.
    for (uint32_t weight : {0u, 1u, 2u, 63u, 127u, 128u, 129u, 200u, 254u, 255u, 256u + 77u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(weight);
        // Odd lengths and offsets reach the scalar tails of the vector loops.
        const size_t count = 1000 + rng() % 37;
        const auto p = RandomPixels(rng, count + 1), q = RandomPixels(rng, count + 1);
        std::vector<uint32_t> d(count + 1);
        fade(weight, p.data() + 1, q.data() + 1, d.data() + 1, count);
        for (size_t i = 1; i <= count; ++i) ASSERT_EQ(d[i], FadeByFormula(p[i], q[i], weight)) << i;
    }
}

TEST_P(PixelsOnPath, AddSaturatesPerByte) {
    const auto add = Runnable(AddPixelsPaths, GetParam());
    if (!add) GTEST_SKIP() << "path not available";
    struct Case {
        uint32_t d, s, expected;
    };
    // Byte by byte, the second case gives FF+01, 80+80 and 00+FF all at 255, while 01+01 is 02.
    const Case cases[] = {
        {0x10203040, 0x01020304, 0x11223344},
        {0xFF800001, 0x0180FF01, 0xFFFFFF02},  // each byte saturates on its own, no carries
        {0x7F7F7F7F, 0x80808080, 0xFFFFFFFF},
        {0x00000000, 0x00000000, 0x00000000},
    };
    for (const auto& c : cases) {
        // 19 pixels is not a multiple of any vector width, so the tail loop runs.
        std::vector<uint32_t> d(19, c.d);
        const std::vector<uint32_t> s(19, c.s);
        add(d.data(), s.data(), d.size());
        for (uint32_t v : d) ASSERT_EQ(v, c.expected) << std::hex << c.d << " + " << c.s;
    }
    std::mt19937 rng(5);
    // Pixels + 5 likewise leaves a tail after the vector loop.
    const size_t count = Pixels + 5;
    auto d = RandomPixels(rng, count);
    const auto s = RandomPixels(rng, count);
    auto expected = d;
    for (size_t i = 0; i < count; ++i) expected[i] = AddByFormula(d[i], s[i]);
    add(d.data(), s.data(), count);
    EXPECT_EQ(d, expected);
}

INSTANTIATE_TEST_SUITE_P(AllPaths, PixelsOnPath, ::testing::ValuesIn(AllSimdPaths), PathName);

TEST(Pixels, PublicCallsUseAWorkingPath) {
    std::vector<uint32_t> d(Pixels, 7);
    FillPixels(0xFFFFFFFF, d.data(), Pixels);
    const std::vector<uint32_t> black(Pixels, 0);
    // Half of white is 0x7F per byte, and front and back are checked, so the whole picture was
    // faded.
    CrossFade(128, d.data(), black.data(), d.data());
    EXPECT_EQ(d.front(), 0x7F7F7F7Fu);
    EXPECT_EQ(d.back(), 0x7F7F7F7Fu);
    const std::vector<uint32_t> more(Pixels, 0x90909090);
    // 0x7F + 0x90 = 0x10F, which saturates to 0xFF.
    AddPixelsSaturating(d.data(), more.data(), Pixels);
    EXPECT_EQ(d[Pixels / 2], 0xFFFFFFFFu);
}

}  // namespace

// Pixels whose full 32-bit value is nonzero replace the picture's pixels, while zero pixels leave
// them. Indices 0 and 63999 are the first and last of 320x200.
TEST(Overlay, NonZeroPixelsReplaceAndZeroIsTransparent) {
    std::vector<uint32_t> overlay(320 * 200, 0), picture(320 * 200, 0x123456);
    overlay[0] = 0x00FF0000;
    overlay[63999] = 1;
    overlay[1000] = 0xFF000000;  // only the fourth byte set: still not zero
    OverlayNonZero(overlay.data(), picture.data());
    EXPECT_EQ(picture[0], 0x00FF0000u);
    EXPECT_EQ(picture[63999], 1u);
    EXPECT_EQ(picture[1000], 0xFF000000u);
    EXPECT_EQ(picture[1], 0x123456u);
    EXPECT_EQ(picture[32000], 0x123456u);
}

// The per-pixel conversions of PresentFrame, the SSE2 24-bit packer against the scalar one, and
// the fake modes' rows in the emulated VGA memory.
#include <cstring>
#include <random>
#include <vector>

#include "testcard_picture.h"
#include "video/present.h"
#include "video/vga.h"
#include "video_fixture.h"

namespace {

using testcard::Pixel;

// A 320x200 frame whose 32-bit work buffer and screen buffer belong to the object and are wired
// into info. The screen holds 256000 bytes, the size of a 32-bit frame, so every depth fits, and
// its 0xCC fill shows any byte a conversion skips or writes beyond the frame. info keeps raw
// pointers into this object's own vectors, so a copied Screen would still point at the original's
// buffers.
struct Screen {
    std::vector<uint32_t> work = std::vector<uint32_t>(64000);
    std::vector<uint8_t> screen = std::vector<uint8_t>(256000, 0xCC);
    DisplayInfo info;
    Screen(uint32_t screenDepth, uint32_t kind, uint32_t screenBytes) {
        info.width = 320, info.height = 200;
        info.workDepth = 32, info.workBytes = 256000;
        info.screenDepth = screenDepth, info.kind = kind, info.screenBytes = screenBytes;
        info.work = work.data();
        info.screen = screen.data();
    }
};

// One work pixel and what PresentFrame must turn it into: rgb565 for a 16-bit screen, cube for 8
// bits of kind 0, and scale for 8 bits of kinds 1 and 5.
struct PixelCase {
    const char* name;
    uint32_t pixel;       // B, G, R, ignored byte
    // These are the top 5, 6 and 5 bits of R, G and B; for the mixed case R 200 >> 3 = 25, G 100
    // >> 2 = 25 and B 50 >> 3 = 6 give 11001 011001 00110 = 0xCB26.
    uint16_t rgb565;
    // These are the top 3, 3 and 2 bits of R, G and B; the mixed case gives 6, 3 and 0, so 110 011
    // 00 = 0xCC.
    uint8_t cube;
    // The three channels each shifted right by 2 and added, so at most 3 * 63 = 189; the mixed
    // case gives 50 + 25 + 12.
    uint8_t scale;
};

// Expected values from the formulas; the ignored byte must not leak into any of them.
const PixelCase kPixelCases[] = {
    {"white", 0xFFFFFFFF, 0xFFFF, 0xFF, 189},
    {"pure green", Pixel(0, 255, 0), 0x07E0, 0x1C, 63},
    {"pure red", Pixel(255, 0, 0) | 0xFF000000, 0xF800, 0xE0, 63},
    {"pure blue", Pixel(0, 0, 255), 0x001F, 0x03, 63},
    {"black", 0xFF000000, 0x0000, 0x00, 0},
    {"just below the first 16-bit step", Pixel(7, 3, 7), 0x0000, 0x00, 1 + 0 + 1},
    {"the first 16-bit step", Pixel(8, 4, 8), 0x0821, 0x00, 2 + 1 + 2},
    {"just below the first cube step", Pixel(0x1F, 0x1F, 0x3F), 0x18E7, 0x00, 7 + 7 + 15},
    {"the first cube step", Pixel(0x20, 0x20, 0x40), 0x2108, 0x25, 8 + 8 + 16},
    {"below the first scale step", Pixel(3, 3, 3), 0x0000, 0x00, 0},
    {"the first scale step", Pixel(4, 4, 4), 0x0020, 0x00, 3},
    {"mixed", Pixel(0xC8, 0x64, 0x32), 0xCB26, 0xCC, 50 + 25 + 12},
};

class PixelConversion : public ::testing::TestWithParam<PixelCase> {};

// Each of the five screens is filled with the same pixel and presented once; the 8-bit kind 5
// screen must give the same bytes as the kind 1 scale screen.
TEST_P(PixelConversion, EveryPixelOfTheFrameGetsTheFormulaValue) {
    const PixelCase& c = GetParam();
    // Screen byte counts are 64000 pixels times 2, 1, 1, 1 and 3 bytes per pixel.
    Screen s16(16, 0, 128000), cube(8, 0, 64000), scale(8, 1, 64000), yellow(8, 5, 64000),
        s24(24, 0, 192000);
    for (Screen* s : {&s16, &cube, &scale, &yellow, &s24}) {
        std::fill(s->work.begin(), s->work.end(), c.pixel);
        PresentFrame(s->info, 0);
    }
    // ASSERT stops at the first wrong pixel, so a bad formula reports one pixel instead of 64000
    // failures.
    for (int i = 0; i < 64000; ++i) {
        uint16_t v;
        std::memcpy(&v, &s16.screen[2 * i], 2);
        ASSERT_EQ(v, c.rgb565) << "pixel " << i;
        ASSERT_EQ(cube.screen[i], c.cube) << "pixel " << i;
        ASSERT_EQ(scale.screen[i], c.scale) << "pixel " << i;
        ASSERT_EQ(yellow.screen[i], c.scale) << "pixel " << i;
        // The 24-bit screen takes the low three bytes of each pixel in order, so the ignored top
        // byte is dropped.
        ASSERT_EQ(s24.screen[3 * i], c.pixel & 0xFF);
        ASSERT_EQ(s24.screen[3 * i + 1], (c.pixel >> 8) & 0xFF);
        ASSERT_EQ(s24.screen[3 * i + 2], (c.pixel >> 16) & 0xFF);
    }
    // Nothing beyond the frame is written.
    EXPECT_EQ(s16.screen[128000], 0xCC);
    EXPECT_EQ(cube.screen[64000], 0xCC);
    EXPECT_EQ(s24.screen[192000], 0xCC);
}

// Test names may hold only letters, digits and underscores, so every other character becomes an
// underscore; "just below the first 16-bit step" becomes just_below_the_first_16_bit_step.
INSTANTIATE_TEST_SUITE_P(Pixels, PixelConversion, ::testing::ValuesIn(kPixelCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // The cast keeps negative char values away from isalnum, which does
                             // not accept them.
                             for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// At equal depth the 256000 screen bytes must match the work words byte for byte; the fixed seed
// gives the same random frame on every run.
TEST(PresentFrameTest, SameDepthCopiesTheWords) {
    Screen s(32, 0, 256000);
    std::mt19937 rng(7);
    for (auto& p : s.work) p = rng();
    PresentFrame(s.info, 0);
    EXPECT_EQ(std::memcmp(s.screen.data(), s.work.data(), 256000), 0);
}

// A work depth other than 32 must leave both the screen buffer and the emulated VGA planes
// unchanged, whatever the screen depth and kind.
TEST(PresentFrameTest, WorkDepthOtherThan32PresentsNothing) {
    struct Case { uint32_t workDepth, screenDepth, kind; };
    for (Case c : {Case{16, 8, 0}, Case{16, 8, 1}, Case{16, 24, 0}, Case{8, 16, 0}, Case{16, 1001, 10},
                   Case{16, 1002, 11}, Case{16, 1003, 12}}) {
        Screen s(c.screenDepth, c.kind, 64000);
        s.info.workDepth = c.workDepth;
        // workBytes follows the declared depth, e.g. 64000 * 16 / 8 = 128000, while the work
        // vector still holds 64000 words of all ones.
        s.info.workBytes = 64000 * c.workDepth / 8;
        std::fill(s.work.begin(), s.work.end(), 0xFFFFFFFF);
        const uint8_t* vram = video::Vga().Memory();
        // A copy of all four planes taken before the call and compared afterwards, so a write
        // through the planar path also fails the test.
        std::vector<uint8_t> planesBefore(vram, vram + 4 * video::EmulatedVga::kPlaneBytes);
        PresentFrame(s.info, 0);
        EXPECT_TRUE(std::all_of(s.screen.begin(), s.screen.end(), [](uint8_t b) { return b == 0xCC; }))
            << "work depth " << c.workDepth << ", screen depth " << c.screenDepth;
        EXPECT_TRUE(std::equal(planesBefore.begin(), planesBefore.end(), vram))
            << "work depth " << c.workDepth << ", screen depth " << c.screenDepth;
    }
}

// The wait flag 2 call also runs the hook, so the two presents must count 2.
TEST(PresentFrameTest, WaitFlagTwoReturnsAndTheHookRunsOncePerFrame) {
    // Static so the lambda needs no capture; reset here because a static keeps its value when the
    // test is repeated.
    static int calls = 0;
    calls = 0;
    SetFramePresentedHook([] { ++calls; });
    Screen s(16, 0, 128000);
    PresentFrame(s.info, 2);
    PresentFrame(s.info, 0);
    // The hook is cleared before the check so no later test counts into this static.
    SetFramePresentedHook(nullptr);
    EXPECT_EQ(calls, 2);
}

// The SSE2 packer against the scalar one: random pictures, lengths with and without a tail.
TEST(Packer24Test, Sse2AndScalarGiveTheSameBytes) {
    if (!video::HaveSse2Packer()) GTEST_SKIP() << "no SSE2 packer in this build";
    std::mt19937 rng(1234);
    // Only 13 of these lengths is not a multiple of 8.
    for (size_t pixels : {size_t(8), size_t(16), size_t(24), size_t(1000), size_t(64000), size_t(13)}) {
        for (int round = 0; round < 4; ++round) {
            std::vector<uint32_t> src(pixels);
            for (auto& p : src) p = rng();
            // 16 bytes of 0x11 follow each output; the whole buffers are compared, so a write into
            // the slack by only one packer fails, and the first slack byte of b must stay
            // untouched.
            std::vector<uint8_t> a(pixels * 3 + 16, 0x11), b(pixels * 3 + 16, 0x11);
            video::ConvertTo24Scalar(src.data(), a.data(), pixels);
            video::ConvertTo24Sse2(src.data(), b.data(), pixels);
            ASSERT_EQ(a, b) << pixels << " pixels, round " << round;
            EXPECT_EQ(b[pixels * 3], 0x11) << "wrote past the end";
        }
    }
}

// Both screens get the same random frame and are presented once with HasMMX set and once with it
// cleared; the global is saved and restored so later tests see the value they started with.
TEST(Packer24Test, PresentFrameGivesTheSameBytesWithAndWithoutMmx) {
    Screen withMmx(24, 0, 192000), without(24, 0, 192000);
    std::mt19937 rng(99);
    for (int i = 0; i < 64000; ++i) withMmx.work[i] = without.work[i] = rng();
    uint32_t saved = HasMMX;
    HasMMX = 1;
    PresentFrame(withMmx.info, 0);
    HasMMX = 0;
    PresentFrame(without.info, 0);
    HasMMX = saved;
    EXPECT_EQ(withMmx.screen, without.screen);
}

// A picture whose every row and column differs: R from the row, G and B from the column.
void DrawRowColumnPicture(uint32_t* work) {
    // R is the row (0..199 fits a byte), G is 7x masked to 8 bits, and B mixes column and row, so
    // neighbouring rows and columns differ.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) work[y * 320 + x] = Pixel(y, (x * 7) & 0xFF, (x * 13 + y) & 0xFF);
}

using FakeModeTest = VideoTest;

// In mode 12 screen row 2k takes picture row 2k's B >> 2 plus 128, and row 2k + 1 takes G >> 4
// plus R >> 5 in bits 4..6 from that same picture row, so odd picture rows are never shown. For x
// = 1, y = 100 (R 100, G 7, B 113), row 100 gets 28 + 128 = 156 and row 101 gets 0 + (3 << 4) =
// 48.
TEST_F(FakeModeTest, FakeMode3ShowsOnlyEvenRowsUpTo196) {
    DisplayInfo info;
    ASSERT_EQ(SetMode(12, info), 1);
    DrawRowColumnPicture(info.work);
    std::memset(info.screen + 198 * 320, 0xEE, 640);  // rows 198 and 199: never written
    PresentFrame(info, 0);
    // k runs to 98, covering screen rows 0..197.
    for (int k = 0; k < 99; ++k) {
        for (int x = 0; x < 320; ++x) {
            uint32_t p = info.work[2 * k * 320 + x];
            ASSERT_EQ(info.screen[2 * k * 320 + x], ((p & 0xFF) >> 2) + 128) << "row " << 2 * k;
            ASSERT_EQ(info.screen[(2 * k + 1) * 320 + x], (((p >> 8) & 0xFF) >> 4) + (((p >> 16) & 0xFF) >> 5 << 4))
                << "row " << 2 * k + 1;
        }
    }
    for (int i = 198 * 320; i < 200 * 320; ++i) ASSERT_EQ(info.screen[i], 0xEE);
}

// Mode 10 writes each picture row as three plane rows, 3y, 3y + 1 and 3y + 2. They hold B, G and
// R, each shifted right by 2 and offset by 128, 64 and 0, so the channels land in the separate
// ranges 128..191, 64..127 and 0..63.
TEST_F(FakeModeTest, FakeMode1WritesThreeRowsPerPictureRowIntoThePlanes) {
    DisplayInfo info;
    ASSERT_EQ(SetMode(10, info), 1);
    DrawRowColumnPicture(info.work);
    PresentFrame(info, 0);
    const video::EmulatedVga& vga = video::Vga();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint32_t p = info.work[y * 320 + x];
            uint8_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
            // Pixel x lives in plane x % 4 at byte x / 4 of its row, and each plane row is 320 / 4
            // = 80 bytes.
            auto at = [&](int row) { return vga.PlaneByte(x % 4, row * 80 + x / 4); };
            ASSERT_EQ(at(3 * y), (b >> 2) + 128) << x << "," << y;
            ASSERT_EQ(at(3 * y + 1), (g >> 2) + 64) << x << "," << y;
            ASSERT_EQ(at(3 * y + 2), r >> 2) << x << "," << y;
        }
    }
}

// Mode 11 keeps every picture row as two plane rows: 2y with B >> 2 plus 128, and 2y + 1 with G >>
// 4 plus R >> 5 in bits 4..6. These are the same bytes mode 12 puts in screen memory for even
// picture rows.
TEST_F(FakeModeTest, FakeMode2WritesTwoRowsPerPictureRowIntoThePlanes) {
    DisplayInfo info;
    ASSERT_EQ(SetMode(11, info), 1);
    DrawRowColumnPicture(info.work);
    PresentFrame(info, 0);
    const video::EmulatedVga& vga = video::Vga();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint32_t p = info.work[y * 320 + x];
            uint8_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
            ASSERT_EQ(vga.PlaneByte(x % 4, 2 * y * 80 + x / 4), (b >> 2) + 128) << x << "," << y;
            ASSERT_EQ(vga.PlaneByte(x % 4, (2 * y + 1) * 80 + x / 4), (g >> 4) + ((r >> 5) << 4))
                << x << "," << y;
        }
    }
}

}  // namespace

// Tests of the TGA decoder and of loading pictures from the default archive.
#include "assets/image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/archive.h"
#include "platform/failure.h"
#include "tests/assets/helpers.h"

namespace {

using namespace assets_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs DecodeTga over a whole byte vector. error stays null where a test does not check the
// reason.
std::unique_ptr<Image> Decode(const Bytes& b, std::string* error = nullptr) {
    return DecodeTga(b.data(), b.size(), error);
}

// The file stores each 24-bit pixel as blue, green, red. The decoder packs blue into bits 0–7,
// green into 8–15, red into 16–23 and leaves the top byte zero, so 10 20 30 becomes 0x00302010.
TEST(DecodeTga, OnePixelBecomesBlueGreenRedZero) {
    auto image = Decode(Tga(1, 1, {0x10, 0x20, 0x30}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1);
    EXPECT_EQ(image->height, 1);
    EXPECT_THAT(image->pixels, ElementsAre(0x00302010u));
}

TEST(DecodeTga, RowsComeOutUpsideDown) {
    // File rows: bottom row (pixels 1, 2) first, then the top row (3, 4); 2 x 2 pixels.
    const Bytes pixels = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
    // Output starts with the file's last row, so pixels 3 and 4 come first.
    auto image = Decode(Tga(2, 2, pixels));
    ASSERT_TRUE(image);
    EXPECT_THAT(image->pixels, ElementsAre(3u, 4u, 1u, 2u));

    // The origin bit (top-left) is not consulted: still turned over.
    Bytes topDown = Tga(2, 2, pixels);
    // Byte 17 is the descriptor byte, and 0x20 sets its top-left origin bit.
    topDown[17] = 0x20;
    EXPECT_THAT(Decode(topDown)->pixels, ElementsAre(3u, 4u, 1u, 2u));
}

TEST(DecodeTga, SkipsTheIdFieldAndIgnoresTrailingBytes) {
    // Header byte 0 holds the ID length, 5 here, so the pixels start at 18 + 5 = 23. The 26 bytes
    // after the 6 pixel bytes must not be taken as pixels.
    Bytes t = Tga(1, 2, {0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x03}, ToBytes("an id"));
    t.insert(t.end(), 26, 0xEE);   // a TGA 2.0 footer or other trailing bytes
    auto image = Decode(t);
    ASSERT_TRUE(image);
    // With two one-pixel rows the file's second row comes out first: 01 02 03 becomes 0x00030201.
    EXPECT_THAT(image->pixels, ElementsAre(0x00030201u, 0x00CCBBAAu));
}

// 65535 is the largest value the 16-bit width field holds, giving 65535 × 2 × 3 = 393210 pixel
// bytes. Each byte is its index mod 256, so a misplaced pixel changes the compared value.
TEST(DecodeTga, LargestSizeIsDecodedWithoutOverflow) {
    const int w = 65535, h = 2;
    Bytes pixels(size_t(w) * h * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i);
    auto image = Decode(Tga(w, h, pixels));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixels.size(), size_t(w) * h);
    // Last pixel of the file's first (bottom) row lands at the end of the output's last row.
    size_t src = size_t(w - 1) * 3;
    EXPECT_EQ(image->pixels.back(),
              uint32_t(pixels[src]) | uint32_t(pixels[src + 1]) << 8 | uint32_t(pixels[src + 2]) << 16);
}

struct BadTga {
    const char* label;
    Bytes bytes;
    const char* reason;
};

// A valid 2 × 2 image (12 pixel bytes) with one header byte overwritten. For example, byte 13 set
// to 0xFF makes the width 0xFF02 = 65282, far more than the 12 bytes present.
Bytes Spoilt(size_t at, uint8_t value) {
    Bytes t = Tga(2, 2, Bytes(12, 0x55));
    t[at] = value;
    return t;
}

class MalformedTga : public ::testing::TestWithParam<BadTga> {};

TEST_P(MalformedTga, IsRefusedWithAReason) {
    std::string error;
    EXPECT_EQ(Decode(GetParam().bytes, &error), nullptr);
    EXPECT_THAT(error, HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTga,
    ::testing::Values(BadTga{"empty", {}, "header cut short"},
                      BadTga{"header cut short", Bytes(17, 0), "header cut short"},
                      BadTga{"colour map", Spoilt(1, 1), "colour map"},
                      BadTga{"run length encoded", Spoilt(2, 10), "image type 10"},
                      BadTga{"grey scale", Spoilt(2, 3), "image type 3"},
                      BadTga{"colour mapped", Spoilt(2, 1), "image type 1"},
                      BadTga{"32 bits", Spoilt(16, 32), "32 bits per pixel"},
                      BadTga{"16 bits", Spoilt(16, 16), "16 bits per pixel"},
                      BadTga{"zero width", Spoilt(12, 0), "empty"},
                      BadTga{"zero height", Spoilt(14, 0), "empty"},
                      BadTga{"pixels one byte short", Tga(2, 2, Bytes(11, 0)), "cut short"},
                      BadTga{"id field leaves pixels short", Spoilt(0, 200), "cut short"},
                      BadTga{"width claims more than is there", Spoilt(13, 0xFF), "cut short"}),
    [](const auto& info) {
        // gtest test names allow only letters, digits and underscores, so every other character in
        // the label becomes '_'.
        std::string name;
        for (const char* p = info.param.label; *p; ++p) name += std::isalnum(uint8_t(*p)) ? *p : '_';
        return name;
    });

class LoadImageTest : public TempDirTest {
protected:
    // Builds zrq.dat with a 2 × 1 picture and a 4-byte member too short for a TGA header, then
    // selects it. The previous selection is restored in TearDown.
    void SetUp() override {
        TempDirTest::SetUp();
        saved_ = SelectedArchive();
        Archive a;
        OpenArchive(a, Path("zrq.dat").c_str(), ArchiveMode::ReadWrite);
        AddMember(a, Tga(2, 1, {1, 2, 3, 4, 5, 6}), "t001.tga");
        AddMember(a, ToBytes("LWOB"), "notapicture.tga");
        CloseArchive(a);
        SelectArchive(Path("zrq.dat"));
    }
    void TearDown() override {
        SelectArchive(saved_);
        TempDirTest::TearDown();
    }
    std::string saved_;
};

TEST_F(LoadImageTest, LoadsFromTheDefaultArchiveIgnoringCase) {
    // The member was stored as t001.tga, so the upper-case request checks that look-up ignores
    // case.
    auto image = LoadImage("T001.TGA");
    ASSERT_TRUE(image);
    EXPECT_THAT(image->pixels, ElementsAre(0x00030201u, 0x00060504u));
}

TEST_F(LoadImageTest, GivesNullWithTheReason) {
    std::string error;
    EXPECT_EQ(LoadImage("missing.tga", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("no member \"missing.tga\""));
    EXPECT_EQ(LoadImage("notapicture.tga", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("\"notapicture.tga\": TGA header cut short"));
    // With a missing archive selected, loading fails naming that archive, and the failed attempt
    // must not create the file.
    SelectArchive(Path("nowhere.dat"));
    EXPECT_EQ(LoadImage("t001.tga", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("nowhere.dat"));
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere.dat")));
}

TEST_F(LoadImageTest, RequireImageKeepsThePixelsOrEndsWithOneLine) {
    const uint32_t* pixels = RequireImage("t001.tga", 2, 1);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0x00030201u);
    EXPECT_EQ(pixels[1], 0x00060504u);

    // Runs RequireImage and returns the ShowFailure text, or "no failure" if the call returned
    // normally.
    auto failure = [](std::string_view member, int w, int h) {
        try {
            RequireImage(member, w, h);
        } catch (const ShowFailure& f) {
            return std::string(f.what());
        }
        return std::string("no failure");
    };
    // Asking for 1 × 2 has the same pixel count as the stored 2 × 1, yet it is refused, so width
    // and height are compared separately.
    EXPECT_THAT(failure("t001.tga", 1, 2), HasSubstr("picture \"t001.tga\" is 2 x 1, the show needs 1 x 2"));
    EXPECT_THAT(failure("gone.tga", 2, 1), HasSubstr("picture \"gone.tga\" cannot be loaded"));
    EXPECT_THAT(failure("notapicture.tga", 2, 1), HasSubstr("TGA header cut short"));
    // The failure message must fit on a single line.
    EXPECT_EQ(failure("t001.tga", 1, 2).find('\n'), std::string::npos);
}

}  // namespace

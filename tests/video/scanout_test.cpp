// The scan-out of every screen format for the test card: the RGB picture the window shows,
// computed here from the formats and palettes independently of the conversion code.
#include <array>
#include <vector>

#include "testcard_picture.h"
#include "video_fixture.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// Expands a 6-bit DAC level to 8 bits by shifting left two and copying the top two bits into the
// low two, so 63 gives 255, 32 gives 130 and 0 stays 0.
uint8_t Six(int v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }  // 6-bit DAC to 8 bits
Rgb Dac(int r, int g, int b) { return {Six(r), Six(g), Six(b)}; }

// Rebuilds the 6-bit palette entry that a scale choice shows for `index`. Choice 5 is a grey ramp
// with index / 3, so 0..191 give 0..63. Choices 6 to 9 run each half of 96 entries through `v`:
// entries below 96 go from black to full colour, and entries from 96 go from full colour towards
// white. The default branch serves choice 9, where the colour is red plus green.
Rgb ScaleColour(int choice, int index) {
    if (choice == 5) return Dac(index / 3, index / 3, index / 3);
    // The 96 positions are spread over 0..63: position 0 gives (0 + 1) / 3 = 0, position 48 gives
    // 97 / 3 = 32, and position 95 gives 191 / 3 = 63.
    int v = (2 * (index % 96) + 1) / 3;
    bool light = index >= 96;
    switch (choice) {
        case 6: return light ? Dac(63, v, v) : Dac(v, 0, 0);
        case 7: return light ? Dac(v, 63, v) : Dac(0, v, 0);
        case 8: return light ? Dac(v, v, 63) : Dac(0, 0, v);
        default: return light ? Dac(63, 63, v) : Dac(v, v, 0);
    }
}

// The expected screen row `row` pixel x for choice `choice`, from picture pixel values.
Rgb Expected(int choice, const uint32_t* card, int x, int row) {
    // Reads picture pixel (x, y) and splits it into red (bits 16..23), green (bits 8..15) and blue
    // (bits 0..7). The top byte, which carries the test card's mark, is dropped.
    auto px = [&](int y) {
        uint32_t p = card[y * 320 + x];
        return std::array<int, 3>{int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    };
    switch (choice) {
        // These choices show the picture's colours unchanged.
        case 1: case 2: case 13: {
            auto [r, g, b] = px(row);
            return {uint8_t(r), uint8_t(g), uint8_t(b)};
        }
        // Choice 3 keeps 5 bits of red and blue and 6 of green, then widens each by copying its
        // top bits back into the low bits. For example, red 255 becomes 31 and then (31 << 3) | 3
        // = 255.
        case 3: {
            auto [r, g, b] = px(row);
            auto w5 = [](int v) { return uint8_t((v << 3) | (v >> 2)); };
            auto w6 = [](int v) { return uint8_t((v << 2) | (v >> 4)); };
            return {w5(r >> 3), w6(g >> 2), w5(b >> 3)};
        }
        // The 8-bit colour cube keeps 3 bits of red and green and 2 of blue, with steps of 9 and
        // 21 so each reaches 63. For example, red 255 with blue 128 gives 7 × 9 = 63 and 2 × 21 =
        // 42.
        case 4: {
            auto [r, g, b] = px(row);
            return Dac(9 * (r >> 5), 9 * (g >> 5), 21 * (b >> 6));
        }
        // The palette index is the sum of three 6-bit components, so it is at most 3 × 63 = 189.
        // That keeps it inside the 192 scale entries.
        case 5: case 6: case 7: case 8: case 9: {
            auto [r, g, b] = px(row);
            return ScaleColour(choice, (r >> 2) + (g >> 2) + (b >> 2));
        }
        // Choice 10 has three screen rows per picture row, showing blue, green and red in that
        // order, each at 6 bits. For example, screen row 5 is picture row 1 with k = 2, which is
        // red.
        case 10: {
            auto [r, g, b] = px(row / 3);
            int k = row % 3;
            return k == 0 ? Dac(0, 0, b >> 2) : k == 1 ? Dac(0, g >> 2, 0) : Dac(r >> 2, 0, 0);
        }
        // Choice 11 shows each picture row twice, while choice 12 fills rows 2n and 2n + 1 from
        // picture row 2n. In both, the even rows carry blue, and the odd rows carry 3 bits of red
        // in steps of 8 and 4 bits of green in steps of 4.
        case 11: case 12: {
            int y = choice == 11 ? row / 2 : row & ~1;
            if (choice == 12 && row >= 198) return Dac(0, 0, 0);  // never written: entry 0
            auto [r, g, b] = px(y);
            if (row % 2 == 0) return Dac(0, 0, b >> 2);
            return Dac(8 * (r >> 5), 4 * (g >> 4), 0);
        }
        // No other choice is expected here; an unknown choice gives black.
        default: return {};
    }
}

// A choice paired with the screen size its scan-out must report.
struct ScanCase {
    int choice;
    int width, height;
};

class ScanOutTest : public VideoTest, public ::testing::WithParamInterface<ScanCase> {};

// Sets the choice, draws the card into the work picture and presents it once, then compares every
// screen pixel with the value computed here. The first mismatch stops the test and names its
// coordinates.
TEST_P(ScanOutTest, TheTestCardAsTheScreenShowsIt) {
    const ScanCase& c = GetParam();
    DisplayInfo info;
    ASSERT_EQ(SetMode(c.choice, info), 1);
    testcard::Draw(info.work);
    PresentFrame(info, 0);
    video::ScanPicture picture;
    ASSERT_TRUE(video::ScanOutScreen(picture));
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    for (int row = 0; row < c.height; ++row)
        for (int x = 0; x < c.width; ++x) {
            const uint8_t* got = &picture.rgb[(row * c.width + x) * 3];
            Rgb want = Expected(c.choice, info.work, x, row);
            ASSERT_EQ((Rgb{got[0], got[1], got[2]}), want) << "x " << x << " row " << row;
        }
}

// Only the fake choices 10 and 11 change the screen height, to three and two screen rows per
// picture row.
INSTANTIATE_TEST_SUITE_P(Choices, ScanOutTest,
                         ::testing::Values(ScanCase{1, 320, 200}, ScanCase{2, 320, 200}, ScanCase{3, 320, 200},
                                           ScanCase{4, 320, 200}, ScanCase{5, 320, 200}, ScanCase{6, 320, 200},
                                           ScanCase{7, 320, 200}, ScanCase{8, 320, 200}, ScanCase{9, 320, 200},
                                           ScanCase{10, 320, 600}, ScanCase{11, 320, 400},
                                           ScanCase{12, 320, 200}, ScanCase{13, 320, 200}),
                         [](const auto& info) { return "choice_" + std::to_string(info.param.choice); });

// Once the card is back in text mode, there is no picture to scan out, so ScanOutScreen reports
// false.
TEST_F(VideoTest, TextModeHasNoScanOut) {
    DisplayInfo info;
    ASSERT_EQ(SetMode(4, info), 1);
    SetTextMode();
    video::ScanPicture picture;
    EXPECT_FALSE(video::ScanOutScreen(picture));
}

}  // namespace

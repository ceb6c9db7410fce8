// The closing caption: its place in the second picture and its five-second fade.
#include <gtest/gtest.h>

#include <vector>

#include "parts/poem_walk.h"
#include "screenops/pixels.h"

namespace {

TEST(PoemCaption, PlacedAtColumnTwentyRowSixtyThreeOnBlack) {
    std::vector<uint32_t> caption(kCaptionWidth * kCaptionHeight);
    for (size_t i = 0; i < caption.size(); ++i) caption[i] = uint32_t(i + 1);
    std::vector<uint32_t> picture(64000, 0xDEADBEEFu);
    PlaceCaption(caption.data(), picture.data());
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 20 && x < 300 && y >= 63 && y < 136;
            const uint32_t want = inside ? uint32_t((y - 63) * kCaptionWidth + (x - 20) + 1) : 0;
            ASSERT_EQ(picture[y * 320 + x], want) << x << "," << y;
        }
    }
}

TEST(PoemCaption, FadesOverFiveSeconds) {
    struct Case {
        double elapsed;
        int32_t weight;
    };
    for (const Case& c : {Case{0, 0}, Case{0.019, 0}, Case{0.02, 1}, Case{1, 51}, Case{2.5, 127}, Case{4.99, 254},
                          Case{5, 255}, Case{5.02, 255}, Case{5.5, 255}, Case{60, 255}})
        EXPECT_EQ(CaptionFadeWeight(c.elapsed), c.weight) << c.elapsed;

    // The first fade frame shows the caption at 255/256 of its brightness, the last ones nearly black.
    std::vector<uint32_t> black(64000, 0), caption(64000, 0x00FFFFFFu), out(64000);
    CrossFade(uint32_t(CaptionFadeWeight(0)), black.data(), caption.data(), out.data());
    EXPECT_EQ(out[0], 0x00FEFEFEu);
    CrossFade(uint32_t(CaptionFadeWeight(4.99)), black.data(), caption.data(), out.data());
    EXPECT_EQ(out[0], 0u);
    // A last frame after 256/51 s (a 50 Hz display) stays black: the caption does not flash back.
    CrossFade(uint32_t(CaptionFadeWeight(5.02)), black.data(), caption.data(), out.data());
    EXPECT_EQ(out[0], 0u);
}

}  // namespace

// The opening walk: the sprite positions drawn first in the show, the swinging picture weight and
// the picture and sprite steps at its extremes.
#include <gtest/gtest.h>

#include "parts/opening_walk.h"
#include "parts/scene_frames.h"
#include "runtime/showstate.h"

namespace {

TEST(OpeningWalk, PositionsAreTheFirstSixteenDrawsOfTheShow) {
    ShowRandomState = 1;
    int32_t x[kOpeningSprites], y[kOpeningSprites];
    DrawOpeningPositions(x, y);
    const int32_t wantX[] = {48, 23, 61, 20, 22, 59, 94, 35};
    const int32_t wantY[] = {33, 10, 57, 144, 66, 67, 135, 38};
    for (int i = 0; i < kOpeningSprites; ++i) {
        EXPECT_EQ(x[i], wantX[i]) << i;
        EXPECT_EQ(y[i], wantY[i]) << i;
    }
}

TEST(OpeningWalk, WeightSwingsWithOneAndAHalfTimesTheClock) {
    struct Case {
        double clock;
        int32_t weight;
    };
    // trunc toward zero: sin(-1.5) x 64 = -63.84 gives -63, so 107 rather than 106.
    for (const Case& c : {Case{0.0, 170}, Case{1.0, 233}, Case{-1.0, 107}, Case{0.5, 213}, Case{-0.5, 127}})
        EXPECT_EQ(OpeningWeight(c.clock), c.weight) << c.clock;
    for (double clock = 0; clock < 20; clock += 0.01) {
        EXPECT_GE(OpeningWeight(clock), 106);
        EXPECT_LE(OpeningWeight(clock), 234);
    }
}

TEST(OpeningWalk, TroughMovesPictureAndSpriteCrestMovesSpriteOnly) {
    struct Step {
        int32_t weight;
        int32_t fader, sprite;
    };
    // Starting below 110 advances at once; a crest without a trough between does nothing more.
    const Step steps[] = {{108, 1, 1}, {100, 1, 1}, {170, 1, 1}, {231, 1, 2}, {234, 1, 2}, {230, 1, 2},
                          {110, 1, 2}, {109, 2, 3}, {231, 2, 4}, {109, 3, 5}, {231, 3, 6}};
    OpeningSwing swing;
    for (const Step& s : steps) {
        StepOpeningSwing(swing, s.weight);
        EXPECT_EQ(swing.faderIndex, s.fader) << s.weight;
        EXPECT_EQ(swing.spriteIndex, s.sprite) << s.weight;
    }
}

TEST(OpeningWalk, IndicesHoldAtTheLastPictureAndSprite) {
    OpeningSwing swing;
    for (int period = 0; period < 10; ++period) {
        StepOpeningSwing(swing, 106);
        StepOpeningSwing(swing, 234);
    }
    EXPECT_EQ(swing.faderIndex, 3);
    EXPECT_EQ(swing.spriteIndex, 7);
}

TEST(SceneFrames, PreviewRangeReadUnsignedAndAdvancedThirtyFramesASecond) {
    EXPECT_FLOAT_EQ(AdvanceFrame(10.0f, 0.5f), 25.0f);
    EXPECT_FLOAT_EQ(AdvanceFrame(0.0f, 1.0f / 60), 0.5f);
}

}  // namespace

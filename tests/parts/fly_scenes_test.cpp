// The fly scenes: the sprite positions after the opening walk's draws, the swing's sprite steps
// and the fourth scene's end at 70 % of its range.
#include <gtest/gtest.h>

#include "parts/fly_scenes.h"
#include "parts/scene_frames.h"
#include "runtime/showstate.h"
#include "scene/scene.h"

namespace {

// The show's sequence is seeded at 1, and the sprites' twelve coordinates are expected to be its
// draws seventeen to twenty-eight.
TEST(FlyScenes, PositionsAreTheSeventeenthToTwentyEighthDraws) {
    // The opening walk's sprite positions take the first sixteen values of the show's sequence.
    ShowRandomState = 1;
    // Sixteen draws are spent first, so that DrawFlyPositions starts from the state the opening
    // walk leaves behind.
    for (int i = 0; i < 16; ++i) ShowRandom();
    int32_t x[kFlySprites], y[kFlySprites];
    DrawFlyPositions(x, y);
    const int32_t wantX[] = {19, 67, 26, 45, 47, 101};
    const int32_t wantY[] = {148, 135, 114, 109, 70, 117};
    for (int i = 0; i < kFlySprites; ++i) {
        EXPECT_EQ(x[i], wantX[i]) << i;
        EXPECT_EQ(y[i], wantY[i]) << i;
    }
}

TEST(FlyScenes, WeightSwingsWithPointNineTimesTheClock) {
    struct Case {
        double clock;
        int32_t weight;
    };
    for (const Case& c : {Case{0.0, 170}, Case{1.0, 220}, Case{-2.0, 108}, Case{3.0, 197}})
        EXPECT_EQ(FlyWeight(c.clock), c.weight) << c.clock;
}

TEST(FlyScenes, EachExtremeMovesOnAndTheLastSpriteStays) {
    struct Step {
        int32_t weight;
        int32_t sprite;
    };
    // A step moves on only when the weight reaches the extreme opposite to the last one. 231
    // counts as high, but 109 and not 110 counts as low. A second high such as 234 changes
    // nothing, and after index 5 further swings stay at 5.
    const Step steps[] = {{170, 0}, {231, 1}, {234, 1}, {110, 1}, {109, 2}, {106, 2}, {231, 3},
                          {109, 4}, {231, 5}, {109, 5}, {231, 5}, {109, 5}};
    FlySwing swing;
    for (const Step& s : steps) {
        StepFlySwing(swing, s.weight);
        EXPECT_EQ(swing.spriteIndex, s.sprite) << s.weight;
    }
}

TEST(FlyScenes, FourthSceneGoesOnUpToSeventyPercent) {
    struct Case {
        float frame, last;
        bool goesOn;
    };
    // 69.5 of 100 and 279 of 400 (69.75 %) still go on, while 70.5 does not. A last frame of 0
    // stops even frame 10.
    for (const Case& c : {Case{0, 100, true}, Case{69.5f, 100, true}, Case{70.5f, 100, false},
                          Case{300, 400, false}, Case{279, 400, true}, Case{10, 0, false}})
        EXPECT_EQ(FlyLastSceneGoesOn(c.frame, c.last), c.goesOn) << c.frame << " of " << c.last;
}

TEST(SceneFrames, ThirtyFramesASecondAndThePreviewRangeReadUnsigned) {
    // 30 frames a second: 0.5 s adds 15 frames and 1/60 s adds half a frame.
    EXPECT_FLOAT_EQ(AdvanceFrame(10.0f, 0.5f), 25.0f);
    EXPECT_FLOAT_EQ(AdvanceFrame(0.0f, 1.0f / 60), 0.5f);
    Scene scene;
    scene.previewFirstFrame = 3;
    // -1 read unsigned is 4294967295, which rounds to 4294967296 as a float.
    scene.previewLastFrame = -1;
    EXPECT_EQ(SceneFirstFrame(scene), 3.0f);
    EXPECT_EQ(SceneLastFrame(scene), 4294967296.0f);
}

}  // namespace

// How long the scene parts play the forged scenes, and the lengths the forge takes from the
// timeline.
#include <gtest/gtest.h>

#include "helpers.h"
#include "tools/forge/scenes/recipes.h"
#include "tools/forge/scenes/scene_timing.h"
#include "tools/forge/timeline.h"

using namespace forge3d;

TEST(SceneTiming, FixedRateClockCountsWholeTicks) {
    EXPECT_EQ(FixedRateClock(0, 60), 0.0);
    EXPECT_EQ(FixedRateClock(60, 60), 1.0);
    EXPECT_EQ(FixedRateClock(1, 60), 1092.0 / 65536);  // 735 samples, whole ticks only
    EXPECT_EQ(FixedRateClock(300, 60), 5.0);
}

TEST(SceneTiming, PartLoopsPlayEachSceneToItsLastFrame) {
    // The part's first frame sees no time pass, every other frame half a scene frame at 60 a
    // second; a scene goes on while its last frame is not passed. A span that is a multiple of
    // 15 frames lands exactly on its last frame and plays one more frame there.
    EXPECT_EQ(ScenePartFrames({{0, 15}}, 600, 60), 32);
    EXPECT_EQ(ScenePartFrames({{0, 15}, {0, 15}}, 600, 60), 32 + 31);
    EXPECT_EQ(ScenePartFrames({{0, 30}, {10, 40}}, 600, 60), 62 + 61);
    // A scene played to 70 %: 0.7 × 100 = 70 frames, passed after 141 frames of half a frame.
    EXPECT_EQ(ScenePartFrames({{0, 100, 0.7}}, 600, 60), 142);
    // A first frame above the end still plays one frame.
    EXPECT_EQ(ScenePartFrames({{50, 40}}, 600, 60), 1);
    EXPECT_EQ(CaptionFrames(600, 60), 301);  // one frame, then 5 s of frames
}

TEST(SceneTiming, ForgedLengthsMeetTheTimeline) {
    std::vector<TimelineModule> timeline;
    std::string error;
    ASSERT_TRUE(ReadTimeline(std::string(RU99_SOURCE_DIR) + "/data/timeline.txt", timeline, error)) << error;
    const SceneLengths l = TimelineLengths();
    auto part = [&](const char* module, const char* name) {
        for (const auto& m : timeline)
            if (m.file == module)
                for (const auto& p : m.parts)
                    if (p.name == name) return std::pair{&m, &p};
        ADD_FAILURE() << name;
        return std::pair<const TimelineModule*, const TimelinePart*>{nullptr, nullptr};
    };
    constexpr double kTwoFrames = 2.0 / 60, kTick = 1.0 / 65536;
    struct Case {
        const char* name;
        double seconds;
        std::vector<ScenePlay> scenes;
        bool caption;
    };
    const Case cases[] = {
        {"fly-scenes", part("test.xm", "fly-scenes").second->seconds,
         {{0, l.fluga[0]}, {0, l.fluga[1]}, {0, l.fluga[2]}, {0, l.fluga[3], 0.7}}, false},
        {"credits", part("test.xm", "credits").second->seconds, {{0, l.ide}}, false},
        {"poem-walk", part("kx2.xm", "poem-walk").second->seconds,
         {{0, l.walk[0]}, {0, l.walk[1]}, {0, l.walk[2]}, {0, l.walk[3]}}, true},
    };
    for (const Case& c : cases) {
        // The whole-show test wants each part to end within two frames after its length.
        const PartLength length = ScenePartLength(c.scenes, c.caption, 60);
        EXPECT_GE(length.shortest, c.seconds - kTick) << c.name;
        EXPECT_LE(length.longest, c.seconds + kTwoFrames + kTick) << c.name;
    }
    // The opening walk plays walk0 and walk1 whole and walk2 for some seconds up to its mark.
    const auto [module, opening] = part("test.xm", "opening-walk");
    const double mark = opening->endRow * module->RowSeconds();
    const double firstTwo = ScenePartLength({{0, l.walk[0]}, {0, l.walk[1]}}, false, 60).longest;
    EXPECT_GT(mark - firstTwo, 3.0);
    EXPECT_EQ(l.walk[2] % 30, 0) << "walk2 repeats whole walk cycles";
}

TEST(SceneTiming, LengthsRefuseATimelineThatCannotBeMet) {
    const std::string header = "module test.xm bpm 125 speed 6 rows 1600\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"no fly part",
         header + "part opening-walk mark 254\npart credits time 20\nsync 256 254\nmodule kx2.xm bpm 140 speed 6 rows 1408\n"
                  "part poem-walk time 45\n",
         "fly-scenes"},
        {"opening too short for walk0 and walk1",
         header + "part opening-walk mark 254\npart fly-scenes time 30\npart credits time 20\nsync 128 254\n"
                  "module kx2.xm bpm 140 speed 6 rows 1408\npart poem-walk time 45\n",
         "leaving walk2"},
        {"poem walks shorter than the first three walks",
         header + "part opening-walk mark 254\npart fly-scenes time 30\npart credits time 20\nsync 256 254\n"
                  "module kx2.xm bpm 140 speed 6 rows 1408\npart poem-walk time 20\n",
         "walk3"},
        {"fly scenes too short for fluga0 to fluga2",
         header + "part opening-walk mark 254\npart fly-scenes time 10\npart credits time 20\nsync 256 254\n"
                  "module kx2.xm bpm 140 speed 6 rows 1408\npart poem-walk time 45\n",
         "fluga3"},
    };
    for (const Case& c : cases) {
        std::vector<TimelineModule> timeline;
        std::string error;
        ASSERT_TRUE(ParseTimeline(c.text, "t.txt", timeline, error)) << c.what << ": " << error;
        SceneLengths lengths;
        EXPECT_FALSE(SceneLengthsFromTimeline(timeline, lengths, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

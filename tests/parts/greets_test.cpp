// Greetings and the morphing profile object: profile heights from pixels, the blend counter's
// swing, the morph, the extruded field, the turning square, back faces, the composed backdrop
// and the re-zoom on every mark.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "assets/archive.h"
#include "assets/datafiles.h"
#include "assets/image.h"
#include "parts/greets.h"
#include "render/driver.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "screenops/pixels.h"
#include "tests/parts/forged_frame_test.h"
#include "video/display.h"

namespace {

TEST(Profile, HeightFromRedAndGreen) {
    struct Case {
        uint32_t pixel;
        float value;
    };
    for (const Case& c : {Case{0x00A1B2C3, 0xA1B2 / 65536.0f},  // red / 256 + green / 65536; blue ignored
                          Case{0xFF0000FF, 0},                  // the top byte and blue ignored
                          Case{0x00FFFF00, 65535 / 65536.0f}, Case{0x00010000, 1 / 256.0f},
                          Case{0x00000100, 1 / 65536.0f}})
        EXPECT_EQ(ProfileValue(c.pixel), c.value) << std::hex << c.pixel;
}

TEST(BlendCounter, SwingsBetweenTwentyAndOneThirty) {
    BlendCounter b;
    // 200 dt = 10.75: h = 10, 0.75 carried over.
    StepBlendCounter(b, 0.05375f);
    EXPECT_EQ(b.counter, 10);
    EXPECT_NEAR(b.accumulator, 0.75f, 1e-5);
    EXPECT_TRUE(b.up);
    StepBlendCounter(b, 0.05375f);  // 11.5: h = 11
    EXPECT_EQ(b.counter, 21);
    // Above 130 the direction turns down, after overshooting by at most one step.
    b = BlendCounter{0, 125, true};
    StepBlendCounter(b, 0.05f);  // h = 10: 135, still up (the test comes before the step)
    EXPECT_EQ(b.counter, 135);
    EXPECT_TRUE(b.up);
    StepBlendCounter(b, 0.05f);
    EXPECT_FALSE(b.up);
    EXPECT_EQ(b.counter, 125);
    // Below 20 it turns up again.
    b = BlendCounter{0, 15, false};
    StepBlendCounter(b, 0.05f);
    EXPECT_TRUE(b.up);
    EXPECT_EQ(b.counter, 25);
    // A long frame: h is the low byte of the whole part, and the counter wraps modulo 256.
    b = BlendCounter{0, 100, true};
    StepBlendCounter(b, 1.5f);  // 300: h = 44, and 256 stays in the accumulator
    EXPECT_EQ(b.counter, 144);
    EXPECT_EQ(b.accumulator, 256.0f);
    b = BlendCounter{0, 250, true};
    b.up = true;
    StepBlendCounter(b, 0.05f);
    EXPECT_FALSE(b.up);
    EXPECT_EQ(b.counter, 240);
}

TEST(ProfileMorph, EndsBlendAndEqualProfiles) {
    std::vector<float> first(kProfileValues), second(kProfileValues);
    for (int i = 0; i < kProfileValues; ++i) first[size_t(i)] = float(i % 21) / 21, second[size_t(i)] = float(i / 21) / 21;
    ProfileMap map;
    MorphProfile(first.data(), second.data(), 0, map);
    for (int i = 0; i < kProfileValues; ++i) ASSERT_EQ(map[size_t(i)], first[size_t(i)]);
    MorphProfile(first.data(), second.data(), 128, map);
    for (int i = 0; i < kProfileValues; ++i)
        ASSERT_FLOAT_EQ(map[size_t(i)], (first[size_t(i)] + second[size_t(i)]) / 2);
    MorphProfile(first.data(), second.data(), 255, map);
    EXPECT_FLOAT_EQ(map[20], (second[20] * 255 + first[20]) / 256);
    // Equal pictures: the same object whatever the counter.
    for (uint8_t counter : {0, 20, 77, 130, 255}) {
        MorphProfile(first.data(), first.data(), counter, map);
        for (int i = 0; i < kProfileValues; ++i) ASSERT_FLOAT_EQ(map[size_t(i)], first[size_t(i)]) << int(counter);
    }
}

TEST(ProfileField, ExtrudedAlongAllThreeAxes) {
    ProfileMap map;
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c) map[size_t(r * 21 + c)] = float(r) + float(c) / 32;
    MetaballField field;
    MakeField(21, 21, 21, -10, 1, -10, 1, -10, 1, field);
    FillProfileField(map, field);
    for (int z : {0, 3, 20})
        for (int y : {0, 7, 20})
            for (int x : {0, 11, 20}) {
                // P[y][x] + P[z][x] + P[z][y]: all exact in single precision here.
                const float expected = float(y) + float(x) / 32 + float(z) + float(x) / 32 + float(z) + float(y) / 32;
                EXPECT_EQ(field.cells[size_t(x + 21 * (y + 21 * z))].value, expected) << x << "," << y << "," << z;
            }
    // A flat profile of 0 never reaches the level 2.0: no surface; a profile with one raised
    // square makes a solid.
    SetSurfaceLevel(2.0f);
    std::vector<FieldTriangle> triangles(20000);
    map.fill(0);
    FillProfileField(map, field);
    EXPECT_EQ(PolygoniseField(field, triangles.data(), 20000), 0);
    EXPECT_EQ(PolygoniseFieldApprox(field, triangles.data(), 20000), 0);
    for (int r = 6; r < 15; ++r)
        for (int c = 6; c < 15; ++c) map[size_t(r * 21 + c)] = 0.9f;
    FillProfileField(map, field);
    EXPECT_GT(PolygoniseField(field, triangles.data(), 20000), 100);
}

TEST(GreetingsSquare, CornersTurnInsideTheBuffer) {
    uint32_t x, y;
    GreetsCorner(0, 0, x, y);
    EXPECT_EQ(x, 367u << 16);
    EXPECT_EQ(y, 186u << 16);
    GreetsCorner(0, 2, x, y);  // phi = 3.14: just short of a half turn
    EXPECT_EQ(x >> 16, 5u);
    EXPECT_EQ(y >> 16, 186u);
    for (double s = 0; s < 7; s += 0.05)
        for (int k = 0; k < 4; ++k) {
            GreetsCorner(s, k, x, y);
            ASSERT_GE(x >> 16, 5u);
            ASSERT_LE(x >> 16, 367u);
            ASSERT_GE(y >> 16, 5u);
            ASSERT_LE(y >> 16, 367u);
        }
}

TEST(GreetsBackFaces, ViewSpaceWinding) {
    const Vec3 clockwise[3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};      // cross product +1: skipped
    const Vec3 anticlockwise[3] = {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}};  // -1: drawn
    const Vec3 edgeOn[3] = {{0, 0, 5}, {1, 1, 6}, {2, 2, 7}};         // 0: drawn
    EXPECT_TRUE(GreetsFacesAway(clockwise));
    EXPECT_FALSE(GreetsFacesAway(anticlockwise));
    EXPECT_FALSE(GreetsFacesAway(edgeOn));
}

class GreetsFrameTest : public ForgedFrameTest {
protected:
    void SetUp() override {
        ForgedFrameTest::SetUp();
        PrecalcGreets();
    }
};

TEST_F(GreetsFrameTest, ProfilesFromThePictures) {
    GreetsState state;
    StartGreets(state, 0);
    const uint32_t* first = RequireImage("nod1.tga", 21, 21);
    const uint32_t* second = RequireImage("nod2.tga", 21, 21);
    for (int i = 0; i < kProfileValues; ++i) {
        ASSERT_EQ(state.first[size_t(i)], float((first[i] >> 8) & 0xFFFF) / 65536) << i;
        ASSERT_EQ(state.second[size_t(i)], float((second[i] >> 8) & 0xFFFF) / 65536) << i;
    }
    StopGreets(state);
}

TEST_F(GreetsFrameTest, BackdropWithTheTopLeftOfTheGreetingsBuffer) {
    GreetsState state;
    StartGreets(state, 2.0);
    ShowClock = 2.0;
    DrawGreetsBackdrop(state);
    // The square was drawn into the buffer; the picture is the unscrolled sphere plus the
    // buffer's top-left 184 x 184 at (136, 16).
    auto grid = std::make_unique<SphereGrid>();
    FillSphereGrid(*grid, false, AngleScale);
    std::vector<uint32_t> expected(320 * 200);
    GridTextureFlat(*grid, RequireImage("t003.tga", 256, 256), expected.data());
    for (int row = 0; row < kGreetsShown; ++row)
        AddPixelsSaturating(expected.data() + (16 + row) * 320 + 136, state.buffer->data() + row * kGreetsSize, kGreetsShown);
    EXPECT_EQ(picture_, expected);
    // The square (about 256 pixels a side) wrote its depth, 0xFFFFFFFF, under every pixel it covers.
    int covered = 0;
    for (uint32_t d : *state.depth) covered += d == 0xFFFFFFFFu;
    EXPECT_GT(covered, 60000);
    EXPECT_LT(covered, 70000);
    EXPECT_EQ((*state.depth)[186 * kGreetsSize + 186], 0xFFFFFFFFu);
    EXPECT_EQ((*state.depth)[0], 0u);
    StopGreets(state);
}

TEST_F(GreetsFrameTest, DistanceGrowsAndSnapsBackOnEveryMark) {
    GreetsState state;
    StartGreets(state, 1.0);
    struct Step {
        double clock;
        int mark;
        float distance;
    };
    const Step steps[] = {
        {1.1, 0, 13},   // 10 + 30 x 0.1
        {1.2, 0, 16},
        {1.3, 4, 20},   // a new mark: back to 20
        {1.4, 4, 23},
        {1.5, 0, 20},   // any change, downwards too
    };
    for (const Step& s : steps) {
        DrawGreetsBackdrop(state);
        ShowClock = s.clock;
        MusicPosition = s.mark;
        DrawGreetsObject(state);
        EXPECT_NEAR(state.distance, s.distance, 1e-4) << s.clock;
        EXPECT_EQ(state.lastMark, s.mark);
    }
    // a0 turns by dt and a1 by 1.5 dt; a2 stays 0.
    EXPECT_NEAR(state.a0, 0.5f, 1e-5);
    EXPECT_NEAR(state.a1, 0.75f, 1e-5);
    EXPECT_EQ(state.a2, 0.0f);
    // The first frame's counter: 200 x 0.1 = 20, up.
    EXPECT_GT(state.lastTriangles, 0);
    StopGreets(state);
}

TEST_F(GreetsFrameTest, FirstFrameSnapsWhenTheMarkIsAlreadySet) {
    GreetsState state;
    StartGreets(state, 1.0);
    DrawGreetsBackdrop(state);
    ShowClock = 1.1;
    MusicPosition = 9;
    DrawGreetsObject(state);
    EXPECT_EQ(state.distance, 20.0f);
    EXPECT_EQ(state.blend.counter, 20);  // 200 x 0.1
    StopGreets(state);
}

}  // namespace

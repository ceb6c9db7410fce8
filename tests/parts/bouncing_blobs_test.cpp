// Bouncing metaballs: the random draws per ball, the parked, waiting and bouncing states, the
// base field's layers and its ceiling's texture rows, the glow sprites, and the first frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "assets/archive.h"
#include "assets/datafiles.h"
#include "assets/image.h"
#include "parts/bouncing_blobs.h"
#include "parts/metaball_common.h"
#include "render/driver.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "screenops/scaledsprite.h"
#include "tests/parts/forged_frame_test.h"
#include "video/display.h"

namespace {

TEST(BlobBalls, SixDrawsInFieldOrder) {
    ShowRandomState = 12345;
    int r[6];
    for (int& x : r) x = ShowRandom();
    const uint32_t after = ShowRandomState;
    ShowRandomState = 12345;
    const BlobBall ball = MakeBlobBall();
    EXPECT_EQ(ShowRandomState, after);
    EXPECT_FLOAT_EQ(ball.freqX, float(r[0] * 0.0001 + 1));
    EXPECT_FLOAT_EQ(ball.freqZ, float(r[1] * 0.0001 + 1));
    EXPECT_FLOAT_EQ(ball.freqY, float(r[2] * 0.00003125 + 0.2));
    EXPECT_FLOAT_EQ(ball.phaseX, float(r[3] * 0.002));
    EXPECT_FLOAT_EQ(ball.phaseZ, float(r[4] * 0.002));
    EXPECT_FLOAT_EQ(ball.phaseY, float(r[5] * 0.002));
    EXPECT_EQ(ball.started, 0);
    // Ranges for R in 0 ... 32767.
    EXPECT_GE(ball.freqX, 1.0f);
    EXPECT_LT(ball.freqX, 4.3f);
    EXPECT_GE(ball.freqY, 0.2f);
    EXPECT_LT(ball.freqY, 1.3f);
}

TEST(BlobBalls, ParkedWaitingBouncing) {
    const float half = float(std::acos(-1.0) / 2);
    BlobBall ball;
    ball.freqX = 1, ball.phaseX = 0.5f;
    ball.freqZ = 2, ball.phaseZ = 0;
    ball.freqY = 0;  // s = sin(phaseY) at any time
    ball.phaseY = half;  // s = 1: the top of the bounce, 14
    ball.y = 3;
    const float t0 = 2;
    // Parked up to and including t0 + 1.5, at -11 whatever the curve says.
    MoveBlobBall(ball, 3.5, t0);
    EXPECT_EQ(ball.y, kParkedHeight);
    EXPECT_EQ(ball.started, 0);
    EXPECT_FLOAT_EQ(ball.x, float(7 * std::sin(3.5 + 0.5)));
    EXPECT_FLOAT_EQ(ball.z, float(7 * std::sin(7.0)));
    // Waiting: the curve is high (14), so the ball stays where it was, not started.
    MoveBlobBall(ball, 3.5001, t0);
    EXPECT_EQ(ball.y, kParkedHeight);
    EXPECT_EQ(ball.started, 0);
    // The curve dips into its lowest unit (s = 0: -11 < -10): started, y keeps its value.
    ball.phaseY = 0;
    ball.y = -10.5f;  // a marker: this frame does not move the ball
    MoveBlobBall(ball, 4, t0);
    EXPECT_EQ(ball.started, 1);
    EXPECT_EQ(ball.y, -10.5f);
    // Bouncing from the next frame: y = 25 s^10 - 11.
    ball.phaseY = float(std::asin(0.5));
    MoveBlobBall(ball, 4.1, t0);
    const float s = float(std::sin(double(ball.phaseY)));
    EXPECT_FLOAT_EQ(ball.y, float(25 * std::pow(double(s), 10) - 11));
    EXPECT_NEAR(ball.y, 25.0 / 1024 - 11, 1e-5);
    // Up to 14 at the top, and the started flag never clears.
    ball.phaseY = half;
    MoveBlobBall(ball, 5, t0);
    EXPECT_FLOAT_EQ(ball.y, 14);
    EXPECT_EQ(ball.started, 1);
}

TEST(BlobBalls, OnlyBallsStrictlyInsideTheFieldAreAdded) {
    std::vector<BlobBall> balls(6);
    const float heights[6] = {-11, -10, -9.99f, 0, 9.99f, 10};
    for (int k = 0; k < 6; ++k) balls[size_t(k)].y = heights[k], balls[size_t(k)].x = float(k);
    float positions[kBlobBalls][3];
    ASSERT_EQ(GatherFieldBalls(balls, positions), 3);
    EXPECT_EQ(positions[0][0], 2.0f);
    EXPECT_EQ(positions[1][0], 3.0f);
    EXPECT_EQ(positions[2][0], 4.0f);
    EXPECT_EQ(positions[2][1], 9.99f);
}

TEST(BouncingBase, LayersFloorAndCeiling) {
    const int w[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int k = 0; k < 19; ++k) EXPECT_EQ(BouncingLayer(k), float(1.4 * 1.0001 / w[k])) << k;
    EXPECT_EQ(BouncingLayer(0), float(1.4 * 1.0001));
    EXPECT_EQ(BouncingLayer(10), float(1.4 * 1.0001 / 9));
    // 1 / 0: the largest finite float stands for +infinity.
    EXPECT_EQ(BouncingLayer(19), std::numeric_limits<float>::max());

    MetaballField field;
    MakeField(kBouncingField, kBouncingField, kBouncingField, -11, 1, -9, 1, -11, 1, field);
    FillBouncingBase(field);
    for (int z = 0; z < 20; ++z)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(field.cells[size_t(x + 20 * (y + 20 * z))].value, BouncingLayer(y));
    // With the level 1.4 the bottom and the next-to-top layers are inside: a floor just above
    // y = -9 and a ceiling just below y = 9.
    SetSurfaceLevel(1.4f);
    std::vector<FieldTriangle> triangles(5000);
    for (bool approx : {false, true}) {
        const int n = approx ? PolygoniseFieldApprox(field, triangles.data(), 5000)
                             : PolygoniseField(field, triangles.data(), 5000);
        ASSERT_GT(n, 0);
        int floor = 0, ceiling = 0;
        for (int i = 0; i < n; ++i)
            for (const FieldVertex& v : triangles[size_t(i)].v) {
                if (v.y < -8.5f) {
                    ++floor;
                    // A finite gradient across the floor: texture row trunc(0.7 x 58388608) >> 16.
                    EXPECT_NEAR(std::fabs(GradientTexel(v.gy, kEnvironmentScale)), 0.70007 * 58388608, 40000);
                } else if (v.y > 8.5f) {
                    ++ceiling;
                    // The ceiling reads the top layer: its texture row is the integer indefinite.
                    EXPECT_EQ(GradientTexel(v.gy, kEnvironmentScale), -2147483648.0f);
                } else {
                    ADD_FAILURE() << "a vertex between floor and ceiling at y " << v.y;
                }
            }
        EXPECT_GT(floor, 0);
        EXPECT_GT(ceiling, 0);
    }
}

TEST(GlowSprites, CentredAt160AndClippedByTheirCentre) {
    struct Case {
        float x, y, z;
        bool placed;
        GlowSprite sprite;
    };
    // z = 8: screen offsets are 40 x and 40 y, the radius trunc(62.5) = 62.
    const Case cases[] = {
        {0, 0, 8, true, {98, 38, 124}},          // centre (160, 100)
        {0, 0, 0.01f, false, {}},                // not beyond 0.01
        {0, 0, -5, false, {}},                   // behind the eye
        {0, 0, 512, false, {}},                  // r = trunc(0.98) = 0
        {0, 0, 400, true, {159, 99, 2}},         // r = 1
        {3.96875f, 0, 8, true, {256, 38, 124}},  // sx = trunc(158.75) + 160 = 318
        {4, 0, 8, false, {}},                    // sx = 320: off the screen, though the square overlaps it
        {-4, 0, 8, true, {-62, 38, 124}},        // sx = 0: drawn, clipped on the left
        {-4.03125f, 0, 8, false, {}},            // sx = trunc(-161.25) + 160 = -1
        {0, 2.5f, 8, false, {}},                 // sy = 200
        {0, -2.5f, 8, true, {98, -62, 124}},     // sy = 0
    };
    for (const Case& c : cases) {
        GlowSprite s{-1, -1, -1};
        EXPECT_EQ(PlaceGlowSprite(c.x, c.y, c.z, s), c.placed) << c.x << "," << c.y << "," << c.z;
        if (!c.placed) continue;
        EXPECT_EQ(s.x, c.sprite.x) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(s.y, c.sprite.y) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(s.size, c.sprite.size) << c.x << "," << c.y << "," << c.z;
    }
}

// The part's set-up and frames on the forged pictures.
class BouncingFrameTest : public ForgedFrameTest {
protected:
    void SetUp() override {
        ForgedFrameTest::SetUp();
        PrecalcBouncingBlobs();
    }
};

TEST_F(BouncingFrameTest, FirstFrameUnscrolledAndTheTurnJumpsFromPointFour) {
    BouncingBlobsState state;
    ShowClock = 10;
    ShowRandomState = 1;
    StartBouncingBlobs(state);
    EXPECT_DOUBLE_EQ(ShowClock, 4.0);  // scaled by 0.4 and written back
    EXPECT_EQ(state.t0, 4.0f);
    EXPECT_EQ(ShowRandomState, [] {
        uint32_t s = 1;
        for (int i = 0; i < 15 * 6; ++i) s = s * 1103515245u + 12345u;
        return s;
    }());
    for (int k = 0; k < 9; ++k) EXPECT_EQ(state.m.m[k / 3][k % 3], 0.0f);
    DrawBouncingBackdrop(state);
    const std::vector<uint32_t> unscrolled = picture_;
    auto grid = std::make_unique<SphereGrid>();
    FillSphereGrid(*grid, false, AngleScale);
    std::vector<uint32_t> expected(320 * 200);
    GridTextureFlat(*grid, RequireImage("t007.tga", 256, 256), expected.data());
    EXPECT_EQ(unscrolled, expected);
    ShowClock = 10 + 1.0 / 60;
    DrawBouncingScene(state);
    const double t = (10 + 1.0 / 60) * 0.4;
    EXPECT_DOUBLE_EQ(ShowClock, t);
    // Every ball parked (below the floor): the field is the base field, and the rotation was
    // (-0.314, 0, 0) for this frame's blobs.
    for (const BlobBall& b : state.balls) EXPECT_EQ(b.y, kParkedHeight);
    Matrix3 first;
    angleMatrix(-0.314f, 0, 0, first);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(state.m.m[k / 3][k % 3], first.m[k / 3][k % 3]);
    EXPECT_GT(state.lastTriangles, 0);
    // rotY jumps by 2 (t - 0.4) after the first frame.
    EXPECT_FLOAT_EQ(state.rotY, float(2 * (t - 0.4)));
    // The next backdrop is scrolled by the new matrix; the first one was not.
    DrawBouncingBackdrop(state);
    EXPECT_NE(picture_, unscrolled);
    StopBouncingBlobs(state);
}

}  // namespace

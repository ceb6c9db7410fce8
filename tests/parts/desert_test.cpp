// The ray-traced desert: misses, lit and shadowed floor points, the mirror ball's reflection
// and haze, the ray set-up, the ball's bounce, and the smoothing filter's three regions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "parts/desert.h"

namespace {

// A scene with one colour per plane: floor texels (0.5, 0.25, 0.125), ceiling (0.25, 0.5, 0.75)
// (bytes 128, 64, 32 and 64, 128, 192).
class DesertTrace : public testing::Test {
protected:
    void SetUp() override {
        scene_.light = {0, -90, 0};
        scene_.ball = {{0, -20, 0}, 20, {0, 0, 0}};
        scene_.floor = {{0, 1, 0}, 0, std::vector<uint32_t>(256 * 256, 0x804020)};
        scene_.ceiling = {{0, -1, 0}, -110, std::vector<uint32_t>(256 * 256, 0x4080C0)};
    }
    static DesertRay Ray(Vec3 origin, Vec3 direction) {
        DesertRay ray;
        ray.origin = origin;
        ray.direction = direction;
        ray.nearest = kDesertFar;
        return ray;
    }
    static uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
    DesertScene scene_;
};

TEST_F(DesertTrace, RayMeetingNothingIsPureBlue) {
    scene_.ball.centre = {0, -20, -300};  // behind the ray
    DesertRay ray = Ray({0, -50, 0}, {0, 0, 1});  // parallel to both planes
    EXPECT_EQ(TraceDesertRay(scene_, ray), kDesertSky);
    EXPECT_EQ(kDesertSky, 255u);
}

// Straight down onto the floor at (30, 0, 0): N·L = 90 / sqrt(30^2 + 90^2), haze 0.25 x 50.
TEST_F(DesertTrace, LitAndShadowedFloorPoints) {
    const double lit = 90 / std::sqrt(30.0 * 30 + 90 * 90) * 255;
    const uint32_t litColour = Rgb(int(0.5 * lit), int(0.25 * lit), int(0.125 * lit + 12.5));
    const uint32_t hazeOnly = Rgb(0, 0, 12);
    struct Case {
        Vec3 ballCentre;
        float radius;
        uint32_t colour;
    };
    for (const Case& c : {Case{{15, -45, 0}, 10, hazeOnly},     // the ball on the segment to the light
                          Case{{-15, -45, 0}, 10, litColour},   // the ball beside it
                          Case{{45, -135, 0}, 10, litColour},   // the ball beyond the light
                          Case{{15, -45, 30}, 20, litColour},   // the ball behind the segment
                          Case{{5, -75, 0}, 3, hazeOnly}}) {    // a small ball near the light
        scene_.ball.centre = c.ballCentre;
        scene_.ball.radius = c.radius;
        DesertRay ray = Ray({30, -50, 0}, {0, 1, 0});
        EXPECT_EQ(TraceDesertRay(scene_, ray), c.colour)
            << c.ballCentre.x << "," << c.ballCentre.y << "," << c.ballCentre.z;
        EXPECT_EQ(ray.origin, (Vec3{30, -50, 0}));  // restored after the shadow test
        EXPECT_EQ(ray.direction, (Vec3{0, 1, 0}));
    }
}

TEST_F(DesertTrace, CeilingPointIsLitFromBelow) {
    scene_.ball.centre = {0, -20, 300};
    DesertRay ray = Ray({40, -100, 0}, {0, -1, 0});  // straight up to (40, -110, 0)
    const double lit = 20 / std::sqrt(40.0 * 40 + 20 * 20) * 255;
    EXPECT_EQ(TraceDesertRay(scene_, ray), Rgb(int(0.25 * lit), int(0.5 * lit), int(0.75 * lit + 2.5)));
}

// Straight down onto the top of the ball (centre (0, -50, 0), radius 20): hit at (0, -70, 0),
// normal (0, -1, 0), sent on along 2N - D = (0, -3, 0) to the ceiling at (0, -110, 0), 20 below
// the light and unshadowed: the ceiling texel at full light plus its haze 0.25 x 40/3.
TEST_F(DesertTrace, BallReflectsTheCeiling) {
    scene_.ball.centre = {0, -50, 0};
    DesertRay ray = Ray({0, -100, 0}, {0, 1, 0});
    const std::optional<uint32_t> colour = TraceBall(scene_, ray, true);
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(*colour, Rgb(63, 127, int(191.25 + 40.0 / 3 * 0.25)));
    EXPECT_EQ(ray.origin, (Vec3{0, -100, 0}));
    EXPECT_EQ(ray.direction, (Vec3{0, 1, 0}));
    // The nearest distance and hit point are the ones the reflected trace's shadow test left.
    EXPECT_FLOAT_EQ(ray.nearest, 20);
    EXPECT_FLOAT_EQ(ray.hit.y, -110);
}

// A reflected ray parallel to the planes meets nothing: 255 is added to blue, with the haze of
// the ball's own hit point.
TEST_F(DesertTrace, BallReflectingTheSkyIsBlue) {
    scene_.ball.centre = {0, -20, 0};
    DesertRay ray = Ray({0, -20, -100}, {0, 0, 1});
    EXPECT_EQ(TraceDesertRay(scene_, ray), 255u);
    EXPECT_FLOAT_EQ(ray.nearest, 80);
    EXPECT_EQ(ray.hit, (Vec3{0, -20, -20}));
}

TEST_F(DesertTrace, BallMissesRaysFromInsideAndBeyondTheNearestDistance) {
    scene_.ball.centre = {0, -50, 0};
    DesertRay inside = Ray({0, -50, 5}, {0, 0, 1});
    EXPECT_FALSE(TraceBall(scene_, inside, true).has_value());
    DesertRay shortRay = Ray({0, -50, -100}, {0, 0, 1});
    shortRay.nearest = 80;  // the ball's surface is exactly 80 away: not below it
    EXPECT_FALSE(TraceBall(scene_, shortRay, false).has_value());
    shortRay.nearest = 80.001f;
    EXPECT_TRUE(TraceBall(scene_, shortRay, false).has_value());
    EXPECT_FLOAT_EQ(shortRay.nearest, 80);
    DesertRay away = Ray({0, -50, -100}, {0, 0, -1});
    EXPECT_FALSE(TraceBall(scene_, away, true).has_value());
}

TEST_F(DesertTrace, PlaneHitsOnlyBetweenZeroAndFar) {
    struct Case {
        Vec3 origin, direction;
        bool hit;
    };
    for (const Case& c : {Case{{0, -50, 0}, {0, 1, 0}, true}, Case{{0, -50, 0}, {0, -1, 0}, false},
                          Case{{0, -50, 0}, {1, 0.0007f, 0}, false},  // 71428 away
                          Case{{0, -50, 0}, {1, 0.0008f, 0}, true},   // 62500 away
                          Case{{0, 0, 0}, {1, 0, 0}, false},          // lying in the plane: 0 / 0
                          Case{{0, 0, 0}, {0, 1, 0}, false}}) {       // starting on it: t = 0
        DesertRay ray = Ray(c.origin, c.direction);
        EXPECT_EQ(TracePlane(scene_, ray, scene_.floor).has_value(), c.hit) << c.direction.x << "," << c.direction.y;
    }
}

// The texel is |trunc x| mod 256, |trunc z| mod 256: mirrored about x = 0 and z = 0.
TEST_F(DesertTrace, TexelsMirrorAboutTheAxes) {
    scene_.ball.centre = {0, -20, 5000};
    std::vector<uint32_t>& t = scene_.floor.texture;
    auto set = [&](int u, int w, float red) { t[size_t(w * 256 + u)] = uint32_t(red * 256) << 16; };
    set(7, 3, 0.75f);
    set(44, 255, 0.875f);
    struct Case {
        float x, z, red;
    };
    for (const Case& c : {Case{7.9f, 3.2f, 0.75f}, Case{-7.9f, -3.99f, 0.75f}, Case{263.5f, 259.1f, 0.75f},
                          Case{-44.5f, 255.5f, 0.875f}, Case{8.01f, 3.5f, 0.5f}}) {
        scene_.light = {c.x, -90, c.z};  // straight above: N·L = 1
        DesertRay ray = Ray({c.x, -50, c.z}, {0, 1, 0});
        EXPECT_EQ(TracePlane(scene_, ray, scene_.floor).value() >> 16, uint32_t(c.red * 255)) << c.x << "," << c.z;
    }
}

TEST(DesertTexels, EachByteTimesOneOver256) {
    struct Case {
        uint32_t pixel;
        float red, green, blue;
    };
    for (const Case& c : {Case{0x000000, 0, 0, 0}, Case{0xFF8001, 0.99609375f, 0.5f, 0.00390625f},
                          Case{0xFF102030, 0.0625f, 0.125f, 0.1875f}}) {  // the fourth byte is ignored
        float t[3];
        DesertTexel(c.pixel, t);
        EXPECT_EQ(t[0], c.red);
        EXPECT_EQ(t[1], c.green);
        EXPECT_EQ(t[2], c.blue);
    }
    std::vector<uint32_t> big(256 * 256, 0x123456);
    big[65535] = 0xABCDEF;
    EXPECT_EQ(DesertTexture(big.data()), big);
}

TEST(DesertMoment, BallBouncesAndTouchesTheFloor) {
    const double pi = std::numbers::pi;
    struct Case {
        double t;
        float y;
    };
    // y = -|30 cos 3T| - 20: the lowest point (y + 20) reaches the floor when cos 3T = 0.
    for (const Case& c : {Case{0, -50}, Case{pi / 6, -20}, Case{pi / 2, -20}, Case{pi / 3, -50}, Case{pi / 9, -35},
                          Case{-pi / 9, -35}})
        EXPECT_NEAR(DesertMomentAt(c.t).ballY, c.y, 1e-4) << c.t;
    EXPECT_EQ(DesertMomentAt(pi / 6).ballY + 20, 0.0f);
}

TEST(DesertMoment, LightAndCameraCircle) {
    const double t = 2.5;
    const DesertMoment m = DesertMomentAt(t);
    EXPECT_NEAR(m.light.x, 80 * std::cos(12.5), 1e-4);
    EXPECT_EQ(m.light.y, -90);
    EXPECT_NEAR(m.light.z, 40 * std::sin(12.5), 1e-4);
    EXPECT_FLOAT_EQ(m.heading, 75);
    const double a = 75 * 0.0174532793;
    EXPECT_NEAR(m.camera.x, 100 * std::sin(a), 1e-4);
    EXPECT_NEAR(m.camera.y, 25 * std::sin(4 * a) - 60, 1e-4);
    EXPECT_NEAR(m.camera.z, -std::cos(a) * (50 * std::cos(a) + 100), 1e-4);
    EXPECT_NEAR(m.pitch, 20 * std::sin(a), 1e-5);
}

TEST(DesertRays, SquarePixelsTurnedByTheCameraAngles) {
    std::vector<DesertRay> rays(160 * 100);
    MakeDesertRays(rays.data(), 160, 100, 1, -2, 3, 0, 0, 0);
    Vec3 origin{1, -2, 3};
    auto expect = [&](int row, int column, Vec3 d) {
        const DesertRay& r = rays[size_t(row) * 160 + column];
        EXPECT_EQ(r.origin, origin);
        EXPECT_NEAR(r.direction.x, d.x, 2e-6) << row << "," << column;
        EXPECT_NEAR(r.direction.y, d.y, 2e-6) << row << "," << column;
        EXPECT_NEAR(r.direction.z, d.z, 2e-6) << row << "," << column;
    };
    const float corner = 1 / std::sqrt(0.25f + 0.3125f * 0.3125f + 1);
    expect(50, 80, {0, 0, 1});
    expect(0, 0, {-0.5f * corner, -0.3125f * corner, corner});
    expect(99, 159, {79 / 160.0f / std::sqrt(1 + (79 / 160.0f) * (79 / 160.0f) + (49 / 160.0f) * (49 / 160.0f)),
                     49 / 160.0f / std::sqrt(1 + (79 / 160.0f) * (79 / 160.0f) + (49 / 160.0f) * (49 / 160.0f)),
                     1 / std::sqrt(1 + (79 / 160.0f) * (79 / 160.0f) + (49 / 160.0f) * (49 / 160.0f))});
    // Heading 90 degrees: the centre ray turns by the inverse heading, onto -x.
    origin = {0, 0, 0};
    MakeDesertRays(rays.data(), 160, 100, 0, 0, 0, 90, 0, 0);
    expect(50, 80, {-1, 0, 0});
}

// A picture of random bytes; the expected value of a pixel's byte from its neighbours.
class DesertSmoothing : public testing::Test {
protected:
    void SetUp() override {
        std::mt19937 random(99);
        source_.resize(64000);
        for (uint32_t& p : source_) p = random();
        out_.assign(64000, 0xDEADBEEF);
        SmoothToWork(source_.data(), out_.data());
    }
    int Byte(int pixel, int c) const { return int(source_[size_t(pixel)] >> (8 * c) & 255); }
    int Out(int pixel, int c) const { return int(out_[size_t(pixel)] >> (8 * c) & 255); }
    std::vector<uint32_t> source_, out_;
};

TEST_F(DesertSmoothing, ThreeRegionsWithLinearNeighbours) {
    struct Case {
        int pixel;
        int region;  // 0: (right + below) / 2, 1: four neighbours / 4, 2: (left + above) / 2
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{319, 0}, Case{320, 0}, Case{321, 0}, Case{322, 1},
                          Case{640, 1}, Case{959, 1}, Case{32000, 1}, Case{63677, 1}, Case{63678, 2},
                          Case{63679, 2}, Case{63680, 2}, Case{63999, 2}})
        for (int b = 0; b < 4; ++b) {
            const int i = c.pixel;
            int expected;
            if (c.region == 0) expected = (Byte(i + 1, b) + Byte(i + 320, b)) / 2;
            else if (c.region == 1)
                expected = (Byte(i - 320, b) + Byte(i - 1, b) + Byte(i + 1, b) + Byte(i + 320, b)) / 4;
            else expected = (Byte(i - 1, b) + Byte(i - 320, b)) / 2;
            EXPECT_EQ(Out(i, b), expected) << "pixel " << i << " byte " << b;
        }
}

TEST_F(DesertSmoothing, MatchesTheByteByByteDefinitionEverywhere) {
    std::vector<uint32_t> reference(64000);
    SmoothToWorkReference(source_.data(), reference.data());
    EXPECT_EQ(out_, reference);
    // All bytes 255 stay 255; the sums must not carry between bytes.
    std::vector<uint32_t> white(64000, 0xFFFFFFFF), out(64000);
    SmoothToWork(white.data(), out.data());
    for (uint32_t p : out) ASSERT_EQ(p, 0xFFFFFFFFu);
}

}  // namespace

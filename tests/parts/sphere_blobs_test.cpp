// Metaballs inside a sphere: the base field's layers, the balls' paths, the caption's radius,
// and frames on the forged pictures (unscrolled first backdrop, the clock written back, the
// caption only on mark 17).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <limits>
#include <memory>
#include <vector>

#include "assets/archive.h"
#include "assets/datafiles.h"
#include "assets/image.h"
#include "parts/add_balls.h"
#include "parts/metaball_common.h"
#include "parts/sphere_blobs.h"
#include "parts/sphere_grid.h"
#include "render/driver.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "screenops/blur.h"
#include "tests/parts/forged_frame_test.h"
#include "video/display.h"

namespace {

TEST(SphereBlobsBase, LayersRiseToTheMiddleAndCloseAtTheTop) {
    const float h[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int y = 0; y < 19; ++y) EXPECT_EQ(SphereBlobsLayer(y), 1 / h[y]) << y;
    EXPECT_EQ(SphereBlobsLayer(0), 1.0f);
    EXPECT_EQ(SphereBlobsLayer(9), 0.1f);
    EXPECT_EQ(SphereBlobsLayer(18), 1.0f);
    // 1 / 0: the largest finite float stands for +infinity.
    EXPECT_EQ(SphereBlobsLayer(19), std::numeric_limits<float>::max());

    MetaballField field;
    MakeField(kSphereFieldX, kSphereFieldY, kSphereFieldZ, -11, 1, -9, 1, -11, 1, field);
    FillSphereBlobsBase(field);
    for (int z = 0; z < kSphereFieldZ; ++z)
        for (int y = 0; y < kSphereFieldY; ++y)
            for (int x = 0; x < kSphereFieldX; ++x)
                ASSERT_EQ(field.cells[size_t(x + kSphereFieldX * (y + kSphereFieldY * z))].value, SphereBlobsLayer(y));
    // No layer alone reaches the level 1.3: without balls there is no surface.
    SetSurfaceLevel(1.3f);
    std::vector<FieldTriangle> triangles(100);
    EXPECT_EQ(PolygoniseField(field, triangles.data(), 100), 0);
    EXPECT_EQ(PolygoniseFieldApprox(field, triangles.data(), 100), 0);
}

TEST(SphereBlobsBalls, PathsWithTheirFrequencies) {
    struct Case {
        int ball;
        double fx, fy, fz;
    };
    for (const Case& c : {Case{0, 1, 1, 1}, Case{2, 0.45, 1.3, 0.67}, Case{3, 2.3, 0.4, 6.3}, Case{9, 4.3, 2.2, 5.3}})
        for (double t : {0.0, 0.7, 12.25}) {
            float p[3];
            SphereBlobsBall(c.ball, t, p);
            EXPECT_FLOAT_EQ(p[0], float(8 * std::sin(c.fx * t))) << c.ball << " at " << t;
            EXPECT_FLOAT_EQ(p[1], float(7 * std::sin(c.fy * t))) << c.ball << " at " << t;
            EXPECT_FLOAT_EQ(p[2], float(8 * std::sin(c.fz * t))) << c.ball << " at " << t;
        }
}

TEST(SphereBlobsCaption, RadiusTwoToTwelve) {
    const double pi = std::acos(-1.0);
    EXPECT_EQ(SphereBlobsCaptionRadius(0), 7u);
    EXPECT_EQ(SphereBlobsCaptionRadius(pi / 16), 12u);      // sin(pi / 2) = 1
    EXPECT_EQ(SphereBlobsCaptionRadius(3 * pi / 16), 2u);   // sin(3 pi / 2) = -1
    EXPECT_EQ(SphereBlobsCaptionRadius(pi / 48), 9u);       // 5 sin(pi / 6) = 2.5, truncated
    EXPECT_EQ(SphereBlobsCaptionRadius(-pi / 48), 5u);      // -2.5 truncated toward zero
    for (double t = 0; t < 10; t += 0.01) {
        const uint32_t r = SphereBlobsCaptionRadius(t);
        ASSERT_GE(r, 2u);
        ASSERT_LE(r, 12u);
    }
}

// Several balls in one pass give bit for bit what AddBall and AddBallApprox give one ball at a
// time, on odd-sized grids (the vector tails), with balls on grid points (infinite values) and
// fields holding huge, infinite and NaN values.
TEST(BallField, FastPathsMatchTheOneBallRoutinesExactly) {
    if (!BallPathRuns(BallPath::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> coordinate(-12, 12), value(0, 3);
    for (int round = 0; round < 6; ++round) {
        const int nx = 9 + round, ny = 7 + 2 * round, nz = 5 + round;
        MetaballField reference;
        MakeField(nx, ny, nz, -11, 1.25f, -9, 1, -6, 0.75f, reference);
        for (MetaballCell& c : reference.cells) c.value = value(rng);
        reference.cells[3].value = std::numeric_limits<float>::max();
        reference.cells[5].value = std::numeric_limits<float>::infinity();
        reference.cells[6].value = std::numeric_limits<float>::quiet_NaN();
        float balls[16][3];
        for (auto& b : balls)
            for (float& x : b) x = coordinate(rng);
        // One ball exactly on a grid point, one a hair away.
        balls[2][0] = reference.cells[10].x, balls[2][1] = reference.cells[10].y, balls[2][2] = reference.cells[10].z;
        balls[7][0] = std::nextafter(reference.cells[40].x, 100.0f), balls[7][1] = reference.cells[40].y,
        balls[7][2] = reference.cells[40].z;
        for (bool approx : {false, true}) {
            MetaballField one = reference, many = reference;
            for (const auto& b : balls) approx ? AddBallApprox(one, b) : AddBall(one, b);
            AddBallsWith(BallPath::Avx2, approx, many, balls, 16);
            for (size_t i = 0; i < one.cells.size(); ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(one.cells[i].value), std::bit_cast<uint32_t>(many.cells[i].value))
                    << "cell " << i << (approx ? " approximate" : " plain") << " round " << round;
        }
    }
}

// Sums that fall right beside a rounding boundary of single precision are redone in extended
// precision: values a little below 1 plus 1 / distance with distances chosen near halfway cases.
TEST(BallField, PlainPathRoundsHalfwayCasesAsExtendedPrecisionDoes) {
    if (!BallPathRuns(BallPath::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    MetaballField reference;
    MakeField(64, 1, 1, 0, 0, 0, 0, 0, 0, reference);  // every point at the origin
    float balls[64][3];
    for (int i = 0; i < 64; ++i) {
        // value + 1 / 2^k lands on, or within a few units of 2^-40 of, a halfway point.
        reference.cells[size_t(i)].value = 1.0f + float(i) * 0x1p-23f;
        const double distance = std::ldexp(1.0, 24 + i % 3) * (1 + (i % 7 - 3) * 0x1p-50);
        balls[i][0] = float(distance), balls[i][1] = 0, balls[i][2] = 0;
    }
    MetaballField one = reference, many = reference;
    for (const auto& b : balls) AddBall(one, b);
    AddBallsWith(BallPath::Avx2, false, many, balls, 64);
    for (size_t i = 0; i < one.cells.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(one.cells[i].value), std::bit_cast<uint32_t>(many.cells[i].value)) << i;
}

// The view transform's sums in double precision give the floats extended precision gives,
// including a sum that double precision alone would round the other way.
TEST(ExtendedSums, MatchExtendedPrecision) {
    using L = long double;
    // (1 + 2^-12)^2 - 2^-11 = 1 + 2^-24 (halfway between two floats), then + 2^-60: extended
    // precision keeps the 2^-60 and rounds up; a plain double sum would tie to 1.
    const float a = 1 + 0x1p-12f, b = -0x1p-11f, c = 0x1p-30f;
    const float expected = float(L(a) * a + L(b) * 1 + L(c) * c);
    EXPECT_EQ(expected, 1 + 0x1p-23f);
    EXPECT_NE(float(double(a) * a + double(b) * 1 + double(c) * c), expected);
    EXPECT_EQ(ExtendedDot(a, b, c, a, 1, c), expected);
    EXPECT_EQ(ExtendedDotPlus(a, b, 0, a, 1, 0, 0x1p-40f), float(L(a) * a + L(b) + L(0) + L(0x1p-40f)));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> any(-40, 40), unit(-1, 1);
    for (int n = 0; n < 200000; ++n) {
        const float m[3] = {unit(rng), unit(rng), unit(rng)}, p[3] = {any(rng), any(rng), any(rng)}, d = any(rng);
        ASSERT_EQ(std::bit_cast<uint32_t>(ExtendedDot(m[0], m[1], m[2], p[0], p[1], p[2])),
                  std::bit_cast<uint32_t>(float(L(m[0]) * p[0] + L(m[1]) * p[1] + L(m[2]) * p[2])));
        ASSERT_EQ(std::bit_cast<uint32_t>(ExtendedDotPlus(m[0], m[1], m[2], p[0], p[1], p[2], d)),
                  std::bit_cast<uint32_t>(float(L(m[0]) * p[0] + L(m[1]) * p[1] + L(m[2]) * p[2] + d)));
    }
    // Zeros keep their signs as extended precision gives them.
    EXPECT_EQ(std::bit_cast<uint32_t>(ExtendedDot(0, 0, 0, -1, -1, -1)), std::bit_cast<uint32_t>(float(L(0) * -1 + L(0) * -1 + L(0) * -1)));
    EXPECT_EQ(std::bit_cast<uint32_t>(ExtendedDot(-0.0f, -0.0f, -0.0f, 1, 1, 1)), 0x80000000u);
}

// Skipping the clip when all three vertices are inside gives what the clip gives.
TEST(BlobClip, SkippingTheClipForInsideTrianglesChangesNothing) {
    std::vector<uint32_t> picture(320 * 200);
    InstallRenderDriver(nullptr);
    DefaultOpen(320, 200, picture.data());
    std::mt19937 rng(5);
    // Around the edges of the view (inside for |x| up to 0.497 z and |y| up to 0.311 z), partly
    // behind the eye.
    std::uniform_real_distribution<float> sx(-0.56f, 0.56f), sy(-0.35f, 0.35f), sz(-1, 40), attribute(-1e6f, 1e6f);
    int inside = 0, clipped = 0;
    for (int n = 0; n < 20000; ++n) {
        ClipList<BlobVertex> fast, slow;
        fast.count = slow.count = 3;
        for (int c = 0; c < 3; ++c) {
            const float z = sz(rng);
            fast.vertex[c] = slow.vertex[c] = {sx(rng) * z, sy(rng) * z, z, attribute(rng), attribute(rng)};
        }
        const ClipList<BlobVertex> given = slow;
        const int fastCount = ClipBlob(fast);
        const int slowCount = ClipToView(View, slow);
        ASSERT_EQ(fastCount, slowCount) << n;
        ASSERT_EQ(std::memcmp(fast.vertex.data(), slow.vertex.data(), sizeof(BlobVertex) * size_t(slowCount)), 0) << n;
        const bool untouched =
            slowCount == 3 && std::memcmp(given.vertex.data(), slow.vertex.data(), 3 * sizeof(BlobVertex)) == 0;
        (untouched ? inside : clipped)++;
    }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(clipped, 1000);
}

class SphereBlobsFrameTest : public ForgedFrameTest {
protected:
    void SetUp() override {
        ForgedFrameTest::SetUp();
        PrecalcSphereBlobs();
    }
};

TEST_F(SphereBlobsFrameTest, FirstFrameUnscrolledClockScaledAnglesOffset) {
    SphereBlobsState state;
    StartSphereBlobs(state, 100);
    for (uint32_t p : picture_) ASSERT_EQ(p, 0u);  // the set-up clears the picture
    DrawSphereBlobsBackdrop(state);
    auto grid = std::make_unique<SphereGrid>();
    FillSphereGrid(*grid, true, AngleScale);
    std::vector<uint32_t> expected(320 * 200);
    GridTexture(*grid, RequireImage("t007.tga", 256, 256), expected.data());
    EXPECT_EQ(picture_, expected);

    ShowClock = 100 + 1.0 / 60;
    MusicPosition = 0;
    DrawSphereBlobsScene(state);
    const double t = (100 + 1.0 / 60) * 0.3;
    EXPECT_DOUBLE_EQ(ShowClock, t);
    // The previous time was the unscaled clock: dt is large and negative once.
    const float dt = float(t - 100);
    EXPECT_EQ(state.a, dt);
    EXPECT_EQ(state.b, float(2 * double(dt)));
    EXPECT_EQ(state.c, float(2.5 * double(dt)));
    EXPECT_DOUBLE_EQ(state.previous, t);
    EXPECT_GT(state.lastTriangles, 0);
    Matrix3 zero;
    angleMatrix(0, 0, 0, zero);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(state.m.m[k / 3][k % 3], zero.m[k / 3][k % 3]);
    StopSphereBlobs(state);
}

TEST_F(SphereBlobsFrameTest, CaptionOnlyOnMarkSeventeen) {
    std::vector<uint32_t> frames[3];
    const int marks[3] = {16, 17, 18};
    for (int i = 0; i < 3; ++i) {
        SphereBlobsState state;
        StartSphereBlobs(state, 50);
        DrawSphereBlobsBackdrop(state);
        ShowClock = 60;
        MusicPosition = marks[i];
        DrawSphereBlobsScene(state);
        frames[i] = picture_;
        StopSphereBlobs(state);
    }
    EXPECT_EQ(frames[0], frames[2]);
    // Mark 17 adds the blurred caption at (20, 86), 280 x 73, blurred by at most 12 pixels.
    int changed = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const size_t i = size_t(y * 320 + x);
            if (frames[1][i] == frames[0][i]) continue;
            ++changed;
            EXPECT_TRUE(y >= 86 && y < 86 + 73 && x >= 20 - 12 && x < 300 + 12) << x << "," << y;
        }
    EXPECT_GT(changed, 1000);
}

}  // namespace

// The bending-tube part: the tube's rings and bending, its fade, the tunnel's darkness word,
// centre point and U wrap, and the tube drawn through the view clip.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "parts/bent_tube.h"
#include "parts/tube_tunnel_grid.h"
#include "render/driver.h"
#include "runtime/showstate.h"

namespace {

TEST(TunnelDarkness, WordBytesForEveryBrightness) {
    EXPECT_EQ(DarknessWord(0), 0u);
    for (int32_t s = 1; s <= 255; ++s) {
        const uint32_t word = DarknessWord(s);
        EXPECT_EQ(word & 255, uint32_t(256 - s) & 255) << s;
        EXPECT_EQ(word >> 8 & 255, uint32_t(255 - s)) << s;
        EXPECT_EQ(word >> 16 & 255, uint32_t(255 - s)) << s;
        EXPECT_EQ(word >> 24, 255u) << s;
    }
    // Brightest: 1 in blue, 0 in green and red; dimmest: almost black after subtraction.
    EXPECT_EQ(DarknessWord(255), 0xFF000001u);
    EXPECT_EQ(DarknessWord(1), 0xFFFEFEFFu);
    EXPECT_EQ(DarknessWord(128), 0xFF7F7F80u);
}

TEST(TunnelU, SixtyFourBitTruncationKeepsTheLow32Bits) {
    struct Case {
        double value;
        int32_t expected;
    };
    const double inf = INFINITY;
    for (const Case& c : {Case{0.0, 0}, Case{1.9, 1}, Case{-1.9, -1}, Case{2147483647.5, INT32_MAX},
                          Case{3e9, int32_t(3000000000u)}, Case{4294967296.0 + 5.5, 5},
                          Case{7864339660.8, -725594932}, Case{9.3e18, 0}, Case{inf, 0}, Case{-inf, 0},
                          Case{NAN, 0}})
        EXPECT_EQ(TruncLow32(c.value), c.expected) << c.value;
}

// The centre ray looks straight along the tunnel: t comes out as +0 or -0 with the signs of the
// eye's x and y; +0 gives brightness 255, -0 gives 0 (the processor's indefinite, low bits 0).
TEST(TunnelCentre, InfiniteBrightnessConvertsByTheSignOfZero) {
    struct Case {
        float eyeX, eyeY;
        uint32_t shade;
    };
    for (const Case& c : {Case{-10, -20, DarknessWord(255)}, Case{10, -20, 0}, Case{-10, 20, 0}, Case{10, 20, 0}}) {
        const WobblyTunnel tunnel{192, c.eyeX, c.eyeY, 5000.5f, 0.3f};
        const TubeGridPoint p = CastTunnel(tunnel, 0, 0);
        EXPECT_EQ(p.shade, c.shade) << c.eyeX << "," << c.eyeY;
        // P = E: U from the eye's z, V from the eye's angle.
        EXPECT_EQ(p.u, int32_t(5000.5 * 39321.6)) << c.eyeX << "," << c.eyeY;
        const double angle = std::fabs(std::atan2(double(c.eyeY), double(c.eyeX)) * 256 / AngleScale) * 65536;
        EXPECT_NEAR(p.v, angle, 2);
    }
}

TEST(TunnelU, WrapsModulo2To32AsTheShowTimeGrows) {
    const WobblyTunnel tunnel{192, -10, -20, 200000.5f, 0};
    // 200000.5 x 39321.6 = 7864339660.8: kept modulo 2^32.
    EXPECT_EQ(CastTunnel(tunnel, 0, 0).u, -725594932);
}

// With the eye on the axis and no wobble a ray with sideways part s meets the wall at R / s:
// near points (t <= 392) are bright, far ones darkened by 100000 / t.
TEST(TunnelGrid, BrightnessAndCoordinatesOfAStraightTunnel) {
    const WobblyTunnel tunnel{192, 0, 0, 0, 0};
    for (int row : {-13, -1, 0, 4, 12})
        for (int column : {-20, -7, 1, 20}) {
            const double x = column / 23.0, y = row / 20.0, length = std::sqrt(x * x + y * y + 1);
            const double side = std::sqrt(x * x + y * y) / length, t = 192 / side;
            const TubeGridPoint p = CastTunnel(tunnel, row, column);
            const int s = int(std::min(100000 / t, 255.0));
            EXPECT_EQ(p.shade, DarknessWord(s)) << row << "," << column;
            if (t <= 392) {
                EXPECT_EQ(p.shade, 0xFF000001u);
            }
            EXPECT_NEAR(p.u, t / length * 39321.6, t / length * 39321.6 * 2e-6 + 1) << row << "," << column;
        }
}

// The wall radius follows R (1 + w sin(15 sqrt(dx^2 + dy^2))) of the ray.
TEST(TunnelGrid, RadiusWobblesWithTheRaysAngleFromTheAxis) {
    const WobblyTunnel tunnel{160, 0, 0, 0, 0.5f};
    for (int column : {-20, -9, 3, 13, 20}) {
        const double x = column / 23.0, length = std::sqrt(x * x + 1);
        const double side = std::fabs(x) / length;
        const double wall = 160 * (1 + 0.5 * std::sin(15 * side));
        const double hz = wall / side / length;
        EXPECT_NEAR(CastTunnel(tunnel, 0, column).u, hz * 39321.6, hz * 39321.6 * 1e-5) << column;
    }
}

TEST(TunnelGrid, FillsEveryPointRowMajorFromTheTopLeft) {
    const WobblyTunnel tunnel = WobblyTunnelAt(20 * 75.0);
    TextureGrid grid;
    FillTunnelGrid(tunnel, grid);
    for (int r = 0; r < GridRows; r += 5)
        for (int c = 0; c < GridColumns; c += 8) {
            const TubeGridPoint p = CastTunnel(tunnel, r - 13, c - 20);
            const int at = r * GridColumns + c;
            EXPECT_EQ(grid.u[at], p.u);
            EXPECT_EQ(grid.v[at], p.v);
            EXPECT_EQ(grid.shade[at], p.shade);
        }
}

TEST(TubeMeshTest, RingsOfEighteenPointsEveryThreeUnits) {
    auto mesh = std::make_unique<TubeMesh>();
    BuildTubeMesh(*mesh);
    struct Case {
        int ring, point;
    };
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{0, 9}, Case{7, 4}, Case{39, 17}, Case{20, 13}}) {
        const TubePoint& p = mesh->points[c.ring * kTubeRingPoints + c.point];
        const double theta = c.point * 20 * std::numbers::pi / 180;
        EXPECT_NEAR(p.x, 2 * std::sin(theta), 1e-6) << c.ring << "," << c.point;
        EXPECT_NEAR(p.y, 2 * std::cos(theta), 1e-6) << c.ring << "," << c.point;
        EXPECT_FLOAT_EQ(p.z, 1.5f + 3 * c.ring);
    }
    EXPECT_EQ(mesh->points[0].x, 0.0f);
    EXPECT_EQ(mesh->points[0].y, 2.0f);
}

TEST(TubeMeshTest, QuadsJoinEachRingToTheNextAndWrapAround) {
    auto mesh = std::make_unique<TubeMesh>();
    BuildTubeMesh(*mesh);
    struct Case {
        int quad;
        int32_t points[4];
    };
    for (const Case& c : {Case{0, {0, 1, 19, 18}}, Case{17, {17, 0, 18, 35}}, Case{18, {18, 19, 37, 36}},
                          Case{701, {701, 684, 702, 719}}})
        for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh->quads[c.quad].point[k], c.points[k]) << c.quad;
    EXPECT_EQ(kTubeQuads, 702);
}

TEST(TubeMeshTest, BendingSwingsEachRingByItsOwnPhase) {
    auto mesh = std::make_unique<TubeMesh>();
    BuildTubeMesh(*mesh);
    for (double clock : {0.0, 1.0, 57.3, 70.25}) {
        BendTube(*mesh, clock);
        for (int k = 0; k < kTubeRings; ++k) {
            const double dx = 0.2 * k * std::sin(3 * clock + 0.3 * k), dy = 0.2 * k * std::sin(1.7 * clock + 0.3 * k);
            for (int n : {0, 5, 17}) {
                const TubePoint& p = mesh->points[k * kTubeRingPoints + n];
                EXPECT_NEAR(p.bx, p.x + dx, 2e-5) << clock << " ring " << k;
                EXPECT_NEAR(p.by, p.y + dy, 2e-5) << clock << " ring " << k;
                EXPECT_EQ(p.bz, p.z);
                EXPECT_LE(std::fabs(p.bx - p.x), 7.8f + 1e-5f);
            }
        }
        // Ring 0 never moves.
        EXPECT_EQ(mesh->points[3].bx, mesh->points[3].x);
        EXPECT_EQ(mesh->points[3].by, mesh->points[3].y);
    }
}

TEST(TubeFade, StartsAt255AndFallsSixtyASecondWithoutClamp) {
    struct Case {
        int32_t fade;
        bool first;
        float dt;
        int32_t expected;
    };
    // 1/60 as a float is a little above 1/60: 255 - 1.0000001 truncates to 253.
    for (const Case& c : {Case{-7, true, 0.5f, 255}, Case{255, false, 0.0125f, 254}, Case{255, false, 1.0f / 60, 253},
                          Case{100, false, 0.01f, 99}, Case{2, false, 0.1f, -4}, Case{-4, false, 0.1f, -10}})
        EXPECT_EQ(NextTubeFade(c.fade, c.first, c.dt), c.expected) << c.fade << " " << c.dt;
}

// Drawn additively through the view clip: seen from inside, the straight tube covers the
// screen but for a small hole around the centre where its far end lies (radius 2 at z = 118.5,
// 5.4 pixels); bent, its walls cross the line of sight.
class TubeDrawing : public testing::Test {
protected:
    void SetUp() override {
        picture_.assign(320 * 200, 0);
        texture_.assign(256 * 256, 0x010101);
        InstallRenderDriver(nullptr);
        DefaultOpen(320, 200, picture_.data());
        job_.mode = RASTER_ADD_NODEPTH;
        job_.width = 320;
        job_.height = 200;
        job_.target = picture_.data();
        job_.texture = texture_.data();
        job_.depthBuffer = View.depthBuffer;
        mesh_ = std::make_unique<TubeMesh>();
        BuildTubeMesh(*mesh_);
    }
    uint32_t At(int x, int y) const { return picture_[size_t(y) * 320 + x]; }
    std::vector<uint32_t> picture_, texture_;
    PolygonJob job_;
    std::unique_ptr<TubeMesh> mesh_;
};

TEST_F(TubeDrawing, StraightTubeLeavesAHoleAtTheCentre) {
    DrawTube(*mesh_, job_);
    EXPECT_EQ(At(160, 100), 0u);
    EXPECT_EQ(At(163, 102), 0u);
    for (auto [x, y] : {std::pair{1, 1}, {319, 1}, {1, 199}, {319, 199}, {160, 20}, {100, 100}})
        EXPECT_NE(At(x, y), 0u) << x << "," << y;
    // The view clip about centre column 160 ends at x = 1 and y = 0.5: column 0 and row 0 are
    // never drawn.
    for (int x = 0; x < 320; ++x) EXPECT_EQ(At(x, 0), 0u) << x;
    for (int y = 0; y < 200; ++y) EXPECT_EQ(At(0, y), 0u) << y;
}

TEST_F(TubeDrawing, BentTubeHidesTheCentreBehindItsWall) {
    // At S = 0.5 ring 10 is already 2.06 units off the axis: the straight-ahead ray meets a wall.
    BendTube(*mesh_, 0.5);
    DrawTube(*mesh_, job_);
    EXPECT_NE(At(160, 100), 0u);
    for (auto [x, y] : {std::pair{1, 1}, {319, 1}, {1, 199}, {319, 199}}) EXPECT_NE(At(x, y), 0u) << x << "," << y;
}

}  // namespace

// The twin-texture metaball layer: blend weights, ball paths, phases, back faces, and a drawn
// frame whose pixels are blends of the two textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "parts/twin_blob_layer.h"
#include "render/driver.h"
#include "runtime/showstate.h"

namespace {

TEST(TwinBlendWeight, EvenBlendSaturationAndSlope) {
    // B0 and B3 on the left, B1 and B2 on the right.
    const Vec3 balls[4] = {{-5, 0, 0}, {5, 0, 0}, {5, 0, 0}, {-5, 0, 0}};
    struct Case {
        Vec3 point;
        float weight;
    };
    for (const Case& c : {Case{{0, 0, 0}, 128}, Case{{0, 7, 3}, 128},  // equidistant: an even blend
                          Case{{-5, 0, 0}, 255}, Case{{-9, 1, 0}, 255},  // near B0 and B3: first texture only
                          Case{{5, 0, 0}, 0}, Case{{8, -2, 1}, 0},       // near B1 and B2: second only
                          Case{{-0.1f, 0, 0}, 134}, Case{{0.2f, 0, 0}, 116}})
        EXPECT_NEAR(TwinBlendWeight(c.point, balls), c.weight, 1e-3) << c.point.x << "," << c.point.y;
    // All four balls at one place: 128 everywhere.
    const Vec3 together[4] = {{1, 2, 0}, {1, 2, 0}, {1, 2, 0}, {1, 2, 0}};
    EXPECT_EQ(TwinBlendWeight({-4, 6, 2}, together), 128.0f);
}

TEST(TwinBalls, PathsAtPhasesZeroAndAQuarterTurn) {
    float phase[8] = {};
    Vec3 b[4];
    TwinBallPositions(phase, b);
    const Vec3 first[4] = {{0, 5, 0}, {5, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], first[i]) << i;
    const float quarter = float(std::acos(-1.0) / 2);
    for (float& p : phase) p = quarter;
    TwinBallPositions(phase, b);
    const Vec3 turned[4] = {{5, 0, 0}, {0, 5, 0}, {5, 5, 0}, {5, 5, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b[i].x, turned[i].x, 1e-6) << i;
        EXPECT_NEAR(b[i].y, turned[i].y, 1e-6) << i;
        EXPECT_EQ(b[i].z, 0.0f);
    }
}

TEST(TwinPhases, AdvanceByTheirRatesTimesPointFourDt) {
    float phase[8] = {};
    StepTwinPhases(phase, 1.0f);
    const float rates[8] = {1.23f, 3.24f, 4.12f, 6.41f, 4.12f, 1.24f, 5.42f, 2.34f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(phase[i], 0.4f * rates[i], 1e-6) << i;
    StepTwinPhases(phase, 0.5f);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(phase[i], 0.6f * rates[i], 1e-6) << i;
}

TEST(TwinBackFace, ViewSpaceWindingDecides) {
    struct Case {
        Vec3 a, b, c;
        bool back;
    };
    for (const Case& c : {Case{{0, 0, 20}, {1, 0, 20}, {0, 1, 20}, true}, Case{{0, 0, 20}, {0, 1, 20}, {1, 0, 20}, false},
                          Case{{0, 0, 5}, {2, 2, 30}, {4, 4, 9}, false},  // degenerate: 0 is not > 0
                          Case{{1, 1, 20}, {3, 1, 2}, {1, 4, 99}, true}})  // z is not looked at
        EXPECT_EQ(TwinBackFace(c.a, c.b, c.c), c.back);
}

// One drawn frame: with both textures the same grey every drawn pixel is grey x 255 >> 8
// whatever its weight; with white over black each pixel shows its weight.
class TwinDrawing : public testing::Test {
protected:
    void SetUp() override {
        Has3DNow = 0;
        picture_.assign(320 * 200, 0);
        InstallRenderDriver(nullptr);
        DefaultOpen(320, 200, picture_.data());
        job_.width = 320;
        job_.height = 200;
        job_.target = picture_.data();
        job_.depthBuffer = View.depthBuffer;
    }
    void Draw(uint32_t first, uint32_t second, float dt) {
        textureA_.assign(256 * 256, first);
        textureB_.assign(256 * 256, second);
        SetupTwinBlobs(layer_, textureA_.data(), textureB_.data());
        ClearDepthBuffer();
        DrawTwinBlobs(layer_, job_, dt);
    }
    std::vector<uint32_t> picture_, textureA_, textureB_;
    PolygonJob job_;
    TwinBlobLayer layer_;
};

TEST_F(TwinDrawing, EveryDrawnPixelIsABlendOfTheTwoTextures) {
    Draw(0x808080, 0x808080, 0.25f);
    EXPECT_EQ(job_.mode, RASTER_CROSSFADE);
    EXPECT_EQ(SurfaceLevel(), kTwinSurfaceLevel);
    int drawn = 0;
    for (uint32_t p : picture_) {
        if (p == 0) continue;
        ++drawn;
        EXPECT_EQ(p, 0x7F7F7Fu);
    }
    EXPECT_GT(drawn, 2000);
    // The phases moved on by dt.
    EXPECT_NEAR(layer_.phase[0], 0.4f * 0.25f * 1.23f, 1e-6);
}

TEST_F(TwinDrawing, WeightsSpanBothTexturesAcrossTheSurface) {
    Draw(0xFFFFFF, 0x000000, 0);
    int darkest = 255, brightest = 0;
    for (uint32_t p : picture_) {
        if (p == 0) continue;
        const int b = int(p & 255);
        EXPECT_EQ(p, uint32_t(b * 0x010101)) << std::hex << p;
        darkest = std::min(darkest, b);
        brightest = std::max(brightest, b);
    }
    // On the first frame B0 = (0, 5) and B1 = (5, 0): the surface reaches from where B0 and B3
    // dominate to where B1 and B2 do.
    EXPECT_GE(brightest, 200);
    EXPECT_LE(darkest, 100);
}

// The approximate field and polygoniser (taken when the processor reports 3DNow!) give nearly
// the same surface; only the texture is mirrored by the opposite gradient sign.
TEST_F(TwinDrawing, ApproximateVariantDrawsTheSameSurface) {
    Draw(0x808080, 0x808080, 0);
    const auto covered = [&] { return std::count_if(picture_.begin(), picture_.end(), [](uint32_t p) { return p != 0; }); };
    const long plain = covered();
    picture_.assign(320 * 200, 0);
    Has3DNow = 1;
    Draw(0x808080, 0x808080, 0);
    Has3DNow = 0;
    const long approx = covered();
    EXPECT_GT(plain, 2000);
    EXPECT_NEAR(double(approx), double(plain), plain * 0.02);
}

TEST_F(TwinDrawing, DepthTestKeepsTheNearerSurface) {
    Draw(0x404040, 0x404040, 0);
    std::vector<uint32_t> once = picture_;
    // A second draw over the same depth buffer finds every pixel already as near: nothing changes.
    textureA_.assign(256 * 256, 0xFFFFFF);
    textureB_.assign(256 * 256, 0xFFFFFF);
    for (float& p : layer_.phase) p = 0;
    DrawTwinBlobs(layer_, job_, 0);
    EXPECT_EQ(picture_, once);
}

}  // namespace

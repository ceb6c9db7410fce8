// The stills part: the fader cycle, the still's growth on sync marks, and the wobbling tube's
// ray cast at the grid points.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "parts/stills.h"
#include "parts/tube_tunnel_grid.h"
#include "runtime/showstate.h"

namespace {

TEST(StillsFader, WeightFollowsTheSineOfSixTimesTheClock) {
    struct Case {
        double clock;
        int32_t weight;
    };
    const double pi = std::numbers::pi;
    // trunc toward zero: sin(6) x 128 = -35.76 gives -35, not -36.
    for (const Case& c : {Case{0.0, 128}, Case{0.1, 200}, Case{-0.1, 56}, Case{0.2, 247}, Case{0.5, 146},
                          Case{1.0, 93}, Case{pi / 4, 0}, Case{pi / 6, 128}})
        EXPECT_EQ(FaderWeight(c.clock), c.weight) << c.clock;
    // At the crest the weight reaches 256 or 255, never more.
    EXPECT_GE(FaderWeight(pi / 12), 255);
    EXPECT_LE(FaderWeight(pi / 12), 256);
}

TEST(StillsFader, PairMovesOnOnceAPeriodAboveTwoFortyFive) {
    struct Step {
        int32_t weight;
        bool low, high;
        int32_t counter;
    };
    // One run through the cycle: the first crest moves the pair on at once (both flags start
    // clear), a second crest without a trough in between does not; a trough re-arms it.
    const Step steps[] = {{128, false, false, 0}, {246, false, true, 1}, {255, false, true, 1},
                          {200, false, true, 1},  {30, false, true, 1},  {29, true, false, 1},
                          {0, true, false, 1},    {245, true, false, 1}, {246, false, true, 2},
                          {10, true, false, 2},   {256, false, true, 3}, {250, false, true, 3}};
    FaderCycle cycle;
    for (const Step& s : steps) {
        StepFaderCycle(cycle, s.weight);
        EXPECT_EQ(cycle.low, s.low) << s.weight;
        EXPECT_EQ(cycle.high, s.high) << s.weight;
        EXPECT_EQ(cycle.counter, s.counter) << s.weight;
    }
}

TEST(StillsFader, PairIsCounterAndNextModuloFour) {
    struct Case {
        int32_t counter;
        int first, second;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{1, 1, 2}, Case{3, 3, 0}, Case{6, 2, 3}, Case{4001, 1, 2}}) {
        FaderCycle cycle;
        cycle.counter = c.counter;
        EXPECT_EQ(FaderFirst(cycle), c.first) << c.counter;
        EXPECT_EQ(FaderSecond(cycle), c.second) << c.counter;
    }
}

TEST(StillsStill, EveryMarkChangeGrowsItAndTheFifthResetsToThreeHundred) {
    PulsingStill still;
    still.lastMark = 0;
    // A mark that changes every frame: +130 four times, then 300 and the next still.
    struct Step {
        int32_t mark;
        int32_t halfSize, marks, index;
    };
    const Step steps[] = {{0, 1, 0, 0},   {1, 131, 1, 0}, {2, 261, 2, 0}, {2, 261, 2, 0}, {3, 391, 3, 0},
                          {1, 521, 4, 0}, {7, 300, 0, 1}, {7, 300, 0, 1}, {8, 430, 1, 1}};
    for (const Step& s : steps) {
        StillOnMark(still, s.mark);
        EXPECT_EQ(still.halfSize, s.halfSize) << s.mark;
        EXPECT_EQ(still.marks, s.marks) << s.mark;
        EXPECT_EQ(still.index, s.index) << s.mark;
        EXPECT_EQ(still.lastMark, s.mark);
    }
}

TEST(StillsStill, IndexStopsAtTheSecondCopyOfTheLastStill) {
    PulsingStill still;
    for (int change = 1; change <= 60; ++change) StillOnMark(still, change);
    EXPECT_EQ(still.index, kStillEntries - 1);
    EXPECT_EQ(kStillEntries - 1, 6);
    EXPECT_EQ(still.halfSize, 300);  // the sixtieth change is a fifth
}

TEST(StillsStill, StartsAtHalfSizeOne) {
    StillsState state;
    StartStills(state, 12.5, 42);
    EXPECT_EQ(state.still.halfSize, 1);
    EXPECT_EQ(state.still.lastMark, 42);
    EXPECT_EQ(state.previous, 12.5);
    ASSERT_NE(state.tubeGrid, nullptr);
    // The mark seen at the start is no change.
    StillOnMark(state.still, 42);
    EXPECT_EQ(state.still.halfSize, 1);
}

TEST(StillsStill, ShrinksByFourHundredASecondTruncated) {
    struct Case {
        int32_t halfSize;
        float dt;
        int32_t expected;
    };
    // 0.1f and 1/60 as floats are a little above their decimals: 300 - 40.0000006 gives 259.
    for (const Case& c : {Case{300, 0.125f, 250}, Case{300, 0.1f, 259}, Case{300, 1.0f / 60, 293},
                          Case{1, 1.0f / 60, -5}, Case{820, 0.0f, 820}, Case{10, 0.025f, 0}})
        EXPECT_EQ(ShrinkStill(c.halfSize, c.dt), c.expected) << c.halfSize << " " << c.dt;
}

TEST(StillsTube, ParametersAtPartTime) {
    const double T = 700;  // about 35 s of the show
    const StillsTube tube = StillsTubeAt(T);
    EXPECT_NEAR(tube.radius, 64 * std::sin(0.0054 * T) + 192, 1e-3);
    EXPECT_NEAR(tube.eyeX, 80 * std::sin(0.086 * T), 1e-3);
    EXPECT_NEAR(tube.eyeY, 80 * std::sin(0.1 * T), 1e-3);
    EXPECT_FLOAT_EQ(tube.eyeZ, 14000);
    EXPECT_NEAR(tube.offsetX, std::pow(std::sin(0.01 * T), 3), 1e-6);
    EXPECT_NEAR(tube.offsetY, std::sin(0.016 * T), 1e-6);
    EXPECT_NEAR(tube.wobble, std::fabs(0.5 * std::sin(0.007 * T)), 1e-6);
}

// A straight tube seen from its axis: with the eye at the origin and no wobble the wall is at
// radius 2R, so a ray with sideways part s hits it at t = 2R / s.
TEST(StillsTube, RayCastOfAStraightTube) {
    const StillsTube tube{192, 0, 0, 0, 0, 0, 0};
    struct Case {
        int row, column;
    };
    for (const Case& c : {Case{0, 20}, Case{0, 1}, Case{-13, 0}, Case{12, -20}, Case{5, 7}}) {
        const double x = c.column / 23.0, y = c.row / 20.0, length = std::sqrt(x * x + y * y + 1);
        const double side = std::sqrt(x * x + y * y) / length;
        const double t = 384 / side;
        const double hz = t / length;
        const TubeGridPoint p = CastStillsTube(tube, c.row, c.column);
        EXPECT_NEAR(p.u, hz * 39321.6, std::fabs(hz * 39321.6) * 2e-6 + 1) << c.row << "," << c.column;
        const double angle = std::fabs(std::atan2(y, x) * 256 / AngleScale) * 65536;
        EXPECT_NEAR(p.v, angle, 4) << c.row << "," << c.column;
        const int k = int(std::min(150000 / t, 255.0));
        EXPECT_EQ(p.shade, DarknessWord(k)) << c.row << "," << c.column << " k " << k;
    }
    // Near the screen edge the wall is close and hardly darkened: brightness 255.
    EXPECT_EQ(CastStillsTube(tube, 0, 20).shade, 0xFF000001u);
}

// The wobble: the wall radius follows R (2 + w sin(10 dx) + w sin(10 dy)) of the offset ray.
TEST(StillsTube, WallRadiusWobblesWithTheRayAndItsOffset) {
    const StillsTube tube{150, 0, 0, 0, 0.25f, -0.1f, 0.5f};
    for (int row : {-13, -2, 9})
        for (int column : {-20, -3, 17}) {
            const double x0 = column / 23.0 + 0.25, y0 = row / 20.0 - 0.1;
            const double length = std::sqrt(x0 * x0 + y0 * y0 + 1);
            const double dx = x0 / length, dy = y0 / length, dz = 1 / length;
            const double wall = 150 * (2 + 0.5 * std::sin(10 * dx) + 0.5 * std::sin(10 * dy));
            const double hz = wall / std::sqrt(dx * dx + dy * dy) * dz;
            const TubeGridPoint p = CastStillsTube(tube, row, column);
            EXPECT_NEAR(p.u, hz * 39321.6, hz * 39321.6 * 1e-5) << row << "," << column;
        }
}

// Over the part's time range the eye stays inside the wall (distance at most 113, radius at
// least 128): no point has a negative discriminant (whose NaN would give V = 80000000h), and
// every shade is a darkness word. A ray running almost along the axis meets the wall beyond
// 150000 units: brightness 0, and its point is not darkened at all (as the show has it).
TEST(StillsTube, EyeStaysInsideOverThePart) {
    TextureGrid grid;
    int farPoints = 0;
    for (double clock = 28; clock < 70; clock += 0.37) {
        const StillsTube tube = StillsTubeAt(clock * 20);
        FillTubeGrid(tube, grid);
        for (int i = 0; i < GridPoints; ++i) {
            EXPECT_GE(grid.v[i], 0) << clock << " point " << i;
            const int32_t k = grid.shade[i] == 0 ? 0 : 255 - int32_t(grid.shade[i] >> 8 & 255);
            EXPECT_EQ(grid.shade[i], DarknessWord(k)) << clock << " point " << i;
            farPoints += k == 0;
        }
        EXPECT_EQ(grid.u[0], CastStillsTube(tube, -13, -20).u);
        EXPECT_EQ(grid.v[GridPoints - 1], CastStillsTube(tube, 12, 20).v);
    }
    EXPECT_LT(farPoints, 20);
}

}  // namespace

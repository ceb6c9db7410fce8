// Metaballs: the field, the balls, the tables and the polygonised surface in both variants.
#include "render/metaballs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/failure.h"
#include "render/mctables.h"

namespace {

// The scene's grid: 24 points a side from -12 in steps of 1.
MetaballField SceneGrid() {
    MetaballField field;
    MakeField(24, 24, 24, -12, 1, -12, 1, -12, 1, field);
    return field;
}

struct Surface {
    std::vector<FieldTriangle> triangles;
};

Surface Polygonise(const MetaballField& field, bool approx, int maximum = 20000) {
    Surface s;
    s.triangles.resize(maximum);
    int n = approx ? PolygoniseFieldApprox(field, s.triangles.data(), maximum)
                   : PolygoniseField(field, s.triangles.data(), maximum);
    s.triangles.resize(n);
    return s;
}

// Every surface point lies on a grid edge (of unit steps from -12), and each edge is crossed
// once at most, so the edge names the point: its two integral coordinates, and the cell of the
// third. (The two cubes sharing an edge interpolate it from opposite ends, so the points agree
// only nearly, the approximate variant's to about 1e-4.)
using Key = std::tuple<int, int, int, int>;
Key KeyOf(const FieldVertex& v) {
    auto part = [](float c, int& fractional) {
        if (c == std::floor(c)) return int(c) * 2;
        ++fractional;
        return int(std::floor(c)) * 2 + 1;
    };
    int fractional = 0;
    int x = part(v.x, fractional), y = part(v.y, fractional), z = part(v.z, fractional);
    return {x, y, z, fractional};
}

TEST(MetaballTables, EdgeTableMarksTheEdgesBetweenInsideAndOutsideCorners) {
    const std::pair<int, uint16_t> published[] = {{0, 0x0}, {1, 0x109}, {2, 0x203}, {3, 0x30a},
                                                 {4, 0x406}, {5, 0x50f}, {255, 0x0}, {254, 0x109}};
    for (auto [index, mask] : published) EXPECT_EQ(kMarchingCubes.edges[index], mask) << index;
    EXPECT_EQ(std::vector<int>(kMarchingCubes.triangles[1], kMarchingCubes.triangles[1] + 4),
              (std::vector<int>{0, 8, 3, -1}));
    EXPECT_EQ(std::vector<int>(kMarchingCubes.triangles[2], kMarchingCubes.triangles[2] + 4),
              (std::vector<int>{0, 1, 9, -1}));
    for (int index = 0; index < 256; ++index) {
        // Every triangle uses only crossed edges, and every crossed edge is used.
        uint16_t used = 0;
        int k = 0;
        for (; k < 16 && kMarchingCubes.triangles[index][k] >= 0; ++k) used |= uint16_t(1 << kMarchingCubes.triangles[index][k]);
        EXPECT_EQ(k % 3, 0) << index;
        EXPECT_EQ(used, kMarchingCubes.edges[index]) << index;
    }
}

TEST(Metaballs, MakeFieldAccumulatesPositionsByRepeatedAddition) {
    MetaballField field;
    MakeField(11, 2, 3, 0, 0.1f, 5, 2, -1, 0.5f, field);
    ASSERT_EQ(field.cells.size(), 66u);
    // Ten single-precision additions of 0.1 give 1.0000001, not 10 × 0.1 = 1.0.
    EXPECT_EQ(std::bit_cast<uint32_t>(field.cells[10].x), 0x3F800001u);
    const MetaballCell& last = field.cells[10 + 11 * 1 + 22 * 2];
    EXPECT_EQ(last.y, 7.0f);
    EXPECT_EQ(last.z, 0.0f);
    EXPECT_EQ(last.value, 0.0f);
    EXPECT_THROW(MakeField(0, 4, 4, 0, 1, 0, 1, 0, 1, field), ShowFailure);
}

TEST(Metaballs, EmptyOrFullFieldsHaveNoSurface) {
    SetSurfaceLevel(0.8f);
    MetaballField field = SceneGrid();
    EXPECT_EQ(Polygonise(field, false).triangles.size(), 0u);
    EXPECT_EQ(Polygonise(field, true).triangles.size(), 0u);
    for (MetaballCell& c : field.cells) c.value = 5;
    EXPECT_EQ(Polygonise(field, false).triangles.size(), 0u);
    ClearField(field);
    EXPECT_EQ(Polygonise(field, false).triangles.size(), 0u);
}

TEST(Metaballs, ABallOnAGridPointIsInfinite) {
    MetaballField field = SceneGrid();
    const float at[3] = {0, 0, 0};
    AddBall(field, at);
    EXPECT_TRUE(std::isinf(field.cells[12 + 24 * 12 + 576 * 12].value));
    EXPECT_FLOAT_EQ(field.cells[13 + 24 * 12 + 576 * 12].value, 1.0f);
}

class OneBall : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Variants, OneBall, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "approx" : "plain"); });

TEST_P(OneBall, GivesAClosedOutwardSurfaceOfRadiusOneAndAQuarter) {
    const bool approx = GetParam();
    SetSurfaceLevel(0.8f);
    MetaballField field = SceneGrid();
    const float centre[3] = {-0.3f, -0.4f, -0.6f};
    approx ? AddBallApprox(field, centre) : AddBall(field, centre);
    Surface s = Polygonise(field, approx);
    ASSERT_GT(s.triangles.size(), 20u);

    std::map<std::pair<Key, Key>, int> directed;
    for (const FieldTriangle& t : s.triangles) {
        float n[3], c[3];
        const FieldVertex &a = t.v[0], &b = t.v[1], &d = t.v[2];
        const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {d.x - a.x, d.y - a.y, d.z - a.z};
        n[0] = e1[1] * e2[2] - e1[2] * e2[1], n[1] = e1[2] * e2[0] - e1[0] * e2[2], n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        c[0] = (a.x + b.x + d.x) / 3 - centre[0], c[1] = (a.y + b.y + d.y) / 3 - centre[1], c[2] = (a.z + b.z + d.z) / 3 - centre[2];
        EXPECT_GE(n[0] * c[0] + n[1] * c[1] + n[2] * c[2], 0.0f) << "faces away from the ball";
        for (int k = 0; k < 3; ++k) {
            const FieldVertex& v = t.v[k];
            const float r = std::hypot(v.x - centre[0], v.y - centre[1], v.z - centre[2]);
            EXPECT_NEAR(r, 1.25f, 0.15f);
            ++directed[{KeyOf(t.v[k]), KeyOf(t.v[(k + 1) % 3])}];
        }
    }
    // Closed and consistently wound: every edge is walked once each way (degenerate edges of
    // zero length, where the surface passes through a grid point, aside).
    for (const auto& [edge, count] : directed) {
        if (edge.first == edge.second) continue;
        EXPECT_EQ(count, 1);
        auto back = directed.find({edge.second, edge.first});
        ASSERT_NE(back, directed.end()) << "an open edge";
        EXPECT_EQ(back->second, 1);
    }
}

TEST(Metaballs, StopsAtTheMaximum) {
    SetSurfaceLevel(0.8f);
    MetaballField field = SceneGrid();
    const float centre[3] = {0.5f, 0.5f, 0.5f};
    AddBall(field, centre);
    std::vector<FieldTriangle> triangles(3);
    triangles[1].v[0].x = 12345;
    EXPECT_EQ(PolygoniseField(field, triangles.data(), 1), 1);
    EXPECT_EQ(triangles[1].v[0].x, 12345.0f);
    EXPECT_EQ(PolygoniseField(field, triangles.data(), 0), 0);
    EXPECT_GT(Polygonise(field, false).triangles.size(), 3u);
}

TEST(Metaballs, TheTwoVariantsHaveGradientsOfOppositeSign) {
    SetSurfaceLevel(0.8f);
    MetaballField field = SceneGrid();
    const float a[3] = {-2.2f, 0.3f, 0.1f}, b[3] = {1.9f, -0.2f, 0.4f};
    AddBall(field, a);
    AddBall(field, b);
    Surface plain = Polygonise(field, false), approx = Polygonise(field, true);
    ASSERT_EQ(plain.triangles.size(), approx.triangles.size());  // the same cubes and cases
    int checked = 0;
    for (size_t i = 0; i < plain.triangles.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const FieldVertex &p = plain.triangles[i].v[k], &q = approx.triangles[i].v[k];
            EXPECT_NEAR(p.x, q.x, 2e-3f);
            EXPECT_NEAR(p.gx, -q.gx, 2e-3f + 2e-3f * std::fabs(p.gx));
            EXPECT_NEAR(p.gy, -q.gy, 2e-3f + 2e-3f * std::fabs(p.gy));
            if (std::fabs(p.gx) > 0.05f) {
                ++checked;
                EXPECT_NE(std::signbit(p.gx), std::signbit(q.gx));
            }
        }
    EXPECT_GT(checked, 50);
    // The plain gradient is the corner minus its neighbour: it points away from the balls.
    for (const FieldTriangle& t : plain.triangles)
        for (const FieldVertex& v : t.v)
            if (v.x > b[0] + 0.6f) {
                EXPECT_GT(v.gx, 0.0f);
            }
}

TEST(Metaballs, EstimatesKeepTheirStatedPrecision) {
    int differing = 0;
    for (float x = 0.01f; x < 1000; x *= 1.37f) {
        const double r = 1 / double(x), rs = 1 / std::sqrt(double(x));
        EXPECT_LE(std::fabs(ReciprocalEstimate(x) - r) / r, std::ldexp(1.0, -13)) << x;
        EXPECT_LE(std::fabs(ReciprocalSqrtEstimate(x) - rs) / rs, std::ldexp(1.0, -14)) << x;
        differing += ReciprocalEstimate(x) != float(r);
    }
    EXPECT_GT(differing, 10) << "an estimate, not the exact reciprocal";
}

}  // namespace

// The surface is made in two halves of the layers (two threads); whatever the maximum, the
// triangles are the first ones of the whole surface, in z order, with no gap or repeat at the
// seam — here two balls, one in each half, and maximums cutting in either half or at the seam.
TEST(Metaballs, AnyMaximumGivesTheFirstTrianglesOfTheWholeSurface) {
    SetSurfaceLevel(0.8f);
    MetaballField field = SceneGrid();
    const float low[3] = {0.5f, 0.5f, -6.5f}, high[3] = {-1.5f, 2.5f, 6.5f};
    AddBall(field, low);
    AddBall(field, high);
    const std::vector<FieldTriangle> whole = Polygonise(field, false).triangles;
    ASSERT_GT(whole.size(), 20u);
    // Each ball's surface (radius about 1.25) lies in one half: the lower ball's triangles come
    // first, up to the seam.
    int lowerHalf = 0;
    while (whole[size_t(lowerHalf)].v[0].z < 0) ++lowerHalf;
    ASSERT_GT(lowerHalf, 10);
    for (size_t i = size_t(lowerHalf); i < whole.size(); ++i) ASSERT_GT(whole[i].v[0].z, 0) << i;
    for (int maximum : {1, lowerHalf - 1, lowerHalf, lowerHalf + 1, int(whole.size()) - 1, int(whole.size()),
                        int(whole.size()) + 5}) {
        std::vector<FieldTriangle> part(size_t(maximum) + 1);
        part[size_t(maximum)].v[0].x = 12345;
        const int n = PolygoniseField(field, part.data(), maximum);
        ASSERT_EQ(n, std::min(maximum, int(whole.size()))) << maximum;
        EXPECT_EQ(part[size_t(maximum)].v[0].x, 12345.0f) << "written past the maximum " << maximum;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                const FieldVertex &a = part[size_t(i)].v[c], &b = whole[size_t(i)].v[c];
                ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.gx == b.gx && a.gy == b.gy)
                    << "maximum " << maximum << " triangle " << i;
            }
    }
}

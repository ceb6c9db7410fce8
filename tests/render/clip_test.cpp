// Clipping against the view planes, and the parts' projection.
#include "render/clip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A vertex as a part might carry it: position and two texture coordinates.
struct V5 {
    float x = 0, y = 0, z = 0, u = 0, v = 0;
};

// The planes of a 320 x 200 view: |x/z| <= 159/320, |y/z| <= 99.5/320.
struct Planes {
    double s1 = std::sin(std::atan(320.0 / 159.0)), c1 = std::cos(std::atan(320.0 / 159.0));
    double s2 = std::sin(std::atan(320.0 / 99.5)), c2 = std::cos(std::atan(320.0 / 99.5));
    template <class V>
    int clip(ClipList<V>& list) const { return ClipToView(s1, c1, s2, c2, list); }
};

ClipList<V5> Polygon(std::initializer_list<V5> vertices) {
    ClipList<V5> list;
    for (const V5& v : vertices) list.vertex[list.count++] = v;
    return list;
}

bool Inside(const V5& v) {
    const double slack = 1e-5;
    return v.x / v.z <= 159.0 / 320 + slack && v.x / v.z >= -159.0 / 320 - slack &&
           v.y / v.z <= 99.5 / 320 + slack && v.y / v.z >= -99.5 / 320 - slack;
}

TEST(ClipToView, KeepsAPolygonInsideUnchanged) {
    ClipList<V5> list = Polygon({{-1, -1, 10, 0, 0}, {1, -1, 10, 1, 0}, {1, 1, 10, 1, 1}, {-1, 1, 10, 0, 1}});
    const ClipList<V5> before = list;
    ASSERT_EQ(Planes().clip(list), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.vertex[i].x, before.vertex[i].x);
        EXPECT_EQ(list.vertex[i].u, before.vertex[i].u);
    }
}

TEST(ClipToView, ATriangleCrossingOnePlaneBecomesAQuadrilateral) {
    // The middle vertex lies right of the right plane (x/z = 2); u carries x, v carries z.
    ClipList<V5> list = Polygon({{0, 0, 10, 0, 10}, {20, 0, 10, 20, 10}, {0, 3, 10, 0, 10}});
    ASSERT_EQ(Planes().clip(list), 4);
    EXPECT_EQ(list.count, 4);
    // Order: the first vertex, the cut of edge 0-1, the cut of edge 1-2, the last vertex.
    EXPECT_EQ(list.vertex[0].x, 0.0f);
    EXPECT_NEAR(list.vertex[1].x / list.vertex[1].z, 159.0 / 320, 1e-6);
    EXPECT_NEAR(list.vertex[1].y, 0.0f, 1e-6);
    EXPECT_NEAR(list.vertex[2].x / list.vertex[2].z, 159.0 / 320, 1e-6);
    EXPECT_GT(list.vertex[2].y, 0.0f);
    EXPECT_EQ(list.vertex[3].y, 3.0f);
    for (int i = 0; i < list.count; ++i) {
        EXPECT_TRUE(Inside(list.vertex[i])) << i;
        EXPECT_NEAR(list.vertex[i].u, list.vertex[i].x, 1e-5) << "attributes are interpolated with the position";
        EXPECT_NEAR(list.vertex[i].v, list.vertex[i].z, 1e-5);
    }
}

TEST(ClipToView, DropsWhatLiesOutsideOrBehind) {
    struct Case { const char* name; ClipList<V5> polygon; };
    const Case cases[] = {
        {"right of the view", Polygon({{30, 0, 10}, {40, 0, 10}, {35, 2, 10}})},
        {"above the view", Polygon({{0, 9, 10}, {1, 9, 10}, {0, 10, 10}})},
        {"behind the eye", Polygon({{-1, -1, -5}, {1, -1, -5}, {0, 1, -5}})},
        {"two vertices", Polygon({{0, 0, 10}, {1, 0, 10}})},
    };
    for (const Case& c : cases) {
        ClipList<V5> list = c.polygon;
        EXPECT_EQ(Planes().clip(list), 0) << c.name;
        EXPECT_EQ(list.count, 0) << c.name;
    }
}

TEST(ClipToView, APointOnAPlaneIsInside) {
    // The eye itself has dot product 0 with every plane.
    ClipList<V5> list = Polygon({{0, 0, 0}, {1, 0, 10}, {0, 1, 10}});
    EXPECT_EQ(Planes().clip(list), 3);
}

TEST(ClipToView, CrossingEveryPlaneAddsAVertexPerPlane) {
    // A diamond reaching past all four sides of the view (|x| <= 4.97, |y| <= 3.11 at z = 10):
    // each plane cuts off one corner and adds one vertex.
    ClipList<V5> list = Polygon({{0, -6, 10}, {6, 0, 10}, {0, 6, 10}, {-6, 0, 10}});
    int n = Planes().clip(list);
    EXPECT_EQ(n, 8);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(Inside(list.vertex[i])) << i;
}

TEST(ClipToView, RefusesListsThatWouldOverflow) {
    auto ring = [](int n, double radius) {
        ClipList<V5> list;
        list.count = n;
        for (int i = 0; i < n; ++i) {
            double a = 2 * 3.14159265358979 * i / n;
            list.vertex[i] = {float(radius * std::cos(a)), float(radius * std::sin(a)), 10, 0, 0};
        }
        return list;
    };
    ClipList<V5> inside = ring(32, 1.0);
    EXPECT_EQ(Planes().clip(inside), 32);
    // 32 vertices with one beyond the right plane would need 33.
    ClipList<V5> full = ring(32, 1.0);
    full.vertex[0].x = 40;
    EXPECT_EQ(Planes().clip(full), 0);
    ClipList<V5> tooMany = ring(20, 1.0);
    tooMany.count = 33;
    EXPECT_EQ(Planes().clip(tooMany), 0);
}

TEST(ClipToView, UsesTheSinesAndCosinesInSinglePrecision) {
    // x/z lies between the exact right plane (x/z = 159/320) and the plane of the rounded normal
    // (about 4e-8 further out): outside the one, inside the other.
    Planes p;
    const float x = 0x1.f0e002p+8f, z = 0x1.f40002p+9f;  // 496.875031, 1000.00006
    ASSERT_LT(-p.s1 * x + p.c1 * z, 0.0) << "outside the exact plane";
    ASSERT_GE(-double(float(p.s1)) * x + double(float(p.c1)) * z, 0.0) << "inside the rounded one";
    ClipList<V5> list = Polygon({{0, 0, z}, {x, 0, z}, {0, 1, z}});
    ASSERT_EQ(p.clip(list), 3);
    EXPECT_EQ(list.vertex[1].x, x) << "kept, not cut";
}

// The same for the top and bottom planes, whose rounding GCC 12's vectoriser once dropped (it
// used the double sine for both and the double cosine for the top plane): points between the
// exact and the rounded planes, on the side of the rounded one that decides.
TEST(ClipToView, UsesTheRowSinesAndCosinesInSinglePrecision) {
    Planes p;
    const double s = float(p.s2), c = float(p.c2);
    struct Case { float y, z; bool inside; };
    const Case cases[] = {
        {-0x1.36fp+8f, 0x1.f4p+9f, false},     // -310.9375 at 1000: above the rounded top plane
        {0x1.9e2b32p+6f, 0x1.4dp+8f, true},    // 103.5 at 333: just inside the rounded bottom one
    };
    for (const Case& k : cases) {
        ASSERT_EQ(s * k.y + c * k.z >= 0 && -s * k.y + c * k.z >= 0, k.inside) << k.y;
        ASSERT_NE(p.s2 * k.y + p.c2 * k.z >= 0 && -p.s2 * k.y + double(float(p.c2)) * k.z >= 0, k.inside)
            << k.y << ": the unrounded sine decides otherwise";
        ClipList<V5> list = Polygon({{0, 0, k.z}, {0, k.y, k.z}, {1, 0, k.z}});
        ASSERT_GE(p.clip(list), 3);
        EXPECT_EQ(list.count == 3 && list.vertex[1].y == k.y, k.inside) << k.y << ": " << list.count << " vertices";
    }
}

TEST(ProjectForPart, GivesSixteenSixteenPositionsAndDepth) {
    struct Case { float x, y, z; int cx; uint32_t px, py, depth; };
    const Case cases[] = {
        {1, 0.5f, 2, 159, 319u << 16, 180u << 16, 32768000},
        {0, 0, 1, 160, 160u << 16, 100u << 16, 65536000},
        {-0.25f, -0.125f, 4, 159, (159u << 16) - (20u << 16), (100u << 16) - (10u << 16), 16384000},
    };
    for (const Case& c : cases) {
        PartProjection p = ProjectForPart(c.x, c.y, c.z, c.cx);
        EXPECT_EQ(p.x, c.px);
        EXPECT_EQ(p.y, c.py);
        EXPECT_EQ(p.depth, c.depth);
    }
}

}  // namespace

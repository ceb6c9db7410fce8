// Modelling helpers: closed shapes face outwards, quads are flat, outlines split into triangles
// that cover them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tools/forge/scenes/shapes.h"

using namespace forge3d;

// Each face's normal must point away from a reference point inside the shape. That point is the
// shape's centre, or the axis point at the face's height. For the 2-high cylinder the height is
// clamped to 0.1–1.9. A bottom-cap face at y = 0 is then compared with (0, 0.1, 0), so middle −
// inside = (0, −0.1, 0), and only a downward normal gives a positive dot product.
TEST(Shapes, ClosedShapesFaceOutwardsWithFlatPolygons) {
    struct Case {
        const char* name;
        std::function<void(Model&)> build;
        // The point inside the shape nearest the face (the centre, or the axis point beside it).
        std::function<Vec(Vec)> inside;
    };
    // The box is turned about two axes before placing. Its second member, {1, 2, 3}, is also the
    // centre the box case compares against, so orientation is checked after a non-trivial
    // transform.
    const Place turned{RotX(30) * RotY(50), {1, 2, 3}, {1, 1, 1}};
    // Builds a reference function that ignores the face and always returns c.
    auto centre = [](Vec c) { return [c](Vec) { return c; }; };
    const Case cases[] = {
        {"box", [&](Model& m) { AddBox(m, 0, {1, 2, 3}, turned); }, centre({1, 2, 3})},
        {"cylinder", [](Model& m) { AddCylinder(m, 0, 0.5, 2, 12); }, [](Vec p) { return Vec{0, std::fmin(1.9, std::fmax(0.1, p.y)), 0}; }},
        {"sphere", [](Model& m) { AddSphere(m, 0, 16, 10, Place{Rot{}, {0, 1, 0}, {2, 1, 1.5}}); }, centre({0, 1, 0})},
        {"lathe with poles",
         [](Model& m) { AddLathe(m, 0, {{0, -1}, {0.5, -0.8}, {0.7, 0}, {0.3, 0.9}, {0, 1}}, 10); },
         [](Vec p) { return Vec{0, p.y * 0.5, 0}; }},
        {"many-sided cylinder (fan caps)", [](Model& m) { AddCylinder(m, 0, 1, 1, 40); },
         [](Vec p) { return Vec{0, std::fmin(0.9, std::fmax(0.1, p.y)), 0}; }},
        {"torus",
         [](Model& m) { AddTorus(m, 0, 2, 0.5, 16, 8); },
         [](Vec p) { return Normalised(Vec{p.x, 0, p.z}) * 2; }},
        {"tube",
         [](Model& m) { AddTube(m, 0, {{{0, 0, 0}, 0.3}, {{0, 1, 0.2}, 0.25}, {{0, 2, 0}, 0.2}}, 8); },
         [](Vec p) { return Vec{0, std::fmin(2.0, std::fmax(0.0, p.y)), 0.1}; }},
        {"convex extrusion",
         [](Model& m) { AddExtrusion(m, 0, {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, -0.5, 0.5); },
         centre({1, 0.5, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        m.AddSurface(SurfaceDef("S"));
        c.build(m);
        ASSERT_FALSE(m.faces.empty());
        for (const Face& f : m.faces) {
            const Vec middle = FaceCentre(m, f);
            // Each face must point outward, be flat to within 1e-9, and have no more than 24
            // corners.
            EXPECT_GT(Dot(FaceNormal(m, f), middle - c.inside(middle)), 0);
            EXPECT_LT(Unflatness(m, f), 1e-9);
            EXPECT_LE(f.points.size(), 24u);
        }
    }
}

// The L covers 3 × 1 + 1 × 2 = 5. The test sums the front-cap triangles with Length(n) / 2, which
// assumes FaceNormal's length is twice the face area. A total of exactly 5 shows the caps cover
// the L with no gap or overlap.
TEST(Shapes, ConcaveExtrusionFacesOutwardAndKeepsItsArea) {
    // An L: the notch makes the outline concave, so the caps are split into triangles.
    const std::vector<std::pair<double, double>> outline = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    Model m;
    AddExtrusion(m, m.AddSurface(SurfaceDef("S")), outline, 0, 1);
    double frontArea = 0;
    for (const Face& f : m.faces) {
        const Vec n = FaceNormal(m, f);
        const Vec middle = FaceCentre(m, f);
        // The extrusion runs from z = 0 to 1. Faces with a z component in their normal are the
        // triangulated caps; the rest are walls parallel to z.
        if (std::fabs(n.z) > 1e-9) {
            EXPECT_EQ(f.points.size(), 3u);
            EXPECT_EQ(n.z > 0, middle.z > 0.5);  // front cap towards -z, back cap towards +z
            if (n.z < 0) frontArea += Length(n) / 2;
        } else {
            // Side walls point away from the outline: test against a point just inside the wall.
            const Vec probe = middle - Normalised(n) * 0.01;
            // The L is the union of the 3 × 1 bar and the 1 × 3 bar. A probe 0.01 behind each wall
            // must fall inside it, which shows that the wall's normal points outward.
            const bool inside = (probe.x > 0 && probe.x < 3 && probe.y > 0 && probe.y < 1) ||
                                (probe.x > 0 && probe.x < 1 && probe.y > 0 && probe.y < 3);
            EXPECT_TRUE(inside) << middle.x << " " << middle.y;
        }
    }
    EXPECT_NEAR(frontArea, 5.0, 1e-9);
}

// A ten-point star with radii alternating between 1 and 0.4. Each winding must yield 10 − 2 = 8
// triangles. Their areas are taken as absolute values, so the total matches the star's area only
// if the triangles cover it without overlap, whatever their orientation.
TEST(Shapes, TriangulationCoversTheOutlineEitherWinding) {
    std::vector<std::pair<double, double>> star;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 0.4 : 1.0, a = 2 * kPi * i / 10;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (bool reversed : {false, true}) {
        auto outline = star;
        if (reversed) std::reverse(outline.begin(), outline.end());
        const auto triangles = TriangulateOutline(outline);
        ASSERT_EQ(triangles.size(), outline.size() - 2);
        double area = 0;
        for (const auto& t : triangles) {
            const auto& a = outline[size_t(t[0])];
            const auto& b = outline[size_t(t[1])];
            const auto& c = outline[size_t(t[2])];
            // Half the absolute cross product of edges ab and ac gives the triangle's area.
            area += std::fabs((b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first)) / 2;
        }
        // Ten triangles of the centre and two neighbouring points.
        EXPECT_NEAR(area, 10 * 0.5 * 1.0 * 0.4 * std::sin(2 * kPi / 10), 1e-9);
    }
}

TEST(Shapes, PointPolygonsAndGridsAndAppending) {
    Model a;
    // Each point becomes a one-corner face, so two points give two faces.
    AddPointPolygons(a, a.AddSurface(SurfaceDef("Stars")), {{1, 2, 3}, {4, 5, 6}});
    ASSERT_EQ(a.faces.size(), 2u);
    EXPECT_EQ(a.faces[1].points.size(), 1u);
    Model grid;
    AddGrid(grid, grid.AddSurface(SurfaceDef("Floor")), 4, 2, 4, 2);
    // The counts fit a grid of 4 × 2 cells: (4 + 1) × (2 + 1) = 15 points and 8 faces, all facing
    // +y.
    EXPECT_EQ(grid.points.size(), 15u);
    EXPECT_EQ(grid.faces.size(), 8u);
    for (const Face& f : grid.faces) EXPECT_GT(FaceNormal(grid, f).y, 0);
    // Appending shifts a's indices past the grid. Its surface 0 becomes 1, and its point 1 becomes
    // 15 + 1 = 16.
    grid.Append(a);
    EXPECT_EQ(grid.surfaces.size(), 2u);
    EXPECT_EQ(grid.faces.back().surface, 1);
    EXPECT_EQ(grid.faces.back().points[0], 16);  // the second star, after the grid's 15 points
}

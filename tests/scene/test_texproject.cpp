// Planar, cylindrical and spherical texture projection against known coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixtures.h"
#include "scene/mesh.h"
#include "scene/texproject.h"

namespace {

struct ProjectionCase {
    std::string type;
    uint8_t axis;
    Vec3 size, centre;
    float w, h;
    Vec3 point;
    float u, v;
};

class TextureProjection : public SceneTest {};

TEST_F(TextureProjection, KnownCoordinates) {
    const Vec3 size = {2, 4, 8}, centre = {0.5f, -1, 2}, point = {1.3f, 0.7f, -2.2f};
    const ProjectionCase cases[] = {
        {"Planar Image Map", 2, {1, 1, 1}, {0, 0, 0}, 1, 1, {0.25f, -0.25f, 7}, 0.75f, 0.25f},
        {"Planar Image Map", 0, size, centre, 2, 3, point, -0.025f, 0.925f},
        {"Planar Image Map", 1, size, centre, 2, 3, point, 0.9f, -0.025f},   // X + 0.5, Z + 0.5
        {"Planar Image Map", 2, size, centre, 2, 3, point, 0.9f, 0.925f},    // X + 0.5, Y + 0.5
        {"Cylindrical Image Map", 2, size, centre, 2, 3, point, 0.4902f, -0.025f},
        {"Spherical Image Map", 1, size, centre, 2, 3, point, -0.9403f, 1.7838f},
        // The other axes, worked out by hand from the same offsets.
        {"Cylindrical Image Map", 1, size, centre, 2, 3, point, 0.45710f, 0.925f},
        {"Cylindrical Image Map", 0, size, centre, 2, 3, point, 0.53327f, 0.9f},
        {"Spherical Image Map", 2, size, centre, 2, 3, point, -0.35992f, 0.63738f},
        {"Spherical Image Map", 0, size, centre, 2, 3, point, -1.37802f, 1.36893f},
        // Any other type, LightWave's cubic map for one, gives 0, 0.
        {"Cubic Image Map", 2, size, centre, 2, 3, point, 0, 0},
        {"planar image map", 2, size, centre, 2, 3, point, 0, 0},  // names compare case-sensitively
        {"", 2, size, centre, 2, 3, point, 0, 0},
    };
    for (const ProjectionCase& c : cases) {
        Surface& surface = surfaceTable[5];
        surface.textureType = c.type;
        surface.axis = c.axis;
        surface.textureSize = c.size;
        surface.textureCentre = c.centre;
        surface.textureParam0 = c.w;
        surface.textureParam1 = c.h;
        float u = 99, v = 99;
        projectTexture(u, v, 5, c.point);
        EXPECT_NEAR(u, c.u, 1e-4) << c.type << " axis " << int(c.axis);
        EXPECT_NEAR(v, c.v, 1e-4) << c.type << " axis " << int(c.axis);
    }
}

TEST_F(TextureProjection, CylinderSeamIsNotMended) {
    // Two points just either side of the seam (-x axis) get coordinates a whole wrap apart.
    Surface& surface = surfaceTable[0];
    surface.textureType = "Cylindrical Image Map";
    surface.axis = 2;
    surface.textureSize = {1, 1, 1};
    surface.textureParam0 = 1;
    float u1, v1, u2, v2;
    projectTexture(u1, v1, 0, {-1, 0.001f, 0});
    projectTexture(u2, v2, 0, {-1, -0.001f, 0});
    EXPECT_NEAR(u2 - u1, 3.14159265 / 3.14, 1e-3);  // atan2 jumps by 2·pi, times 0.5/3.14
}

TEST_F(TextureProjection, DegenerateInputGivesZeroNotInfinity) {
    // Zero size on the planar axis and a point at the sphere's centre: undefined, kept finite.
    Surface& surface = surfaceTable[0];
    surface.textureType = "Planar Image Map";
    surface.axis = 2;
    surface.textureSize = {0, 1, 1};
    float u, v;
    projectTexture(u, v, 0, {1, 0.25f, 0});
    EXPECT_EQ(u, 0);
    EXPECT_FLOAT_EQ(v, 0.75f);
    surface.textureType = "Spherical Image Map";
    surface.textureParam0 = surface.textureParam1 = 1;
    projectTexture(u, v, 0, {0, 0, 0});
    EXPECT_TRUE(std::isfinite(u));
    EXPECT_EQ(v, 0);
}

}  // namespace

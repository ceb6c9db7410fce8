// ide1, the credits scene: drawn over the rippling floor picture with the credits added on top,
// so it is a compact centrepiece on no background of its own. A globe (spherical map) spins on
// a tilted axis inside an equatorial band (cylindrical map), a moon circles it carrying a point
// light, and the whole stands on a pedestal that turns slowly on a turntable.
#include <cmath>

#include "tools/forge/scenes/recipes.h"
#include "tools/forge/scenes/scene_helpers.h"
#include "tools/forge/scenes/shapes.h"

namespace forge3d {

namespace {

ObjectDef Part(const std::string& path, Motion motion, int parent = 0) {
    ObjectDef o;
    o.path = path;
    o.motion = std::move(motion);
    o.parent = parent;
    return o;
}

// Turning about one rotation channel (3 heading, 4 pitch, 5 bank) from `from` degrees at a
// steady rate.
Motion Turn(Vec position, Vec hpb, int channel, double degrees, int frames) {
    Motion m;
    m.Add(0, position, hpb);
    Key& end = m.Add(frames, position, hpb);
    end.values[static_cast<size_t>(channel)] += degrees;
    end.linear = true;
    return m;
}

}  // namespace

void CreditsScene(SceneSet& set, const SceneLengths& lengths) {
    const int frames = lengths.ide;
    SceneDef s;
    s.name = "ide1.lws";
    s.lastFrame = frames;

    Model globe;
    SurfaceDef world = Spherical("World", "planet.jpg", kAxisY, {0, 0, 0}, 1, 1);
    world.reflectionImage = "mcubes.jpg";
    AddSphere(globe, globe.AddSurface(world), 24, 14, Place{Rot{}, {}, {1, 1, 1}});

    Model band;
    SurfaceDef rings = Cylindrical("Band", "t005.jpg", kAxisY, {1, 0.24, 1}, {0, 0, 0}, 3);
    rings.doubleSided = true;
    AddBand(band, band.AddSurface(rings), 1.55, 0.24, 32, At({0, -0.12, 0}));

    Model moon;
    AddSphere(moon, moon.AddSurface(Spherical("Moon", "t003.jpg", kAxisY, {0, 0, 0}, 2, 1)), 12, 8,
              Place{Rot{}, {}, {0.22, 0.22, 0.22}});

    Model pedestal;
    const int stone = pedestal.AddSurface(Cylindrical("Pedestal", "stone.jpg", kAxisY, {1, 1.4, 1}, {0, -1.9, 0}, 2));
    AddLathe(pedestal, stone,
             {{0, -2.65}, {0.9, -2.65}, {0.9, -2.5}, {0.6, -2.4}, {0.35, -2.2}, {0.28, -1.8}, {0.4, -1.45}, {0.55, -1.3},
              {0.2, -1.15}, {0, -1.15}},
             16);

    const int turntable = s.Add(Part("", Turn({0, 0, 0}, {}, 3, -150, frames)));
    s.Add(Part(set.Object("pedestal", pedestal), Still({}), turntable));
    const int tilt = s.Add(Part("", Still({0, 0, 0}, {0, 0, 23.5}), turntable));
    s.Add(Part(set.Object("globe", globe), Turn({}, {}, 3, 540, frames), tilt));
    s.Add(Part(set.Object("band", band), Turn({}, {}, 3, -200, frames), tilt));
    const int orbit = s.Add(Part("", Turn({0, 0, 0}, {0, 0, -12}, 3, 720, frames), turntable));
    const int moonNumber = s.Add(Part(set.Object("moon", moon), Turn({2.2, 0.2, 0}, {}, 3, 400, frames), orbit));

    s.lights.push_back(DistantLight("Key", {255, 235, 210}, 1.35, 35, 25));
    s.lights.push_back(DistantLight("Fill", {120, 150, 255}, 1.0, 210, 10));
    LightDef glow = PointLight("MoonGlow", {255, 200, 140}, 2.5, {0, 0, 0}, true);
    glow.parent = moonNumber;
    s.lights.push_back(glow);

    // A slow push in and rise over the whole scene.
    s.camera = Track([&](double f) { const double t = f / frames; return Vec{0.4 - 0.8 * t, 0.3 + 0.9 * t, -8.8 + 1.6 * t}; },
                     [](double) { return Vec{0, -0.45, 0}; }, frames, 30);
    set.Scene(s);
}

}  // namespace forge3d

// The walk scenes: one skinned figure walking in four places.
//   walk0  dunes at dawn: across a sand floor before standing stones, the camera tracking beside
//   walk1  night deck: along a curving metal deck under a spot light that follows the figure,
//          past lamp posts with coloured point lights, towards a camera walking backwards
//   walk2  colonnade: an endless hall of columns; everything repeats after its last frame, and
//          since the figure, the camera and its light move on by exactly four column spacings
//          in that time, the repeat cannot be seen (the opening walk runs on past the end)
//   walk3  water at dusk: away from the camera over reflecting water, through standing rings,
//          until the figure dissolves; the camera rises
#include <cmath>

#include "tools/forge/scenes/figure.h"
#include "tools/forge/scenes/recipes.h"
#include "tools/forge/scenes/scene_helpers.h"
#include "tools/forge/scenes/shapes.h"

namespace forge3d {

namespace {

constexpr int kBoneStep = 2;      // frames between walk keys
constexpr int kCameraStep = 10;   // frames between camera keys

double Smoothstep(double a, double b, double x) {
    const double t = std::fmin(1.0, std::fmax(0.0, (x - a) / (b - a)));
    return t * t * (3 - 2 * t);
}

// A ground of triangles with heights from h(x, z), centred on the origin.
template <class Height>
Model Terrain(const SurfaceDef& surface, double sizeX, double sizeZ, int cellsX, int cellsZ, Height h) {
    Model m;
    const int s = m.AddSurface(surface);
    std::vector<int> ids;
    for (int j = 0; j <= cellsZ; ++j)
        for (int i = 0; i <= cellsX; ++i) {
            const double x = sizeX * (static_cast<double>(i) / cellsX - 0.5), z = sizeZ * (static_cast<double>(j) / cellsZ - 0.5);
            ids.push_back(m.AddPoint({x, h(x, z), z}));
        }
    auto at = [&](int i, int j) { return ids[static_cast<size_t>(j * (cellsX + 1) + i)]; };
    for (int j = 0; j < cellsZ; ++j)
        for (int i = 0; i < cellsX; ++i) {
            m.AddFaceFacing({at(i, j), at(i + 1, j), at(i + 1, j + 1)}, s, {0, 1, 0});
            m.AddFaceFacing({at(i, j), at(i + 1, j + 1), at(i, j + 1)}, s, {0, 1, 0});
        }
    return m;
}

Model Floor(const SurfaceDef& surface, double sizeX, double sizeZ, double cell, Vec centre = {}) {
    Model m;
    AddGrid(m, m.AddSurface(surface), sizeX, sizeZ, static_cast<int>(sizeX / cell + 0.5), static_cast<int>(sizeZ / cell + 0.5),
            At(centre));
    return m;
}

ObjectDef Prop(const std::string& path, Vec position = {}, Vec hpb = {}) {
    ObjectDef o;
    o.path = path;
    o.motion = Still(position, hpb);
    return o;
}

// Where the figure's chest is, for cameras to look at.
Vec Chest(const Motion& walk, double frame) {
    const auto& k = walk.keys;
    size_t i = 1;
    while (i + 1 < k.size() && k[i].frame < frame) ++i;
    const double t = std::fmin(1.0, std::fmax(0.0, (frame - k[i - 1].frame) / (k[i].frame - k[i - 1].frame)));
    auto at = [&](size_t n) { return Vec{k[n].values[0], k[n].values[1], k[n].values[2]}; };
    return Lerp(at(i - 1), at(i), t) + Vec{0, 1.15, 0};
}

// walk0: dunes at dawn.
void Walk0(SceneSet& set, const std::string& walker, const Figure& figure, const WalkStyle& style, int frames) {
    SceneDef s;
    s.name = "walk0.lws";
    s.lastFrame = frames;
    // Flat where the figure walks, rising into dunes behind it.
    auto dune = [](double x, double z) {
        const double rise = Smoothstep(2.5, 9, z);
        return rise * (1.3 + 0.9 * std::sin(x * 0.31 + z * 0.23) + 0.5 * std::sin(x * 0.83 - z * 0.41));
    };
    Model sand = Terrain(Planar("Sand", "desert.jpg", kAxisY, {6, 1, 6}), 64, 44, 32, 22, dune);
    s.Add(Prop(set.Object("dunes", sand), {0, 0, 8}));

    Model stones;
    const int stone = stones.AddSurface(Planar("StandingStone", "t006.jpg", kAxisZ, {1.2, 1.2, 1}));
    const double xs[] = {-9, -4.5, 0.5, 5, 9.5}, heights[] = {2.6, 3.4, 2.2, 3.8, 2.9};
    for (int i = 0; i < 5; ++i)
        AddBox(stones, stone, {0.9, heights[i], 0.5}, At({xs[i], heights[i] / 2 - 0.2, 5.5 + (i % 2) * 2.5}, RotY(12.0 * (i - 2))));
    s.Add(Prop(set.Object("stones", stones)));

    Motion path = AlongPath([](double d) { return Vec{d - 5.6, 0, 0.4}; }, style.Speed(), frames, kBoneStep * 5);
    const Motion walkPath = path;
    s.Add(FigureObject(figure, walker, std::move(path), WalkingBones(figure, style, frames, kBoneStep, 0.0, kEndStop)));

    s.lights.push_back(DistantLight("Sun", {255, 196, 130}, 1.25, 205, 18));
    s.lights.push_back(DistantLight("Sky", {150, 170, 255}, 1.0, 20, 35));
    s.lights.push_back(PointLight("Glow", {255, 120, 60}, 3.0, {2, 1.5, -2.5}));

    // From a three-quarter view from behind to one from the front, drifting closer.
    s.camera = Track(
        [&](double f) {
            const double t = f / frames;
            const Vec chest = Chest(walkPath, f);
            return Vec{chest.x - 2.6 + 4.4 * t, 1.5 - 0.3 * t, -6.4 + 1.4 * t};
        },
        [&](double f) { return Chest(walkPath, f) + Vec{0, -0.15, 0}; }, frames, kCameraStep);
    set.Scene(s);
}

// walk1: night deck.
void Walk1(SceneSet& set, const std::string& walker, const Figure& figure, const WalkStyle& style, int frames) {
    SceneDef s;
    s.name = "walk1.lws";
    s.lastFrame = frames;
    constexpr double kRadius = 14;  // of the path's curve
    auto route = [](double d) {
        const double a = d / kRadius;
        return Vec{kRadius * (1 - std::cos(a)) - 2.0, 0, kRadius * std::sin(a) - 5.0};
    };

    s.Add(Prop(set.Object("deck", Floor(Planar("Deck", "t006.jpg", kAxisY, {4, 1, 4}), 28, 28, 1.0)), {2, 0, 2}));

    // Lamp posts along the route, each with a point light in its head.
    Model post;
    const int metal = post.AddSurface(Plain("PostMetal"));
    const int glow = post.AddSurface(Spherical("LampGlow", "t001.jpg", kAxisY, {0, 2.6, 0}));
    AddLathe(post, metal, {{0.16, 0}, {0.16, 0.08}, {0.06, 0.14}, {0.045, 2.4}, {0.09, 2.45}}, 8);
    AddSphere(post, glow, 10, 6, Place{Rot{}, {0, 2.62, 0}, {0.17, 0.17, 0.17}});
    const std::string postPath = set.Object("lamppost", post);
    const double stops[] = {2.5, 6.0, 9.5};
    const std::array<int, 3> colours[] = {{255, 60, 200}, {60, 200, 255}, {255, 150, 40}};
    for (int i = 0; i < 3; ++i) {
        const Vec at = route(stops[i]) + Vec{i % 2 ? -1.6 : 1.6, 0, 0};
        s.Add(Prop(postPath, at));
        s.lights.push_back(PointLight("Lamp" + std::to_string(i + 1), colours[i], 4.5, at + Vec{0, 2.62, 0}, true));
    }

    Motion path = AlongPath(route, style.Speed(), frames, kBoneStep * 5);
    const Motion walkPath = path;
    const int walkerNumber =
        s.Add(FigureObject(figure, walker, std::move(path), WalkingBones(figure, style, frames, kBoneStep, 0.25, kEndStop)));

    LightDef spot = SpotLight("Follow", {230, 235, 255}, 1.6, {0, 4.2, -1.4}, {0, 70, 0}, true);
    spot.parent = walkerNumber;
    s.lights.push_back(spot);
    s.lights.push_back(DistantLight("Moon", {120, 130, 220}, 1.4, 160, 35));

    // The camera keeps ahead of the figure, low, and swings across its path.
    s.camera = Track(
        [&](double f) {
            const double d = style.Speed() * f;
            const Vec ahead = route(d + 4.8);
            return ahead + Vec{1.4 * std::sin(f / frames * 3.0), 1.0, 0};
        },
        [&](double f) { return Chest(walkPath, f) + Vec{0, 0.1, 0}; }, frames, kCameraStep);
    set.Scene(s);
}

// walk2: the colonnade that repeats.
void Walk2(SceneSet& set, const std::string& walker, const Figure& figure, const WalkStyle& style, int frames) {
    SceneDef s;
    s.name = "walk2.lws";
    s.lastFrame = frames;
    // Whole walk cycles in the scene, so the pose at the last frame is the pose at the first.
    const int cycles = frames / style.cycleFrames;
    const double loop = style.Speed() * style.cycleFrames * cycles;  // ground covered until the repeat
    const double spacing = loop / 4;                                  // columns and floor tiles

    s.Add(Prop(set.Object("hallfloor", Floor(Planar("Marble", "tiles.jpg", kAxisY, {spacing, 1, spacing}, {0, 0, 0.5 * spacing}),
                                             12, std::round(60 / spacing) * spacing, spacing / 2)),
               {0, 0, 10}));

    Model column;
    const int stone = column.AddSurface(Cylindrical("ColumnStone", "stone.jpg", kAxisY, {1, 3.4, 1}, {0, 1.7, 0}, 2));
    const int plinth = column.AddSurface(Planar("Plinth", "stone.jpg", kAxisX, {1, 1, 1}));
    AddBox(column, plinth, {0.7, 0.2, 0.7}, At({0, 0.1, 0}));
    AddLathe(column, stone, {{0.27, 0.2}, {0.24, 0.3}, {0.22, 1.2}, {0.2, 2.9}, {0.25, 3.05}, {0.3, 3.2}}, 12);
    AddBox(column, plinth, {0.72, 0.22, 0.72}, At({0, 3.31, 0}));
    const std::string columnPath = set.Object("column", column);
    Model beam;
    AddBox(beam, beam.AddSurface(Planar("Lintel", "stone.jpg", kAxisX, {1.5, 1.5, 1.5})), {0.6, 0.4, 60}, At({0, 3.62, 0}));
    const std::string beamPath = set.Object("lintel", beam);
    for (double x : {-2.6, 2.6}) {
        for (int i = -4; i * spacing < 36; ++i) s.Add(Prop(columnPath, {x, 0, i * spacing}));
        s.Add(Prop(beamPath, {x, 0, 14}));
    }

    // Everything that moves repeats at the last frame, one loop further on.
    const Vec start{0.3, 0, 0};
    Motion path = Linear({{0, start}, {frames, start + Vec{0, 0, loop}}}, {}, kEndRepeat);
    const int walkerNumber =
        s.Add(FigureObject(figure, walker, std::move(path), WalkingBones(figure, style, frames, kBoneStep, 0.6, kEndRepeat)));

    s.lights.push_back(DistantLight("Daylight", {255, 240, 210}, 1.2, 140, 50));
    s.lights.push_back(DistantLight("Bounce", {140, 150, 210}, 1.0, -30, -10));
    LightDef lantern = PointLight("Lantern", {255, 200, 120}, 2.5, {0.6, 2.2, 1.0});
    lantern.parent = walkerNumber;
    s.lights.push_back(lantern);

    // The camera keeps pace with the figure and sways from one side of it to the other and
    // back, so that its last key is its first one loop further on.
    s.camera = Track(
        [&](double f) {
            const double a = 2 * kPi * f / frames;
            return start + Vec{0.2 + 1.3 * std::cos(a), 1.45 + 0.25 * std::sin(2 * a), -3.2 + loop * f / frames};
        },
        [&](double f) { return start + Vec{-0.1, 1.1, 1.5 + loop * f / frames}; }, frames, frames / 8, kEndRepeat);
    set.Scene(s);
}

// walk3: water at dusk.
void Walk3(SceneSet& set, const std::string& walker, const Figure& figure, const WalkStyle& style, int frames) {
    SceneDef s;
    s.name = "walk3.lws";
    s.lastFrame = frames;
    const double distance = style.Speed() * frames;

    SurfaceDef water = Planar("Water", "water.jpg", kAxisY, {5, 1, 5});
    water.reflectionImage = "mcubes.jpg";
    s.Add(Prop(set.Object("water", Floor(water, 40, 60, 2.0)), {0, 0, 18}));

    Model ring;
    AddTorus(ring, ring.AddSurface(Cylindrical("RingGlow", "t007.jpg", kAxisY, {1, 0.4, 1}, {}, 4)), 1.6, 0.09, 24, 6,
             At({0, 0, 0}, RotX(90)));
    const std::string ringPath = set.Object("archring", ring);
    for (int i = 0; i < 4; ++i) {
        const double z = 2.5 + i * distance / 4.2;
        ObjectDef r = Prop(ringPath, {0, 1.35, z}, {0, 0, 0});
        r.motion = Motion{};
        r.motion.Add(0, {0, 1.35, z}, {0, 0, 0});
        r.motion.Add(frames, {0, 1.35, z}, {0, 0, 90.0 * (i % 2 ? 1 : -1)});
        s.Add(std::move(r));
    }

    Motion path = AlongPath([](double d) { return Vec{0.15 * std::sin(d * 0.3), 0, d}; }, style.Speed(), frames, kBoneStep * 5);
    const Motion walkPath = path;
    ObjectDef figureObject = FigureObject(figure, walker, std::move(path), WalkingBones(figure, style, frames, kBoneStep, 0.1, kEndStop));
    figureObject.dissolve = EnvelopeOf({{0, 0}, {frames - 45, 0}, {frames - 5, 1}});
    s.Add(std::move(figureObject));

    s.lights.push_back(DistantLight("Dusk", {255, 150, 90}, 1.3, 180, 12));
    s.lights.push_back(DistantLight("Twilight", {130, 110, 255}, 1.1, 15, 30));
    s.lights.push_back(PointLight("Beacon", {255, 230, 180}, 6.0, {0, 3.0, distance + 2}, true));

    s.camera = Track(
        [&](double f) { const double t = f / frames; return Vec{-1.2 + 1.6 * t, 1.3 + 3.4 * t * t, -3.4 + distance * 0.3 * t}; },
        [&](double f) { return Chest(walkPath, f) + Vec{0, -0.2, 1.0}; }, frames, kCameraStep);
    set.Scene(s);
}

}  // namespace

void WalkScenes(SceneSet& set, const SceneLengths& lengths) {
    const Figure figure = MakeFigure("suit.jpg", "t005.jpg", "mcubes.jpg");
    const WalkStyle style;
    const std::string walker = set.Object("walker", figure.mesh);
    Walk0(set, walker, figure, style, lengths.walk[0]);
    Walk1(set, walker, figure, style, lengths.walk[1]);
    Walk2(set, walker, figure, style, lengths.walk[2]);
    Walk3(set, walker, figure, style, lengths.walk[3]);
}

}  // namespace forge3d

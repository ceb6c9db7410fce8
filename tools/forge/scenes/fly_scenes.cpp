// The fly scenes, on black with stars.
//   fluga0  dragonflies: three of them on looping paths, glassy wings flapping about their
//           roots, round a drifting firefly (a point light with a lens flare); one dissolves in
//   fluga1  rotorcraft: a chrome craft over a city grid at night, rotors spinning about their
//           hubs, a searchlight (spot light) under its nose, an escort drone (the compiled mesh)
//           circling it on a null
//   fluga2  mantas: three rays beating their wings by morphing towards one hidden target,
//           through a cloud of plankton (point polygons); the leader dissolves in and out
//   fluga3  jets: a formation (wingmen parented to the leader) through a tunnel of mirrored
//           rings lit by spot and point lights with lens flares; the part shows 70 % of it
#include <cmath>
#include <cstdint>

#include "tools/forge/scenes/recipes.h"
#include "tools/forge/scenes/scene_helpers.h"
#include "tools/forge/scenes/shapes.h"

namespace forge3d {

namespace {

// The forge's own small random source (state × 1103515245 + 12345), for star positions.
struct Random {
    // Seeding this with a fixed value gives the same sequence every run; each scene calls
    // StarShell with seed 17, so all four scenes get the same star layout.
    uint32_t state;
    double Next() {  // 0 ... 1
        state = state * 1103515245u + 12345u;
        // The top 24 bits of the state, divided by 2^24, give a value in [0, 1) that never reaches
        // 1: the largest, 0xFFFFFF, gives about 0.99999994.
        return static_cast<double>((state >> 8) & 0xFFFFFF) / 16777216.0;
    }
    // Maps Next onto [a, b); for example, Range(-14, 14) with Next 0.25 gives -7.
    double Range(double a, double b) { return a + (b - a) * Next(); }
};

// Builds a scene object from a path, a motion, a parent (0 for none; otherwise a number returned
// by SceneDef::Add) and a pivot, which defaults to the origin.
ObjectDef Item(const std::string& path, Motion motion, int parent = 0, Vec pivot = {}) {
    ObjectDef o;
    o.path = path;
    o.motion = std::move(motion);
    o.parent = parent;
    o.pivot = pivot;
    return o;
}

// Flight along path(frame): heading and pitch from the direction of travel, bank into turns.
template <class Path>
Motion Flight(Path path, int frames, int step, double bankPerDegree, int endBehaviour = kEndStop) {
    // The end behaviour is set before any key is added.
    Motion m;
    m.endBehaviour = endBehaviour;
    double heading = 0;
    // f advances by step but is clamped to frames, so the last key always lands exactly on the
    // final frame, even when frames is not a multiple of step.
    for (int f = 0;; f += step) {
        if (f > frames) f = frames;
        // The travel direction is the chord one frame wide around f; the path is also sampled up
        // to two frames before 0 and after frames, so it must be defined there.
        const Vec d = path(f + 0.5) - path(f - 0.5);
        const Vec before = path(f) - path(f - 2.0), after = path(f + 2.0) - path(f);
        // turn is the change in heading between the two-frame chords before and after f. For
        // example, with bankPerDegree 1.2, a turn of +5 degrees gives a bank of -6.
        double turn = UnwrapDegrees(HeadingOf(after), HeadingOf(before)) - HeadingOf(before);
        // The heading is unwrapped against the previous key's heading, so a path that keeps
        // circling does not jump back by 360 degrees between keys.
        heading = UnwrapDegrees(HeadingOf(d), heading);
        m.Add(f, path(f), {heading, PitchOf(d), -bankPerDegree * turn});
        if (f == frames) break;
    }
    return m;
}

// Turning about one rotation channel (3 heading, 4 pitch, 5 bank) at a steady rate.
Motion Spin(Vec position, int channel, double degreesPerFrame, int frames, Vec hpb = {}) {
    Motion m;
    Key& a = m.Add(0, position, hpb);
    Key& b = m.Add(frames, position, hpb);
    (void)a;
    // Only the end key gets the whole angle, degreesPerFrame × frames. For example, 41 degrees a
    // frame over 300 frames ends 12300 degrees on, and the linear flag keeps the rate steady.
    b.values[static_cast<size_t>(channel)] += degreesPerFrame * frames;
    b.linear = true;
    return m;
}

// Beating back and forth about one rotation channel: keys every half period.
Motion Beat(Vec position, int channel, double amplitude, int halfPeriod, int frames, double phase = 0) {
    Motion m;
    // Keys fall every halfPeriod frames, and the final one is clamped to frames and may come
    // sooner.
    for (int f = 0, i = 0;; f += halfPeriod, ++i) {
        if (f > frames) f = frames;
        Key& k = m.Add(f, position);
        // With phase 0, i = 0, 1, 2 gives +amplitude, -amplitude, +amplitude, so the channel
        // swings between the two extremes once per key.
        k.values[static_cast<size_t>(channel)] = amplitude * std::cos(kPi * (i + phase));
        if (f == frames) break;
    }
    return m;
}

// A shell of count point polygons between 0.85 and 1 times radius from the origin; with radius 60,
// that is 51 to 60 units out.
Model StarShell(int count, double radius, uint32_t seed) {
    Model m;
    const int s = m.AddSurface(Plain("Stars"));
    Random r{seed};
    std::vector<Vec> points;
    // Runs until count points are accepted; each try uses three draws, rejected or not.
    while (static_cast<int>(points.size()) < count) {
        const Vec v{r.Range(-1, 1), r.Range(-1, 1), r.Range(-1, 1)};
        const double l = Length(v);
        // Only points inside the unit ball are kept, which keeps the directions even rather than
        // crowded toward the cube's corners. Points shorter than 0.2 are also dropped before
        // dividing by their length.
        if (l < 0.2 || l > 1) continue;
        // Dividing by l normalises the direction, which is then scaled to a random radius between
        // 0.85 and 1.0 times radius.
        points.push_back(v * (radius * (0.85 + 0.15 * r.Next()) / l));
    }
    AddPointPolygons(m, s, points);
    return m;
}

// ---- fluga0: dragonflies ----

constexpr double kDragonflySize = 2.6;  // the models below are drawn one unit long, then scaled

Model DragonflyBody() {
    Model m;
    // The body runs along z, with the head at +z; the eyes sit at z 0.45.
    SurfaceDef body = Planar("DragonflyBody", "t005.jpg", kAxisX, {0.4, 0.4, 0.4});
    body.reflectionImage = "mcubes.jpg";
    const int b = m.AddSurface(body);
    const int eyes = m.AddSurface(Spherical("CompoundEyes", "t001.jpg", kAxisZ, {0, 0.02, 0.46}, 2, 2));
    AddTube(m, b,
            {{{0, 0.0, 0.42}, 0.055}, {{0, 0.02, 0.33}, 0.08}, {{0, 0.02, 0.22}, 0.075}, {{0, 0.01, 0.12}, 0.04},
             {{0, 0.0, -0.1}, 0.035}, {{0, -0.01, -0.35}, 0.03}, {{0, -0.01, -0.62}, 0.022}},
            8, 0.7);
    // Two eye spheres, mirrored across x, at the front of the thorax.
    for (double x : {-0.045, 0.045}) AddSphere(m, eyes, 8, 6, Place{Rot{}, {x, 0.03, 0.45}, {0.05, 0.05, 0.05}});
    // Scaling about the origin multiplies every coordinate by 2.6, so the wing roots must be
    // scaled by the same factor before they are used as pivots.
    m.Transform(Place{Rot{}, {}, {kDragonflySize, kDragonflySize, kDragonflySize}});
    return m;
}

// One wing along +x (or -x) from its root, lying flat; modelled in place on the body, which is
// one unit long before scaling.
Model DragonflyWing(Vec root, double side, double length, double width) {
    Model m;
    SurfaceDef wing = Planar("WingMembrane", "t007.jpg", kAxisY, {0.35, 1, 0.35});
    wing.transparency = 0.75;
    wing.doubleSided = true;
    const int w = m.AddSurface(wing);
    std::vector<int> top;
    const int n = 12;
    // The outline is one closed loop: the leading edge from root to tip, then the trailing edge
    // back from tip to root. Its end points are skipped so that no point appears twice, giving 13
    // + 11 = 24 points.
    std::vector<std::pair<double, double>> outline;  // (x, z), a long rounded leaf
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        // The leading edge is half of width × (0.15 + 0.85 sin(π t^0.8)). At the root (t = 0) that
        // is 0.075 × width, and at the tip the sine term vanishes, leaving the same 0.075 × width.
        outline.push_back({side * length * t, width * (0.15 + 0.85 * std::sin(kPi * std::pow(t, 0.8))) * 0.5});
    }
    for (int i = n - 1; i > 0; --i) {
        const double t = static_cast<double>(i) / n;
        outline.push_back({side * length * t, -width * (0.1 + 0.6 * std::sin(kPi * t)) * 0.5});
    }
    // top holds the point numbers in outline order, so the indices returned by TriangulateOutline
    // can be used to look them up directly.
    for (const auto& [x, z] : outline) top.push_back(m.AddPoint(root + Vec{x, 0, z}));
    for (const auto& t : TriangulateOutline(outline))
        m.AddFaceFacing({top[static_cast<size_t>(t[0])], top[static_cast<size_t>(t[1])], top[static_cast<size_t>(t[2])]}, w, {0, 1, 0});
    m.Transform(Place{Rot{}, {}, {kDragonflySize, kDragonflySize, kDragonflySize}});
    return m;
}

void Fluga0(SceneSet& set, int frames) {
    SceneDef s;
    s.name = "fluga0.lws";
    s.lastFrame = frames;
    // Stars are parented to nothing and kept still, a far backdrop 51 to 60 units out.
    s.Add(Item(set.Object("stars", StarShell(700, 60, 17)), Still({})));

    const std::string body = set.Object("dragonfly", DragonflyBody());
    // The left roots (-x) are fore and hind at z 0.31 and 0.2, in the unscaled one-unit body's
    // coordinates.
    const Vec roots[4] = {{-0.06, 0.06, 0.31}, {0.06, 0.06, 0.31}, {-0.06, 0.06, 0.2}, {0.06, 0.06, 0.2}};
    const std::string wings[4] = {set.Object("dfwingfl", DragonflyWing(roots[0], -1, 0.62, 0.15)),
                                  set.Object("dfwingfr", DragonflyWing(roots[1], 1, 0.62, 0.15)),
                                  set.Object("dfwinghl", DragonflyWing(roots[2], -1, 0.56, 0.17)),
                                  set.Object("dfwinghr", DragonflyWing(roots[3], 1, 0.56, 0.17))};
    for (int k = 0; k < 3; ++k) {
        // Each fly's path is shifted by 2.1 in the sine argument. Since t = f / 70, one full loop
        // in x takes about 440 frames.
        const double phase = k * 2.1;
        auto path = [=](double f) {
            const double t = f / 70.0 + phase;
            return Vec{4.5 * std::sin(t) + 1.2 * k - 1.2, 1.2 * std::sin(1.7 * t + k) + 0.5 * k - 0.4, 2.6 * std::sin(2 * t) + 1.6 * k};
        };
        ObjectDef fly = Item(body, Flight(path, frames, 5, 1.2));
        // The envelope holds 1 until frame 30, then falls to 0 by frame 60.
        if (k == 2) fly.dissolve = EnvelopeOf({{0, 1}, {30, 1}, {60, 0}});  // appears out of the dark
        const int number = s.Add(std::move(fly));
        for (int w = 0; w < 4; ++w) {
            // Each wing is modelled in place and turns about its root, the pivot; fore and hind
            // wings beat out of step.
            const Vec root = roots[w] * kDragonflySize;
            Motion beat = Beat(root, 5, 32, 3, frames, w >= 2 ? 0.5 : 0.0);
            // Wings 0 and 2 are the left (-x) ones. Negating their bank keys mirrors the right
            // wings' beat, so both sides rise and fall together.
            if (w % 2 == 0)
                for (Key& key : beat.keys) key.values[5] = -key.values[5];
            // Each wing is parented to its own fly, whose number was just returned by Add, so it
            // follows the flight.
            s.Add(Item(wings[w], std::move(beat), number, root));
        }
    }

    LightDef firefly = PointLight("Firefly", {200, 255, 120}, 3.5, {0, 0, 0}, true);
    // bankPerDegree is 0, so the firefly light turns to its direction of travel but never banks;
    // it is keyed every 10 frames.
    firefly.motion = Flight([](double f) { return Vec{1.5 * std::sin(f / 40.0), 0.5 + 0.4 * std::sin(f / 23.0), 1.0 + 1.5 * std::cos(f / 40.0)}; },
                            frames, 10, 0);
    s.lights.push_back(firefly);
    s.lights.push_back(DistantLight("Starlight", {160, 180, 255}, 1.5, 30, 40));
    s.lights.push_back(DistantLight("Rim", {255, 150, 210}, 1.2, 200, -20));

    // The camera orbits at radius 6.5 around (0, y, 1.5), sweeping from 0.6 to 2.0 radians while
    // dropping from 1.7 to 0.9; the target stays fixed.
    s.camera = Track([&](double f) { const double a = 0.6 + f / frames * 1.4; return Vec{6.5 * std::sin(a), 1.7 - 0.8 * f / frames, -6.5 * std::cos(a) + 1.5}; },
                     [](double) { return Vec{0.2, 0.3, 1.6}; }, frames, 10);
    set.Scene(s);
}

// ---- fluga1: rotorcraft ----

Model RotorcraftBody() {
    Model m;
    SurfaceDef hull = Planar("Hull", "t006.jpg", kAxisX, {2, 2, 2});
    hull.reflectionImage = "mcubes.jpg";
    const int h = m.AddSurface(hull);
    SurfaceDef glass = Spherical("Canopy", "t001.jpg", kAxisZ, {0, 0.3, 0.9}, 1, 1);
    glass.transparency = 0.8;
    glass.doubleSided = true;
    const int g = m.AddSurface(glass);
    const int dark = m.AddSurface(Plain("Undercarriage"));
    // The cabin along +z (a lathe about y turned to lie along z), flattened a little.
    AddLathe(m, h, {{0, -1.3}, {0.45, -1.2}, {0.75, -0.8}, {0.85, -0.1}, {0.8, 0.6}, {0.55, 1.3}, {0.25, 1.7}, {0, 1.85}}, 12,
             Place{RotX(90), {0, 0, 0}, {1, 1, 0.85}});
    // The tail boom runs back to z -4.1, where the tail rotor hub sits.
    AddTube(m, h, {{{0, 0.15, -1.0}, 0.24}, {{0, 0.2, -2.5}, 0.17}, {{0, 0.28, -4.1}, 0.12}}, 8, 0.5);
    // The RotY(90) outline stands upright as the tail fin; the next one, turned by RotX(90), lies
    // flat as the horizontal stabiliser.
    AddExtrusion(m, h, {{0, 0}, {0.7, 0}, {1.0, 1.1}, {0.55, 1.1}}, -0.04, 0.04, Place{RotY(90), {0, 0.25, -3.4}, {1, 1, 1}});
    AddExtrusion(m, h, {{-0.9, 0}, {0.9, 0}, {0.6, 0.22}, {-0.6, 0.22}}, -0.03, 0.03, Place{RotX(90), {0, 0.25, -3.5}, {1, 1, 1}});
    AddSphere(m, g, 10, 6, Place{Rot{}, {0, 0.32, 0.85}, {0.62, 0.48, 0.75}});
    // The skids and their struts are mirrored at x ±0.62.
    for (double x : {-0.62, 0.62}) {
        AddTube(m, dark, {{{x, -0.95, -1.2}, 0.05}, {{x, -0.95, 1.0}, 0.05}, {{x, -0.85, 1.4}, 0.045}}, 6, 0.5);
        AddTube(m, dark, {{{x * 0.7, -0.55, -0.6}, 0.04}, {{x, -0.95, -0.7}, 0.04}}, 6, 0.3);
        AddTube(m, dark, {{{x * 0.7, -0.55, 0.5}, 0.04}, {{x, -0.95, 0.6}, 0.04}}, 6, 0.3);
    }
    // The mast under the main rotor hub at height 1.02.
    AddCylinder(m, dark, 0.14, 0.4, 8, At({0, 0.62, 0.1}));
    return m;
}

// Blades radiating from a hub at the origin in the xz plane; single double-sided polygons.
Model Rotor(int blades, double length, double chord, double hubRadius) {
    Model m;
    SurfaceDef blade = Planar("RotorBlade", "t006.jpg", kAxisY, {1, 1, 1});
    blade.doubleSided = true;
    const int b = m.AddSurface(blade);
    const int hub = m.AddSurface(Plain("RotorHub"));
    for (int i = 0; i < blades; ++i) {
        // Blade i is turned 360 × i / blades degrees about y, so four blades lie at 0, 90, 180 and
        // 270 degrees.
        const Rot r = RotY(360.0 * i / blades);
        // Each blade is a quad from the hub's radius out to length, chord wide, centred on the x
        // axis before it is turned.
        const Vec corners[4] = {{hubRadius, 0, -chord / 2}, {length, 0, -chord / 2}, {length, 0, chord / 2}, {hubRadius, 0, chord / 2}};
        std::vector<int> ids;
        for (const Vec& c : corners) ids.push_back(m.AddPoint(r * c));
        m.AddFaceFacing(ids, b, {0, 1, 0});
    }
    AddCylinder(m, hub, hubRadius, 0.12, 8, At({0, -0.06, 0}));
    return m;
}

// The escort drone, kept only in the compiled form: a ball in a ring, with its own texture
// coordinates (longitude and latitude on the ball, around and across on the ring).
Model Drone() {
    Model m;
    SurfaceDef shell("DroneShell");
    shell.colourMap = ImageMap{kPlanarMap, kAxisZ, {1, 1, 1}, {}, 1, 1, "t001.jpg"};  // the compiled form keeps only the image
    const int b = m.AddSurface(shell);
    SurfaceDef ringSurface("DroneRing");
    ringSurface.colourMap = ImageMap{kPlanarMap, kAxisZ, {1, 1, 1}, {}, 1, 1, "t005.jpg"};
    const int r = m.AddSurface(ringSurface);
    AddSphere(m, b, 12, 8, Place{Rot{}, {}, {0.35, 0.35, 0.35}});
    // Points before ballEnd belong to the sphere, and the torus's points follow them, so the index
    // alone tells the UV loop which formula to use.
    const size_t ballEnd = m.points.size();
    AddTorus(m, r, 0.55, 0.07, 16, 6);
    // One UV per point, filled in below.
    m.uv.resize(m.points.size());
    for (size_t i = 0; i < m.points.size(); ++i) {
        const Vec p = m.points[i];
        if (i < ballEnd) {
            // u is longitude from atan2(x, z), mapped to 0..1. v is latitude from asin(y / 0.35),
            // clamped because rounding can push y / 0.35 just past ±1. The pole at y 0.35 gives v
            // = 1.
            m.uv[i] = {0.5 + std::atan2(p.x, p.z) / (2 * kPi), 0.5 + std::asin(std::fmax(-1.0, std::fmin(1.0, p.y / 0.35))) / kPi};
        } else {
            const double around = 0.5 + std::atan2(p.x, p.z) / (2 * kPi);
            // across is the angle around the tube's cross section, measured from the ring's centre
            // circle of radius 0.55; around is scaled by 4 so the image repeats four times around
            // the ring.
            const double across = 0.5 + std::atan2(p.y, std::sqrt(p.x * p.x + p.z * p.z) - 0.55) / (2 * kPi);
            m.uv[i] = {around * 4, across};
        }
    }
    return m;
}

void Fluga1(SceneSet& set, int frames) {
    SceneDef s;
    s.name = "fluga1.lws";
    s.lastFrame = frames;
    s.Add(Item(set.Object("stars", StarShell(700, 60, 17)), Still({})));

    Model city;
    // A 70 × 70 grid of 35 × 35 cells, placed 9 units below the flight and pushed 10 forward.
    AddGrid(city, city.AddSurface(Planar("CityBlocks", "t006.jpg", kAxisY, {6, 1, 6})), 70, 70, 35, 35);
    s.Add(Item(set.Object("city", city), Still({0, -9, 10})));

    // x runs from -9 to 9 over the scene, with gentle sine swells in height and depth.
    auto route = [frames](double f) {
        const double t = f / frames;
        return Vec{-9 + 18 * t, 1.2 * std::sin(t * 3.0), 8 + 5 * std::sin(t * 2.4)};
    };
    const int craft = s.Add(Item(set.Object("rotorcraft", RotorcraftBody()), Flight(route, frames, 5, 2.0)));
    // Rotors modelled in place on the craft, each turning about its hub, the pivot.
    const Vec mainHub{0, 1.02, 0.1}, tailHub{0.2, 0.3, -4.1};
    Model mainRotor = Rotor(4, 3.1, 0.24, 0.14), tailRotor = Rotor(2, 0.6, 0.1, 0.06);
    // The rotors are moved onto their hubs, and the same hub is given as the pivot, so Spin turns
    // each one about its own hub rather than the craft's origin.
    mainRotor.Transform(At(mainHub));
    tailRotor.Transform(At(tailHub, RotZ(90)));  // its disc upright, across the boom
    // The main rotor turns 41 degrees a frame on heading; the tail rotor, stood upright by
    // RotZ(90), turns 67 degrees a frame on pitch.
    s.Add(Item(set.Object("mainrotor", mainRotor), Spin(mainHub, 3, 41, frames), craft, mainHub));
    s.Add(Item(set.Object("tailrotor", tailRotor), Spin(tailHub, 4, 67, frames), craft, tailHub));

    // The drone circles the craft on a turning null.
    const int orbit = s.Add(Item("", Spin({0, 0, 0}, 3, -5.5, frames), craft));
    // The drone sits 3.2 units out on the null, which turns -5.5 degrees a frame, while the drone
    // turns 9 degrees a frame about itself.
    s.Add(Item(set.CompiledObject("drone", Drone()), Spin({3.2, 0.6, 0}, 3, 9, frames), orbit));

    LightDef search = SpotLight("Searchlight", {255, 250, 220}, 7.0, {0, -0.8, 1.7}, {0, 58, 0}, true);
    search.parent = craft;
    s.lights.push_back(search);
    LightDef beacon = PointLight("Beacon", {255, 40, 40}, 2.0, {0, 0.9, -3.2}, true);
    beacon.parent = craft;
    // 2 → 0 → 2 over 15 frames, repeated: a blinking beacon.
    beacon.intensity = EnvelopeOf({{0, 2}, {8, 0}, {15, 2}}, kEndRepeat);
    s.lights.push_back(beacon);
    s.lights.push_back(DistantLight("Night", {110, 130, 220}, 1.2, 20, 30));
    s.lights.push_back(DistantLight("CityGlow", {255, 160, 90}, 0.8, 160, -40));

    // The camera follows a 0.55-scaled copy of the route, drifting from x -1 to +1, and aims 0.2
    // above the craft.
    s.camera = Track([&](double f) { return route(f) * 0.55 + Vec{-1 + f / frames * 2, 1.8, -4}; },
                     [&](double f) { return route(f) + Vec{0, 0.2, 0}; }, frames, 10);
    set.Scene(s);
}

// ---- fluga2: mantas ----

// A ray: a sheet from nose (+z) to tail with wings along x, curled up (or down) by `curl`.
Model Manta(double curl) {
    Model m;
    SurfaceDef skin = Spherical("MantaSkin", "t007.jpg", kAxisY, {0, 0, 0}, 2, 1);
    skin.doubleSided = true;
    const int sk = m.AddSurface(skin);
    const int rows = 8, columns = 12;
    std::vector<int> ids;
    for (int j = 0; j <= rows; ++j) {
        // v runs from the nose (z 0.9) to the tail edge (z -0.7).
        const double v = static_cast<double>(j) / rows;         // 0 at the nose
        const double z = 0.9 - 1.6 * v;
        // At the nose (v = 0), halfWidth is 0.25; the sine swells the wings toward mid-body, and
        // the (1 - 0.35 v) factor narrows the back.
        const double halfWidth = 0.25 + 1.35 * std::sin(kPi * std::pow(v, 0.7)) * (1 - 0.35 * v);
        for (int i = 0; i <= columns; ++i) {
            const double u = 2.0 * i / columns - 1;              // -1 ... 1 across
            const double x = u * halfWidth;
            // The hump is highest along the centre line (u = 0) and zero at the wingtips.
            const double hump = 0.14 * (1 - u * u) * std::sin(kPi * std::fmin(1.0, v * 1.2));
            // A positive curl lifts the tips by curl × |x|^1.6, and a negative curl droops them.
            const double bend = curl * std::pow(std::fabs(x), 1.6) - 0.15 * curl * v * std::fabs(u);
            ids.push_back(m.AddPoint({x, hump + bend, z}));
        }
    }
    // Points are stored row by row, 13 per row, so (i, j) is at j × 13 + i; the grid has 9 × 13 =
    // 117 points.
    auto at = [&](int i, int j) { return ids[static_cast<size_t>(j * (columns + 1) + i)]; };
    // Each of the 8 × 12 cells is split into two triangles, 192 faces in all, each turned to face
    // +y.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            m.AddFaceFacing({at(i, j), at(i + 1, j), at(i + 1, j + 1)}, sk, {0, 1, 0});
            m.AddFaceFacing({at(i, j), at(i + 1, j + 1), at(i, j + 1)}, sk, {0, 1, 0});
        }
    AddTube(m, sk, {{{0, 0.02, -0.72}, 0.05}, {{0, 0.0, -1.4}, 0.025}, {{0, -0.02, -2.1}, 0.01}}, 4, 0.5);
    return m;
}

Model Plankton(int count, uint32_t seed) {
    Model m;
    const int s = m.AddSurface(Plain("Plankton"));
    Random r{seed};
    std::vector<Vec> points;
    // 450 points spread evenly through a box around the mantas' route.
    for (int i = 0; i < count; ++i) points.push_back({r.Range(-14, 14), r.Range(-5, 6), r.Range(-6, 26)});
    AddPointPolygons(m, s, points);
    return m;
}

void Fluga2(SceneSet& set, int frames) {
    SceneDef s;
    s.name = "fluga2.lws";
    s.lastFrame = frames;
    s.Add(Item(set.Object("stars", StarShell(700, 60, 17)), Still({})));
    s.Add(Item(set.Object("plankton", Plankton(450, 5)), Still({})));

    // Both shapes come from Manta, so their points match in count and order; only their heights
    // differ. This is what lets one shape morph into the other.
    const std::string up = set.Object("manta", Manta(0.55));
    const std::string down = set.Object("mantadown", Manta(-0.7));
    ObjectDef target = Item(down, Still({0, 0, 0}));
    target.dissolve = Constant(1.0);  // only the shape to morph towards: never drawn
    const int targetNumber = s.Add(std::move(target));

    for (int k = 0; k < 3; ++k) {
        // The leader (k = 0) flies in the middle, with the other two 2.6 units to either side, set
        // higher and further off.
        const double offset = k == 0 ? 0 : (k == 1 ? -1 : 1);
        auto path = [=](double f) {
            const double t = f / frames;
            return Vec{-4 + 8.5 * t + 2.6 * offset + 0.4 * std::sin(f / 17.0 + k), 0.6 * std::sin(f / 25.0 + 2 * k) + 0.8 * std::fabs(offset),
                       6 + 3 * std::sin(t * 2.2) + 2.2 * std::fabs(offset)};
        };
        ObjectDef manta = Item(up, Flight(path, frames, 5, 1.5));
        Motion beat;
        beat.channels = 1;
        // The half period of the beat is 16, 19 or 22 frames, so the three mantas never beat in
        // step.
        const int half = 16 + 3 * k;
        // The single channel alternates 0 and 1 every half frames, the amount of morphing toward
        // the drooped shape. The keys stop at the last multiple of half that is not past frames.
        for (int f = 0, i = 0; f <= frames; f += half, ++i) beat.Add(f, i % 2 ? 1.0 : 0.0);
        manta.metamorph = std::move(beat);
        manta.morphTarget = targetNumber;
        // The leader fades in over the first 25 frames and fades out over the last 30.
        if (k == 0) manta.dissolve = EnvelopeOf({{0, 1}, {25, 0}, {frames - 30, 0}, {frames, 1}});
        s.Add(std::move(manta));
    }

    s.lights.push_back(PointLight("Lure", {120, 255, 230}, 6.0, {1.5, 1.5, 9}, true));
    s.lights.push_back(SpotLight("Shaft", {120, 160, 255}, 1.6, {0, 12, 8}, {0, 90, 0}, true));
    s.lights.push_back(DistantLight("Deep", {170, 120, 255}, 1.0, 20, 25));
    s.lights.push_back(DistantLight("Under", {60, 120, 160}, 0.9, 180, -50));

    // The camera moves with the school along x, slowly dropping and pulling in, and aims at a
    // point that travels with it.
    s.camera = Track([&](double f) { const double t = f / frames; return Vec{-4.5 + 8.5 * t, 1.0 - 0.6 * t, 1.5 + 1.5 * t}; },
                     [&](double f) { const double t = f / frames; return Vec{-3 + 8 * t, 0.2, 7 + 1.5 * t}; }, frames, 10);
    set.Scene(s);
}

// ---- fluga3: jets through rings ----

Model Jet() {
    Model m;
    SurfaceDef hull = Planar("JetHull", "t006.jpg", kAxisY, {1.5, 1.5, 1.5});
    hull.reflectionImage = "mcubes.jpg";
    const int h = m.AddSurface(hull);
    SurfaceDef glass = Spherical("JetCanopy", "t001.jpg", kAxisZ, {0, 0.25, 0.9});
    glass.transparency = 0.8;
    const int g = m.AddSurface(glass);
    SurfaceDef flame = Cylindrical("Afterburner", "t001.jpg", kAxisZ, {1, 1, 1.2}, {0, 0, -2.4}, 2);
    flame.transparency = 0.9;
    flame.doubleSided = true;
    const int fl = m.AddSurface(flame);
    // The fuselage is a lathe tipped along z, with the nose at +z. z is scaled by 0.8 in the
    // Place.
    AddLathe(m, h, {{0, -1.8}, {0.32, -1.75}, {0.36, -0.8}, {0.34, 0.4}, {0.24, 1.3}, {0.1, 2.0}, {0, 2.25}}, 10,
             Place{RotX(90), {}, {1, 1, 0.8}});
    // The wings are flat outlines, one for each side, swept back; the next one, turned by
    // RotY(90), stands upright as the fin.
    AddExtrusion(m, h, {{0.25, -1.4}, {2.0, -1.1}, {2.0, -0.8}, {0.3, 0.7}}, -0.04, 0.04, At({}, RotX(90)));
    AddExtrusion(m, h, {{-0.25, -1.4}, {-0.3, 0.7}, {-2.0, -0.8}, {-2.0, -1.1}}, -0.04, 0.04, At({}, RotX(90)));
    AddExtrusion(m, h, {{0, 0}, {0.75, 0}, {0.95, 0.95}, {0.6, 0.95}}, -0.03, 0.03, Place{RotY(90), {0, 0.2, -1.0}, {1, 1, 1}});
    AddSphere(m, g, 8, 6, Place{Rot{}, {0, 0.22, 0.8}, {0.2, 0.18, 0.55}});
    // The afterburner cone behind the tail, at z -1.82 to -2.9.
    AddLathe(m, fl, {{0, -2.9}, {0.2, -2.3}, {0.28, -1.82}}, 8, Place{RotX(90), {}, {1, 1, 1}}, false);
    return m;
}

void Fluga3(SceneSet& set, int frames) {
    SceneDef s;
    s.name = "fluga3.lws";
    s.lastFrame = frames;
    s.Add(Item(set.Object("stars", StarShell(700, 60, 17)), Still({})));

    const double speed = 0.55;
    // The course is keyed by distance d, and z equals d, so the jets fly speed × f units forward
    // by frame f.
    auto course = [frames](double d) { return Vec{6 * std::sin(d / 45.0), 2.5 * std::sin(d / 31.0), d}; };
    Model ring;
    SurfaceDef chrome = Cylindrical("RingChrome", "t005.jpg", kAxisZ, {1, 1, 1}, {}, 6);
    chrome.reflectionImage = "mcubes.jpg";
    AddTorus(ring, ring.AddSurface(chrome), 4.2, 0.3, 28, 6, At({}, RotX(90)));
    const std::string ringPath = set.Object("chromering", ring);
    const double spacing = 16;
    // Rings are placed every 16 units until 40 units past the distance flown; for 200 frames that
    // is 150 units, so rings 1 to 9.
    for (int i = 1; i * spacing < speed * frames + 40; ++i) {
        const double d = i * spacing;
        const Vec at = course(d);
        // Each ring faces the course one unit ahead, and that orientation is the base hpb its spin
        // starts from.
        const Vec heading = LookAt(at, course(d + 1));
        // Alternate rings roll 1.5 degrees a frame, in opposite directions, about bank.
        s.Add(Item(ringPath, Spin(at, 5, i % 2 ? 1.5 : -1.5, frames, heading)));
        // Every third ring gets a spot 4.2 units above its centre, at the top of the torus; the
        // next gets a point light at its centre, and the one after gets none.
        if (i % 3 == 1) {
            LightDef spot = SpotLight("RingSpot" + std::to_string(i), {255, 200, 120}, 3.0, at + Vec{0, 4.2, 0}, {0, 90, 0}, true);
            s.lights.push_back(spot);
        } else if (i % 3 == 2) {
            s.lights.push_back(PointLight("RingLamp" + std::to_string(i), {90, 180, 255}, 9.0, at, true));
        }
    }

    const std::string jet = set.Object("jet", Jet());
    // The leader follows the same course the rings sit on, with a small vertical wobble, and banks
    // 2.5 degrees for each degree of turn.
    const int leader = s.Add(Item(jet, Flight([&](double f) { return course(speed * f) + Vec{0, 0.3 * std::sin(f / 13.0), 0}; }, frames, 5, 2.5)));
    for (double side : {-1.0, 1.0}) {
        Motion wing;
        // The wingmen are keyed every 20 frames relative to the leader, about 3.2 units to each
        // side and 2.6 behind; their keys stop at the last multiple of 20 that is not past frames.
        for (int f = 0; f <= frames; f += 20)
            wing.Add(f, {side * (3.2 + 0.3 * std::sin(f / 17.0 + side)), -0.4 + 0.25 * std::sin(f / 11.0), -2.6}, {0, 0, side * 6 * std::sin(f / 23.0)});
        s.Add(Item(jet, std::move(wing), leader));
    }
    s.lights.push_back(DistantLight("Key", {230, 230, 255}, 1.3, 30, 35));
    s.lights.push_back(DistantLight("Fill", {255, 120, 160}, 0.9, 200, -15));

    s.camera = Track(
        [&](double f) {
            const double d = speed * f;
            // swing goes 0 → 1 → 0 over the scene. The camera trails 17 units behind at the ends
            // and 11 at the middle, where it is also 5.5 units to the side.
            const double swing = std::sin(f / frames * kPi);
            return course(d - 17 + 6 * swing) + Vec{5.5 * swing, 3.2 - 1.5 * swing, 0};
        },
        [&](double f) { return course(speed * f + 6); }, frames, 10);
    set.Scene(s);
}

}  // namespace

void FlyScenes(SceneSet& set, const SceneLengths& lengths) {
    // Each scene takes its own length from lengths.fluga.
    Fluga0(set, lengths.fluga[0]);
    Fluga1(set, lengths.fluga[1]);
    Fluga2(set, lengths.fluga[2]);
    Fluga3(set, lengths.fluga[3]);
}

}  // namespace forge3d

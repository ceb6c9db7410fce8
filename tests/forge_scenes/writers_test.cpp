// The object, compiled mesh and scene writers, read back by the show's own loaders.
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "scene/mesh.h"
#include "scene/object.h"
#include "tools/forge/scenes/lwo_writer.h"
#include "tools/forge/scenes/lws_writer.h"
#include "tools/forge/scenes/scene_helpers.h"
#include "tools/forge/scenes/shapes.h"

using namespace forge3d;

namespace {

// A view over the vector's bytes, not a copy; the vector must outlive the span.
std::span<const uint8_t> Span(const std::vector<uint8_t>& b) { return {b.data(), b.size()}; }

// One triangle per surface, side by side along x, plus a single point on the first surface.
Model OneTrianglePerSurface(const std::vector<SurfaceDef>& surfaces) {
    Model m;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const int s = m.AddSurface(surfaces[i]);
        // Surface i gets face i and points 3i to 3i + 2, so face, surface and surface-table
        // indices all line up, which the checks below rely on. Each triangle is placed 2 units
        // further along x.
        const double x = 2.0 * static_cast<double>(i);
        const int a = m.AddPoint({x + 0.1, 0.2, 0.3}), b = m.AddPoint({x + 1.3, 0.7, -0.2}), c = m.AddPoint({x + 0.4, 1.1, 0.9});
        m.AddFace({a, b, c}, s);
    }
    // The extra one-corner face goes last, on surface 0, using point 3n for n surfaces.
    m.AddFace({m.AddPoint({0, 5, 0})}, 0);
    return m;
}

}  // namespace

TEST(LwobWriter, SurfacesBecomeTheFlagsTexturesAndProjectionsTheLoaderReads) {
    SurfaceDef glass = Planar("Glass", "t001.jpg", kAxisZ, {1, 1, 1});
    glass.transparency = 0.75;
    glass.doubleSided = true;
    SurfaceDef mirror("Mirror");
    mirror.reflectionImage = "mcubes.jpg";
    SurfaceDef flat = Planar("Flat", "t006.jpg", kAxisY, {1, 1, 1});
    flat.smooth = false;
    SurfaceDef twoSided("TwoSided");
    twoSided.doubleSided = true;
    // expected[i] belongs to surfaces[i]. The glass gets the transparent flag because its 0.75
    // lies above one half. The mirror has a reflection image but no colour map, so it is not
    // textured. The flat surface swaps smooth for flat. An empty type means there is no projection
    // to compare.
    const std::vector<SurfaceDef> surfaces = {
        SurfaceDef("Plain"),
        twoSided,
        Planar("Planar", "t005.jpg", kAxisX, {2, 4, 8}, {0.5, -1, 2}),
        Cylindrical("Cylinder", "t007.jpg", kAxisZ, {2, 4, 8}, {0.5, -1, 2}, 2),
        Spherical("Sphere", "water.jpg", kAxisY, {0.5, -1, 2}, 2, 3),
        glass,
        mirror,
        flat,
    };
    struct Expected {
        uint8_t flags;
        const char* type;
    };
    const Expected expected[] = {
        {POLY_SMOOTH, ""},
        {POLY_SMOOTH | POLY_DOUBLE_SIDED, ""},
        {POLY_SMOOTH | POLY_TEXTURED, "Planar Image Map"},
        {POLY_SMOOTH | POLY_TEXTURED, "Cylindrical Image Map"},
        {POLY_SMOOTH | POLY_TEXTURED, "Spherical Image Map"},
        {POLY_SMOOTH | POLY_TEXTURED | POLY_DOUBLE_SIDED | POLY_TRANSPARENT, "Planar Image Map"},
        {POLY_SMOOTH | POLY_REFLECTION, ""},
        {POLY_FLAT | POLY_TEXTURED, "Planar Image Map"},
    };
    const Model model = OneTrianglePerSurface(surfaces);
    ASSERT_EQ(CheckModel(model), "");
    // No files are needed, but the object still installs the texture recorder and the warning sink
    // for the loader.
    MemoryFiles services({});
    // The surface table is global and outlives each load. Clearing it makes the table's entries
    // start at this model's first surface.
    ClearSurfaceTable();
    Mesh mesh;
    parseObject(Span(WriteLwob(model)), "test.lwo", mesh);

    ASSERT_EQ(mesh.points.size(), model.points.size());
    ASSERT_EQ(mesh.polygons.size(), model.faces.size());
    for (size_t i = 0; i < model.points.size(); ++i) {
        // The writer must keep each coordinate's float value exactly.
        EXPECT_EQ(mesh.points[i].position.x, static_cast<float>(model.points[i].x));
        EXPECT_EQ(mesh.points[i].position.z, static_cast<float>(model.points[i].z));
    }
    for (size_t i = 0; i < surfaces.size(); ++i) {
        SCOPED_TRACE(surfaces[i].name);
        EXPECT_EQ(mesh.polygons[i].flags, expected[i].flags);
        EXPECT_EQ(mesh.polygons[i].surface, i);
        EXPECT_EQ(surfaceTable[i].name, surfaces[i].name);
        if (*expected[i].type) {
            EXPECT_EQ(surfaceTable[i].textureType, expected[i].type);
        }
    }
    EXPECT_EQ(mesh.polygons.back().vertexCount(), 1);  // the single point

    // Projection settings arrive as written: axis, size, centre, wrap counts.
    const Surface& cylinder = surfaceTable[3];
    EXPECT_EQ(cylinder.axis, 2);
    EXPECT_EQ(cylinder.textureSize.y, 4.0f);
    EXPECT_EQ(cylinder.textureCentre.x, 0.5f);
    EXPECT_EQ(cylinder.textureParam0, 2.0f);
    EXPECT_EQ(surfaceTable[4].textureParam1, 3.0f);
    EXPECT_EQ(surfaceTable[2].axis, 0);
    EXPECT_EQ(surfaceTable[4].axis, 1);

    // A planar map on x: u = (z - cz) / sz + 0.5, v = (y - cy) / sy + 0.5.
    const MeshPolygon& planar = mesh.polygons[2];
    const Vec3 p = mesh.points[planar.vertices[0]].position;
    EXPECT_NEAR(planar.u[0], (p.z - 2) / 8 + 0.5, 1e-6);
    EXPECT_NEAR(planar.v[0], (p.y + 1) / 4 + 0.5, 1e-6);

    // Textures are named by file name, without the "Images\" path.
    const auto& names = MemoryFiles::Textures();
    for (const char* name : {"t005.jpg", "t007.jpg", "water.jpg", "t001.jpg", "mcubes.jpg", "t006.jpg"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(names[size_t(mesh.polygons[6].reflectionTexture)], "mcubes.jpg");
    EXPECT_EQ(names[size_t(mesh.polygons[5].colourTexture)], "t001.jpg");
}

TEST(LwobWriter, TransparencyAtOneHalfStaysOpaque) {
    // Only transparency above one half sets the flag: 0.5 and 0 stay opaque, 0.51 does not. Each
    // pass builds its own services and clears the table, so no flags are carried between passes.
    for (auto [transparency, transparent] : {std::pair{0.5, false}, {0.51, true}, {0.0, false}}) {
        SurfaceDef s = Planar("S", "t001.jpg", kAxisY, {1, 1, 1});
        s.transparency = transparency;
        MemoryFiles services({});
        ClearSurfaceTable();
        Mesh mesh;
        parseObject(Span(WriteLwob(OneTrianglePerSurface({s}))), "t.lwo", mesh);
        EXPECT_EQ((mesh.polygons[0].flags & POLY_TRANSPARENT) != 0, transparent) << transparency;
    }
}

TEST(LwobWriter, EverySurfaceSetsItsFlagsAfresh) {
    // The surface table outlives a load: a textured, reflecting first object must not leave its
    // flags on the plain surface of the next object loaded into the same entry.
    SurfaceDef rich = Planar("First", "t001.jpg", kAxisY, {1, 1, 1});
    rich.reflectionImage = "mcubes.jpg";
    rich.transparency = 0.9;
    MemoryFiles services({});
    ClearSurfaceTable();
    Mesh first, second;
    parseObject(Span(WriteLwob(OneTrianglePerSurface({rich}))), "a.lwo", first);
    parseObject(Span(WriteLwob(OneTrianglePerSurface({SurfaceDef("Second")}))), "b.lwo", second);
    // The first load sets all four bits, so a plain smooth second load shows that none of them
    // were carried over.
    EXPECT_EQ(first.polygons[0].flags, POLY_SMOOTH | POLY_TEXTURED | POLY_REFLECTION | POLY_TRANSPARENT);
    EXPECT_EQ(second.polygons[0].flags, POLY_SMOOTH);
}

TEST(CompiledMeshWriter, CarriesItsOwnTextureCoordinatesAndFlags) {
    Model m;
    SurfaceDef skin("Skin");
    skin.colourMap = ImageMap{};
    skin.colourMap->image = "t003.jpg";
    skin.doubleSided = true;
    const int s = m.AddSurface(skin);
    const int plain = m.AddSurface(SurfaceDef("Plain"));
    m.AddFace({m.AddPoint({0, 0, 0}), m.AddPoint({1, 0, 0}), m.AddPoint({0, 1, 0})}, s);
    m.AddFace({m.AddPoint({0, 0, 1}), m.AddPoint({1, 0, 1}), m.AddPoint({0, 1, 1}), m.AddPoint({1, 1, 1})}, plain);
    // There is one uv pair per point, in AddPoint order: the skin triangle's three, then the
    // quad's four. Polygon 0's corner k is compared with uv[k].
    m.uv = {{0.25, 0.25}, {0.5, 0.125}, {0.75, 0.9}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
    MemoryFiles services({});
    Mesh mesh;
    parseCompiledMesh(Span(WriteCompiledMesh(m)), "drone.3d", mesh);
    ASSERT_EQ(mesh.polygons.size(), 2u);
    // The colour map makes the skin textured, and both surfaces are smooth by default. Only the
    // skin is double-sided.
    EXPECT_EQ(mesh.polygons[0].flags, POLY_TEXTURED | POLY_SMOOTH | POLY_DOUBLE_SIDED);
    EXPECT_EQ(mesh.polygons[1].flags, POLY_SMOOTH);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(mesh.polygons[0].u[size_t(k)], m.uv[size_t(k)].first, 1e-6);
        EXPECT_NEAR(mesh.polygons[0].v[size_t(k)], m.uv[size_t(k)].second, 1e-6);  // stored as 1 - v, turned back
    }
    // Only the skin names an image, and the texture list started empty when services was built, so
    // exactly one name is recorded.
    ASSERT_EQ(MemoryFiles::Textures().size(), 1u);
    EXPECT_EQ(MemoryFiles::Textures()[0], "t003.jpg");  // the base name with ".jpg"
}

TEST(CheckModel, RefusesWhatTheLoaderOrRendererCannotUse) {
    // A lambda, so that each case starts from a fresh, valid one-triangle model.
    auto base = [] {
        Model m;
        const int s = m.AddSurface(SurfaceDef("S"));
        m.AddFace({m.AddPoint({0, 0, 0}), m.AddPoint({1, 0, 0}), m.AddPoint({0, 1, 0})}, s);
        return m;
    };
    struct Case {
        const char* what;
        std::function<void(Model&)> change;
        const char* message;
    };
    // Each case breaks one thing, and CheckModel's message must name it. Index 7 points past the
    // three points. Turning smooth off on a surface without a map leaves it neither smooth nor
    // textured. The bent quad's fourth corner lies 0.1 off the z = 0 plane of the other three.
    const Case cases[] = {
        {"no polygons", [](Model& m) { m.faces.clear(); }, "no polygons"},
        {"28 corners", [](Model& m) { m.faces[0].points.assign(28, 0); }, "28 corners"},
        {"missing point", [](Model& m) { m.faces[0].points[1] = 7; }, "does not exist"},
        {"transparent without map", [](Model& m) { m.surfaces[0].transparency = 0.8; }, "no colour map"},
        {"neither smooth nor textured", [](Model& m) { m.surfaces[0].smooth = false; }, "neither smooth nor textured"},
        {"image not jpg", [](Model& m) { m.surfaces[0].reflectionImage = "sky.tga"; }, "name.jpg"},
        {"unknown projection",
         [](Model& m) {
             m.surfaces[0].colourMap = ImageMap{};
             m.surfaces[0].colourMap->type = "Cubic Image Map";
             m.surfaces[0].colourMap->image = "t001.jpg";
         },
         "Cubic Image Map"},
        {"not finite", [](Model& m) { m.points[0].x = NAN; }, "not finite"},
        {"bent quad",
         [](Model& m) {
             m.faces[0].points.push_back(m.AddPoint({1, 1, 0.1}));
         },
         "is not flat"},
    };
    // An empty string means the model is accepted.
    EXPECT_EQ(CheckModel(base()), "");
    for (const Case& c : cases) {
        Model m = base();
        c.change(m);
        EXPECT_NE(CheckModel(m).find(c.message), std::string::npos) << c.what << ": " << CheckModel(m);
    }
}

TEST(LwsWriter, NumbersAreShortAndExact) {
    // Rounded to six significant digits, with no trailing zeros. Negative zero and 1e-9 both print
    // as "0".
    const std::pair<double, const char*> cases[] = {
        {0, "0"}, {-0.0, "0"}, {1e-9, "0"}, {1.5, "1.5"}, {-90, "-90"}, {0.1234567, "0.123457"}, {1234.5678, "1234.57"}};
    for (auto [value, text] : cases) EXPECT_EQ(Number(value), text) << value;
}

TEST(LwsWriter, SceneReadsBackItemByItem) {
    Model box;
    AddBox(box, box.AddSurface(SurfaceDef("Box")), {1, 1, 1});
    // The files are keyed by bare name, while the scene's paths carry "Objects\". The loaded
    // object still comes back named box.lwo.
    std::map<std::string, std::vector<uint8_t>> files = {{"box.lwo", WriteLwob(box)}, {"target.lwo", WriteLwob(box)}};

    SceneDef s;
    s.name = "t.lws";
    s.lastFrame = 48;
    ObjectDef null;
    null.motion = Motion{};
    // The null gets two keys and repeats at the end. The key at 48 is linear and carries a third
    // vector, {2, 2, 2}. After loading, values[5] holds its third rotation, 60, and values[8] the
    // third entry of that third vector, 2.
    null.motion.endBehaviour = kEndRepeat;
    null.motion.Add(0, {1, 2, 3}, {10, 20, 30});
    null.motion.Add(48, {4, 5, 6}, {40, 50, 60}, {2, 2, 2}).linear = true;
    // The number Add returns is what other items give as their parent. After loading, this parent
    // reads as 0, just as the lamp's parent 2 reads as 1 and the child bone's 1 reads as 0.
    const int nullNumber = s.Add(null);
    ObjectDef boxObject;
    boxObject.path = "Objects\\box.lwo";
    boxObject.parent = nullNumber;
    boxObject.pivot = {0, 0.5, 0};
    boxObject.motion = Still({0, 1, 0});
    boxObject.dissolve = EnvelopeOf({{0, 1}, {12, 0}, {48, 0.25}});
    boxObject.metamorph = EnvelopeOf({{0, 0}, {24, 1}});
    // Morph target 3 is the third object added, target.lwo, which is the same box. The loader's
    // morph deltas therefore match the box's point count.
    boxObject.morphTarget = 3;
    boxObject.boneFalloffType = 3;
    BoneDef root;
    root.name = "Root";
    root.restDirection = {0, -90, 0};
    root.motion = Still({0, 0, 0}, {0, -90, 0});
    BoneDef child = root;
    child.name = "Child";
    child.restPosition = {0, 0, 1};
    child.restDirection = {0, 30, 0};
    child.limitedRange = true;
    child.maxRange = 2;
    child.parent = 1;
    child.motion = Still({0, 0, 1}, {0, 30, 0});
    boxObject.bones = {root, child};
    s.Add(boxObject);
    ObjectDef target;
    target.path = "Objects\\target.lwo";
    target.motion = Still({});
    target.dissolve = Constant(1);
    s.Add(target);
    // The colour {255, 128, 3} comes back as {63, 32, 0}: each channel divided by 4, with the
    // remainder dropped.
    s.lights.push_back(DistantLight("Sun", {255, 128, 3}, 1.25, 30, 40));
    LightDef lamp = PointLight("Lamp", {10, 20, 30}, 4, {1, 2, 3}, true);
    lamp.parent = 2;
    s.lights.push_back(lamp);
    s.lights.push_back(SpotLight("Spot", {255, 255, 255}, 2, {0, 5, 0}, {0, 90, 0}, true));
    s.camera = Still({0, 1, -10}, {5, 6, 7});
    // The scene is checked before it is written. Its text is copied into files before services is
    // built, because the constructor takes its own copy of the map.
    ASSERT_EQ(CheckScene(s), "");
    files["t.lws"] = [&] { const std::string t = WriteLws(s); return std::vector<uint8_t>(t.begin(), t.end()); }();

    MemoryFiles services(files);
    const Scene scene = LoadScene(files, "t.lws");
    // No warnings means the loader understood every line that was written.
    EXPECT_TRUE(MemoryFiles::Warnings().empty());
    EXPECT_EQ(scene.previewFirstFrame, 0);
    EXPECT_EQ(scene.previewLastFrame, 48);
    EXPECT_EQ(scene.framesPerSecond, 30.0f);
    ASSERT_EQ(scene.objectCount(), 3);
    EXPECT_EQ(scene.objects[0].name, "NULL");
    EXPECT_EQ(scene.objects[0].motion.endBehaviour, END_REPEAT);
    ASSERT_EQ(scene.objects[0].motion.keyCount(), 2);
    EXPECT_EQ(scene.objects[0].motion.keys[1].frame, 48);
    EXPECT_EQ(scene.objects[0].motion.keys[1].linear, 1);
    EXPECT_EQ(scene.objects[0].motion.keys[1].values[5], 60.0f);
    EXPECT_EQ(scene.objects[0].motion.keys[1].values[8], 2.0f);

    const SceneObject& b = scene.objects[1];
    EXPECT_EQ(b.name, "box.lwo");
    EXPECT_EQ(b.parent, 0);
    EXPECT_EQ(b.pivotPoint.y, 0.5f);
    EXPECT_EQ(b.hasDissolve, 1);
    EXPECT_EQ(b.dissolve.keyCount(), 3);
    EXPECT_EQ(b.hasMetamorph, 1);
    EXPECT_EQ(b.morphDeltas.size(), b.mesh.points.size());
    EXPECT_EQ(b.boneFalloffType, 3);
    ASSERT_EQ(b.bones.size(), 2u);
    EXPECT_EQ(b.bones[1].parent, 0);
    EXPECT_EQ(b.bones[1].limitedRange, 1);
    EXPECT_EQ(b.bones[1].maxRange, 2.0f);
    EXPECT_EQ(b.bones[1].restDirection.y, 30.0f);
    EXPECT_EQ(scene.objects[2].dissolve.keyCount(), 1);  // a constant is written as a number
    EXPECT_EQ(scene.objects[2].dissolve.keys[0].values[0], 1.0f);

    ASSERT_EQ(scene.lightCount(), 3);
    EXPECT_EQ(scene.lights[0].type, 0);
    EXPECT_EQ(scene.lights[0].colour[0], 63);
    EXPECT_EQ(scene.lights[0].colour[1], 32);
    EXPECT_EQ(scene.lights[0].colour[2], 0);
    EXPECT_EQ(scene.lights[0].intensity.keys[0].values[0], 1.25f);
    EXPECT_EQ(scene.lights[0].lensFlare, 0);
    EXPECT_EQ(scene.lights[1].type, 1);
    EXPECT_EQ(scene.lights[1].parent, 1);
    EXPECT_EQ(scene.lights[1].lensFlare, 1);
    EXPECT_EQ(scene.lights[2].type, 2);
    EXPECT_EQ(scene.lights[2].motion.keys[0].values[4], 90.0f);
    // The camera stands at {0, 1, −10} with rotation {5, 6, 7}. values[2] is therefore −10 and
    // values[5] is 7.
    EXPECT_EQ(scene.camera.motion.keys[0].values[2], -10.0f);
    EXPECT_EQ(scene.camera.motion.keys[0].values[5], 7.0f);
}

TEST(CheckScene, RefusesWhatTheLoaderWouldMisread) {
    auto base = [] {
        SceneDef s;
        s.name = "t.lws";
        ObjectDef o;
        o.path = "Objects\\box.lwo";
        o.motion = Still({});
        s.Add(o);
        s.lights.push_back(DistantLight("Sun", {255, 255, 255}, 1, 0, 0));
        return s;
    };
    struct Case {
        const char* what;
        std::function<void(SceneDef&)> change;
        const char* message;
    };
    // Each case breaks one thing in a valid one-object scene, and CheckScene's message must
    // contain the given words. A second key at frame 0 makes the key frames stop increasing.
    // "AddBone" and names with spaces cannot be read back as one name token. A dissolve envelope
    // built with Still has 9 channels.
    const Case cases[] = {
        {"parent out of range", [](SceneDef& s) { s.objects[0].parent = 2; }, "parent 2 does not exist"},
        {"own parent", [](SceneDef& s) { s.objects[0].parent = 1; }, "parent 1 does not exist"},
        {"morph target out of range", [](SceneDef& s) { s.objects[0].morphTarget = 5; }, "morph target 5"},
        {"metamorph without target", [](SceneDef& s) { s.objects[0].metamorph = Constant(0.5); }, "without a morph target"},
        {"keys out of order",
         [](SceneDef& s) {
             s.objects[0].motion.Add(0, {1, 1, 1});
         },
         "do not increase"},
        {"no keys", [](SceneDef& s) { s.camera.keys.clear(); }, "no keys"},
        {"repeat of no length", [](SceneDef& s) { s.camera.endBehaviour = kEndRepeat; }, "repeats with no length"},
        {"light named like a keyword", [](SceneDef& s) { s.lights[0].name = "AddBone"; }, "not one name token"},
        {"light name with a space", [](SceneDef& s) { s.lights[0].name = "Sun light"; }, "not one name token"},
        {"path with a space", [](SceneDef& s) { s.objects[0].path = "Objects\\my box.lwo"; }, "not one name token"},
        {"light colour", [](SceneDef& s) { s.lights[0].colour[1] = 300; }, "colour outside"},
        {"bones on a null", [](SceneDef& s) {
             s.objects[0].path.clear();
             BoneDef bone;
             bone.name = "B";
             bone.motion = Still({});
             s.objects[0].bones.push_back(bone);
         }, "null object cannot have bones"},
        {"falloff type", [](SceneDef& s) { s.objects[0].boneFalloffType = 5; }, "falloff type 5"},
        {"envelope of nine channels", [](SceneDef& s) { s.objects[0].dissolve = Still({}); }, "9 channels"},
    };
    // An empty string means the scene is accepted.
    EXPECT_EQ(CheckScene(base()), "");
    for (const Case& c : cases) {
        SceneDef s = base();
        c.change(s);
        const std::string why = CheckScene(s);
        EXPECT_NE(why.find(c.message), std::string::npos) << c.what << ": \"" << why << "\"";
    }
}

// Scene render: visibility, lights, saturation, parent chains, camera, bones, the two passes,
// flares, and the scene's metaballs.
#include "render/scenerender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/failure.h"
#include "render/driver.h"
#include "render/scenemetaballs.h"
#include "scene/scene.h"

namespace {

using namespace render_test;

// A motion that stays at position, heading/pitch/bank and scale.
MotionChannel Still(Vec3 position, Vec3 hpb = {}, Vec3 scale = {1, 1, 1}) {
    // The nine channel values go into the single key in the order position, heading/pitch/bank,
    // scale, matching the parameter order of Still.
    MotionChannel m;
    allocateKeys(m, 1, 0);
    m.channelCount = 9;
    const float v[9] = {position.x, position.y, position.z, hpb.x, hpb.y, hpb.z, scale.x, scale.y, scale.z};
    for (int i = 0; i < 9; ++i) m.keys[0].values[i] = v[i];
    return m;
}

// One key with one channel, used here for light intensity, dissolve and metamorph envelopes.
Envelope Constant(float value) {
    Envelope e;
    allocateKeys(e, 1, 0);
    e.channelCount = 1;
    e.keys[0].values[0] = value;
    return e;
}

// One object at `at` with one point at its origin (normal given) and a triangle.
SceneObject& AddObject(Scene& scene, Vec3 at, Vec3 normal = {0, 0, -1}) {
    // The returned reference points into scene.objects, so a later AddObject or emplace_back may
    // move the vector and leave it dangling; the tests finish with one object before adding the
    // next.
    SceneObject& o = scene.objects.emplace_back();
    // The name counts the objects already in the scene, so the first is thing1.lwo and the second
    // thing2.lwo, which the recorded call lists rely on.
    o.name = "thing" + std::to_string(scene.objects.size()) + ".lwo";
    o.motion = Still(at);
    // Point 0 sits at the object's origin and is the one the lighting and transform tests read;
    // points 1 and 2 only make the triangle.
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, -1, 0}}) {
        MeshPoint m;
        m.position = p;
        m.normal = normal;
        o.mesh.points.push_back(m);
    }
    MeshPolygon triangle;
    triangle.flags = POLY_SMOOTH;
    triangle.vertices = {0, 1, 2};
    triangle.u = triangle.v = {0, 0, 0};
    o.mesh.polygons.push_back(triangle);
    return o;
}

// All three colour channels get the same value, so a test can read any channel, and the flare
// hooks can tell lights apart by colour[0].
SceneLight& AddLight(Scene& scene, int type, float intensity, int colour, Vec3 at = {}, Vec3 hpb = {}) {
    SceneLight& l = scene.lights.emplace_back();
    l.type = type;
    l.motion = Still(at, hpb);
    l.intensity = Constant(intensity);
    l.colour[0] = l.colour[1] = l.colour[2] = colour;
    return l;
}

Scene WithCamera(Vec3 at = {}, Vec3 hpb = {}) {
    Scene scene;
    scene.camera.motion = Still(at, hpb);
    return scene;
}

// Records the driver calls RenderScene makes.
struct Recorder {
    // The driver hooks are plain static functions, so the record lives in one static vector that
    // every RecordingDriver clears when it is built.
    static inline std::vector<std::string> calls;
    // Only an opaque, multi-vertex polygon records the bare object name, which is what the
    // dissolve test looks for.
    static void Draw(const SceneObject& o, const MeshPolygon& p, RenderView&, const Scene&) {
        calls.push_back(o.name + (p.flags & POLY_TRANSPARENT ? " transparent" : "") +
                        (p.vertices.size() == 1 ? " point" : ""));
    }
    static void Begin() { calls.push_back("begin"); }
    static void End() { calls.push_back("end"); }
    static void Pass(int n) { calls.push_back("pass " + std::to_string(n)); }
    static void PointFlare(const SceneLight& l, RenderView&) { calls.push_back("point flare " + std::to_string(l.colour[0])); }
    static void SpotFlare(const SceneLight& l, RenderView&) { calls.push_back("spot flare " + std::to_string(l.colour[0])); }
};

struct RecordingDriver : DriverFixture {
    RecordingDriver() {
        Recorder::calls.clear();
        Driver.drawPolygon = Recorder::Draw;
        Driver.beginFrame = Recorder::Begin;
        Driver.endFrame = Recorder::End;
        Driver.setPass = Recorder::Pass;
        Driver.drawPointFlare = Recorder::PointFlare;
        Driver.drawSpotFlare = Recorder::SpotFlare;
    }
    ~RecordingDriver() { InstallRenderDriver(nullptr); }
};

// Dissolve at 0.5 or above hides the object, and so does NaN; with hasDissolve at 0 the envelope
// is ignored even at 0.9. DissolveHides must agree with what RenderScene drew.
TEST(RenderScene, DissolveOfOneHalfOrMoreHides) {
    struct Case { const char* name; bool hasDissolve; float dissolve; bool drawn; };
    const Case cases[] = {
        {"0.5", true, 0.5f, false},       {"0.4999", true, 0.4999f, true}, {"-1.0", true, -1.0f, true},
        {"1.0", true, 1.0f, false},       {"NaN", true, NAN, false},      {"no envelope", false, 0.9f, true},
    };
    for (const Case& c : cases) {
        // A fresh RecordingDriver per case empties the shared call list, so one case's calls
        // cannot leak into the next.
        RecordingDriver d;
        Scene scene = WithCamera();
        SceneObject& o = AddObject(scene, {0, 0, 10});
        o.hasDissolve = c.hasDissolve ? 1 : 0;
        o.dissolve = Constant(c.dissolve);
        RenderScene(scene, 0, View);
        const bool drawn = std::find(Recorder::calls.begin(), Recorder::calls.end(), o.name) != Recorder::calls.end();
        EXPECT_EQ(drawn, c.drawn) << c.name;
        if (c.hasDissolve) {
            EXPECT_EQ(DissolveHides(c.dissolve), !c.drawn) << c.name;
        }
    }
}

TEST(RenderScene, LightTypesGiveTheirFactors) {
    // One point at view (0, 0, 10) with the given normal; each light alone, colour 40.
    struct Case { const char* name; int type; float intensity; Vec3 normal; Vec3 lightAt; uint32_t lit; };
    // For a distant light the cases fit intensity × (1 − n·D) × colour: n·D = −1 in front gives 1
    // × 2 × 40 = 80. For a point light they fit intensity ÷ distance × colour: 10 ÷ 5 × 40 = 80.
    // The spot case placed at x = −17.3205 lies 60 degrees off the axis, since 17.3205 ÷ 10 is tan
    // 60°.
    const Case cases[] = {
        {"distant, behind the surface (n·D = 1)", 0, 1, {0, 0, 1}, {}, 0},
        {"distant, at right angles", 0, 1, {1, 0, 0}, {}, 40},
        {"distant, in front", 0, 1, {0, 0, -1}, {}, 80},
        {"distant, half intensity in front", 0, 0.5f, {0, 0, -1}, {}, 40},
        {"point, 10 away, facing it", 1, 10, {0, 0, -1}, {0, 0, 0}, 40},
        {"point, 5 away", 1, 10, {0, 0, -1}, {0, 0, 5}, 80},
        {"point, facing away", 1, 10, {0, 0, 1}, {0, 0, 0}, 0},
        {"point, on the point", 1, 10, {0, 0, -1}, {0, 0, 10}, 0},
        {"spot, on its axis", 2, 1, {0, 0, -1}, {0, 0, 0}, 66},  // 1.5 × 1.1029 × 40
        {"spot, 60 degrees off its axis", 2, 1, {0, 0, -1}, {-17.3205f, 0, 0}, 0},
        {"unknown type", 7, 1, {0, 0, -1}, {}, 0},
    };
    for (const Case& c : cases) {
        RecordingDriver d;
        Scene scene = WithCamera();
        AddObject(scene, {0, 0, 10}, c.normal);
        AddLight(scene, c.type, c.intensity, 40, c.lightAt);
        RenderScene(scene, 0, View);
        const MeshPoint& p = scene.objects[0].mesh.points[0];
        // Channels 0 and 2 are both checked, so a light must reach every channel, not just the
        // first.
        EXPECT_EQ(p.lit[0], c.lit) << c.name;
        EXPECT_EQ(p.lit[2], c.lit) << c.name;
    }
}

// The two lights give 252 + 2 = 254. The third adds 2 × 1 × 63 = 126, and the total of 380 is
// clamped to 255.
TEST(RenderScene, LightsAddUpAndSaturateAt255) {
    RecordingDriver d;
    Scene scene = WithCamera();
    AddObject(scene, {0, 0, 10});
    AddLight(scene, 0, 2, 63);  // 2 × 2 × 63 = 252
    AddLight(scene, 0, 0.02f, 63);  // + 2
    RenderScene(scene, 0, View);
    EXPECT_EQ(scene.objects[0].mesh.points[0].lit[0], 254u);
    AddLight(scene, 0, 1, 63);
    RenderScene(scene, 0, View);
    EXPECT_EQ(scene.objects[0].mesh.points[0].lit[0], 255u);
    // A scene with no lights leaves points at 0, so there is no ambient term.
    Scene dark = WithCamera();
    AddObject(dark, {0, 0, 10});
    RenderScene(dark, 0, View);
    EXPECT_EQ(dark.objects[0].mesh.points[0].lit[1], 0u) << "no light, no ambient";
}

// Every object's opaque polygons are drawn in pass 0, then the transparent and point polygons in
// pass 1. The pass goes back to 0 before the frame ends. Flares are drawn last, and only for point
// and spot lights with lensFlare set, so lights 33 and 44 draw none.
TEST(RenderScene, TransparentPolygonsAndPointsComeAfterEveryOpaqueOne) {
    RecordingDriver d;
    Scene scene = WithCamera();
    SceneObject& first = AddObject(scene, {0, 0, 10});
    // A copy of the triangle, so setting the transparent flag leaves the original opaque; the copy
    // is put first in the list yet still drawn after thing2's opaque triangle.
    MeshPolygon glass = first.mesh.polygons[0];
    glass.flags |= POLY_TRANSPARENT;
    first.mesh.polygons.insert(first.mesh.polygons.begin(), glass);
    // A polygon with a single vertex is recorded as a point.
    MeshPolygon point;
    point.vertices = {1};
    first.mesh.polygons.push_back(point);
    AddObject(scene, {0, 0, 12});
    AddLight(scene, 1, 1, 11, {}).lensFlare = 1;
    AddLight(scene, 2, 1, 22, {}).lensFlare = 1;
    AddLight(scene, 0, 1, 33, {}).lensFlare = 1;
    AddLight(scene, 1, 1, 44, {}).lensFlare = 0;
    RenderScene(scene, 0, View);
    const std::vector<std::string> expected = {
        "begin", "pass 0", "thing1.lwo", "thing2.lwo", "pass 1", "thing1.lwo transparent", "thing1.lwo point",
        "pass 0", "end", "point flare 11", "spot flare 22"};
    EXPECT_EQ(Recorder::calls, expected);
}

TEST(RenderScene, ParentChainsRotateOffsetsAndScale) {
    RecordingDriver d;
    Scene scene = WithCamera();
    // The parent at (10, 0, 0) turned 90 degrees in heading (local +z to world +x), scaled 2,
    // pivot (1, 0, 0); the child at (2, 0, 0) in the parent's frame.
    SceneObject& parent = AddObject(scene, {10, 0, 0});
    parent.motion = Still({10, 0, 0}, {90, 0, 0}, {2, 2, 2});
    parent.pivotPoint = {1, 0, 0};
    SceneObject& child = AddObject(scene, {2, 0, 0});
    // Parent index 0 is scene.objects[0], the parent added just above.
    child.parent = 0;
    RenderScene(scene, 0, View);
    // Offset (2 - 1, 0, 0) × 2 = (2, 0, 0); local +x turns to world -z: (10, 0, -2).
    const Vec3 origin = scene.objects[1].mesh.points[0].transformedPosition;
    // The camera is at the origin and unturned, so view coordinates equal world ones here, as the
    // second half of the camera test bears out.
    EXPECT_NEAR(origin.x, 10, 1e-5);
    EXPECT_NEAR(origin.y, 0, 1e-5);
    EXPECT_NEAR(origin.z, -2, 1e-5);
    // The child's point (1, 0, 0), scaled by the accumulated 2 and turned: (10, 0, -4).
    const Vec3 p = scene.objects[1].mesh.points[1].transformedPosition;
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.z, -4, 1e-5);
}

// Objects 0 and 1 name each other as parent; RenderScene must throw ShowFailure instead of walking
// the chain for ever.
TEST(RenderScene, ACycleOfParentsEndsTheProgram) {
    RecordingDriver d;
    Scene scene = WithCamera();
    AddObject(scene, {0, 0, 10}).parent = 1;
    AddObject(scene, {0, 0, 10}).parent = 0;
    EXPECT_THROW(RenderScene(scene, 0, View), ShowFailure);
}

TEST(RenderScene, TheCameraTurnsTheWorldIntoView) {
    RecordingDriver d;
    // A world point at (10, 0, 0) should land 10 ahead on view z.
    Scene scene = WithCamera({0, 0, 0}, {90, 0, 0});  // looking along world +x
    AddObject(scene, {10, 0, 0});
    RenderScene(scene, 0, View);
    const Vec3 p = scene.objects[0].mesh.points[0].transformedPosition;
    EXPECT_NEAR(p.x, 0, 1e-4);  // the degree constant is a little short of pi/180
    EXPECT_NEAR(p.z, 10, 1e-5);
    // Moving the camera back to z = −10 puts an object at the origin 10 ahead: view z = 0 − (−10).
    Scene moved = WithCamera({0, 0, -10});
    AddObject(moved, {0, 0, 0});
    RenderScene(moved, 0, View);
    EXPECT_NEAR(moved.objects[0].mesh.points[0].transformedPosition.z, 10, 1e-5);
}

TEST(RenderScene, APointWeightedZeroByTheFirstBoneAndOneByTheSecond) {
    RecordingDriver d;
    Scene scene = WithCamera();
    SceneObject& o = AddObject(scene, {0, 0, 0});
    // Bones deform from restPoints, so they start as a copy of the mesh points, and then point 0
    // is moved away from its mesh position.
    o.restPoints = o.mesh.points;
    o.restPoints[0].position = {0.5f, 0.25f, 4};
    for (int b = 0; b < 2; ++b) {
        SceneBone& bone = o.bones.emplace_back();
        // Weights are indexed by point. Only point 0 differs between the bones, so the first
        // bone's far-off position (7, 7, 7) must have no effect on it.
        bone.weights = {b == 0 ? 0.0f : 1.0f, 1, 1};
        bone.motion = Still(b == 0 ? Vec3{7, 7, 7} : Vec3{1, 2, 3});
    }
    RenderScene(scene, 0, View);
    // rest + (rest + the second bone's position): (0.5, 0.25, 4) + (1.5, 2.25, 7).
    const Vec3 p = o.mesh.points[0].transformedPosition;
    EXPECT_NEAR(p.x, 2.0f, 1e-5);
    EXPECT_NEAR(p.y, 2.5f, 1e-5);
    EXPECT_NEAR(p.z, 11.0f, 1e-5);
}

TEST(RenderScene, MetamorphMovesPointsTowardsTheTarget) {
    RecordingDriver d;
    Scene scene = WithCamera();
    SceneObject& o = AddObject(scene, {0, 0, 0});
    o.restPoints = o.mesh.points;
    // All three points get a z delta of 10. At metamorph 0.25, point 1, which rests at z = 0,
    // moves to 0.25 × 10 = 2.5.
    o.morphDeltas.assign(3, MorphDelta{{0, 0, 10}, {0, 0, 0}});
    o.hasMetamorph = 1;
    o.metamorph = Constant(0.25f);
    RenderScene(scene, 0, View);
    EXPECT_NEAR(o.mesh.points[1].transformedPosition.z, 2.5f, 1e-6);
}

// ---- the scene's metaballs ----

struct MetaballScene : RecordingDriver {
    // Members are built before the constructor body runs, so this archive with mcubes.tga already
    // exists when PrepareSceneMetaballs is called.
    TempArchive archive{{{"mcubes.tga", Tga(256, 256, [](int x, int y) { return uint32_t(x ^ y); })}}};
    MetaballScene() {
        PrepareSceneMetaballs();
        SceneBalls.approximate = false;
    }
    // SceneBalls is global, so clearing prepared keeps a later test from seeing this fixture's
    // field.
    ~MetaballScene() { SceneBalls.prepared = false; }
};

// A metaball object gets no mesh of its own. The tests read the generated polygons from the
// mcube.lwo object.
void AddMetaball(Scene& scene, const char* name, Vec3 at) {
    SceneObject& o = scene.objects.emplace_back();
    o.name = name;
    o.metaball = 1;
    o.motion = Still(at);
}

TEST(SceneMetaballs, BallsListedAfterTheCubeShowOneFrameLate) {
    MetaballScene m;
    Scene late = WithCamera(), early = WithCamera();
    AddMetaball(late, "mcube.lwo", {});
    AddMetaball(late, "mball.lwo", {0.3f, 0.2f, 0.1f});
    AddMetaball(early, "mball.lwo", {0.3f, 0.2f, 0.1f});
    AddMetaball(early, "mcube.lwo", {});

    // The scene field starts empty: the first frame shows nothing, not even the base field's
    // floor, and the ball placed after the cube is not in it yet.
    RenderScene(late, 0, View);
    // Frame 0 of the late scene leaves the cube empty, and frame 1 shows the floor plus the ball.
    EXPECT_EQ(late.objects[0].mesh.polygons.size(), 0u);
    RenderScene(late, 1, View);
    const size_t floorAndBall = late.objects[0].mesh.polygons.size();
    // Every generated polygon has its own three points.
    EXPECT_EQ(late.objects[0].mesh.points.size(), 3 * floorAndBall);

    ClearField(SceneBalls.field);  // the scene field as it starts
    RenderScene(early, 0, View);
    // In the early scene the cube is objects[1], because the ball comes first.
    const size_t ballOnly = early.objects[1].mesh.polygons.size();
    EXPECT_GT(ballOnly, 20u) << "a ball placed before the cube shows at once";
    EXPECT_GT(floorAndBall, ballOnly + 100) << "the floor of the base field";
    RenderScene(early, 1, View);
    // From frame 1 on, both orders give the same polygon count.
    EXPECT_EQ(early.objects[1].mesh.polygons.size(), floorAndBall);
    const MeshPolygon& p = early.objects[1].mesh.polygons[0];
    // Generated polygons are textured with texture 0, and their points keep zero normals.
    EXPECT_EQ(p.flags, POLY_TEXTURED);
    EXPECT_EQ(p.colourTexture, 0);
    EXPECT_EQ(early.objects[1].mesh.points[0].normal, (Vec3{0, 0, 0}));
}

TEST(SceneMetaballs, BaseFieldIsAFloorThatRisesTowardsTopAndBottom) {
    MetaballScene m;
    // The index reads cell (3, j, 5) of a grid 24 cells wide with 576 = 24 × 24 cells per layer.
    // The expected values fit 1/j + 1/(24 − j): j = 12 gives 1/12 + 1/12, and j = 0 divides by
    // zero, giving infinity.
    auto value = [](int j) { return SceneBalls.base.cells[size_t(3 + 24 * j + 576 * 5)].value; };
    EXPECT_TRUE(std::isinf(value(0)));
    EXPECT_NEAR(value(1), 1 / 23.0 + 1, 1e-5);
    EXPECT_NEAR(value(12), 1 / 12.0 + 1 / 12.0, 1e-5);
    EXPECT_NEAR(value(23), 1 + 1 / 23.0, 1e-5);
    // SurfaceLevel is pinned to an exact bit pattern, so any change, even in its last bit, fails.
    EXPECT_EQ(std::bit_cast<uint32_t>(SurfaceLevel()), 0x3F4CCCCDu);
}

TEST(SceneMetaballs, WithoutTheSceneFieldMetaballObjectsAreSkipped) {
    RecordingDriver d;
    // There is no MetaballScene fixture here; prepared is cleared by hand, so the cube must stay
    // without polygons.
    SceneBalls.prepared = false;
    Scene scene = WithCamera();
    AddMetaball(scene, "mball.lwo", {});
    AddMetaball(scene, "mcube.lwo", {});
    RenderScene(scene, 0, View);
    EXPECT_TRUE(scene.objects[1].mesh.polygons.empty());
}

}  // namespace

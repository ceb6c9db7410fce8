// The forged scenes as the show will load them: every feature the loaders and renderer support
// is used somewhere, walk2 repeats without a seam, the model file reads back, bad recipes stop
// the forge with a clear reason, and two runs give the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "helpers.h"
#include "scene/mesh.h"
#include "scene/object.h"
#include "tools/forge/scenes/lwo_writer.h"
#include "tools/forge/scenes/mac_format.h"
#include "tools/forge/scenes/recipes.h"
#include "tools/forge/scenes/shapes.h"
#include "tools/forge/scenes/textures.h"

using namespace forge3d;

namespace {

// Shared fixture. SetUpTestSuite builds the scene set once for the whole suite into static
// pointers, and TearDownTestSuite frees them. Tests only read *set_, and any test that alters a
// set works on a copy, so the order of tests does not matter.
class ForgedScenes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lengths_ = new SceneLengths(TimelineLengths());
        set_ = new SceneSet;
        std::string error;
        // MakeScenes fills set_ from the timeline lengths, which the checks later compare against
        // the scenes' preview frames.
        ASSERT_TRUE(MakeScenes(*lengths_, *set_, error)) << error;
    }
    static void TearDownTestSuite() {
        delete set_;
        delete lengths_;
    }
    static std::vector<Scene> LoadAll(const SceneSet& set) {
        const auto files = FilesOf(set);
        // services installs the set's files for as long as it lives, so every LoadScene below
        // reads from memory.
        MemoryFiles services(files);
        std::vector<Scene> scenes;
        // Scenes come back in kShowScenes order. Tests rely on this order when they take index 2
        // as walk2 and line scenes up with the expected lengths.
        for (const char* name : kShowScenes) scenes.push_back(LoadScene(files, name));
        // The streamed message is only evaluated when the expectation fails, so front() is never
        // called on an empty warning list.
        EXPECT_TRUE(MemoryFiles::Warnings().empty()) << MemoryFiles::Warnings().front();
        return scenes;
    }
    static SceneLengths* lengths_;
    static SceneSet* set_;
};
SceneLengths* ForgedScenes::lengths_ = nullptr;
SceneSet* ForgedScenes::set_ = nullptr;

// The channel is taken by value, so evaluating it leaves the caller's channel, often part of a
// const scene, untouched. The first three values are the position.
Vec3 PositionAt(MotionChannel m, float frame) {
    evaluateMotion(m, frame);
    return {m.values[0], m.values[1], m.values[2]};
}

}  // namespace

TEST_F(ForgedScenes, EveryMemberReadsBackAndPassesTheForgesChecks) {
    std::string error;
    EXPECT_TRUE(CheckScenes(*set_, *lengths_, error)) << error;
    for (const char* name : kShowScenes) EXPECT_NE(set_->Find(name), nullptr) << name;
}

// Every flag is OR-ed across all objects of all scenes, so one occurrence anywhere in the show is
// enough to cover that feature.
TEST_F(ForgedScenes, TogetherTheyUseEveryFeature) {
    const std::vector<Scene> scenes = LoadAll(*set_);
    std::set<int> lightTypes, flaredTypes;
    bool weightedBones = false, morph = false, dissolveEnvelope = false, pointPolygons = false, transparent = false,
         doubleSided = false, reflection = false, pivotedChild = false, nullObject = false, compiledMesh = false;
    for (const Scene& scene : scenes) {
        for (const SceneObject& o : scene.objects) {
            if (!o.bones.empty() && !o.mesh.points.empty()) {
                // Points share their weight between bones somewhere (joints), all add up to 1.
                for (size_t p = 0; p < o.mesh.points.size(); ++p) {
                    int holding = 0;
                    // A bone counts as holding a point only above 0.05, so a trace weight does not
                    // make every point look like a joint.
                    for (const SceneBone& b : o.bones) holding += b.weights[p] > 0.05f;
                    weightedBones |= holding >= 2;
                }
            }
            // A morph counts only with one delta per point and more than one key, so that it
            // actually changes the mesh over time.
            morph |= o.hasMetamorph && o.morphDeltas.size() == o.mesh.points.size() && o.metamorph.keyCount() > 1;
            dissolveEnvelope |= o.hasDissolve && o.dissolve.keyCount() > 1;
            // A pivoted child needs both a parent and a pivot away from the origin.
            pivotedChild |= o.parent != kNone && (o.pivotPoint.x != 0 || o.pivotPoint.y != 0 || o.pivotPoint.z != 0);
            nullObject |= o.name == "NULL";
            // An object named drone.lwo that loads with polygons while no member of that name
            // exists in the set. Its mesh must therefore come from something other than a forged
            // .lwo member.
            compiledMesh |= o.name == "drone.lwo" && !o.mesh.polygons.empty() && !set_->Find("drone.lwo");
            for (const MeshPolygon& p : o.mesh.polygons) {
                // A one-vertex polygon without texture is drawn as a point.
                pointPolygons |= p.vertexCount() == 1 && !(p.flags & POLY_TEXTURED);
                transparent |= (p.flags & POLY_TRANSPARENT) != 0;
                doubleSided |= (p.flags & POLY_DOUBLE_SIDED) != 0;
                reflection |= (p.flags & POLY_REFLECTION) != 0;
            }
        }
        for (const SceneLight& l : scene.lights) {
            lightTypes.insert(l.type);
            if (l.lensFlare) flaredTypes.insert(l.type);
        }
    }
    EXPECT_TRUE(weightedBones);
    EXPECT_TRUE(morph);
    EXPECT_TRUE(dissolveEnvelope);
    EXPECT_TRUE(pointPolygons);
    EXPECT_TRUE(transparent);
    EXPECT_TRUE(doubleSided);
    EXPECT_TRUE(reflection);
    EXPECT_TRUE(pivotedChild);
    EXPECT_TRUE(nullObject);
    EXPECT_TRUE(compiledMesh);
    EXPECT_EQ(lightTypes, (std::set<int>{0, 1, 2}));
    // Lens flares must appear on light types 1 and 2 but not on type 0.
    EXPECT_EQ(flaredTypes, (std::set<int>{1, 2}));  // point and spot lights with lens flares

    // The three image map kinds, read from the objects' own surfaces.
    std::set<std::string> mapKinds;
    MemoryFiles services(FilesOf(*set_));
    for (const ForgedMember& m : set_->members) {
        // The size check keeps substr in range and also skips a bare ".lwo".
        if (m.name.size() < 5 || m.name.substr(m.name.size() - 4) != ".lwo") continue;
        // Each object starts from an empty surface table, which the polygons' surface numbers then
        // index.
        ClearSurfaceTable();
        Mesh mesh;
        parseObject(m.bytes, m.name, mesh);
        std::set<int> used;
        for (const MeshPolygon& p : mesh.polygons)
            if (p.flags & POLY_TEXTURED) used.insert(p.surface);
        // Only surfaces used by textured polygons count towards the map kinds found.
        for (int s : used) mapKinds.insert(surfaceTable[size_t(s)].textureType);
    }
    EXPECT_EQ(mapKinds, (std::set<std::string>{"Planar Image Map", "Cylindrical Image Map", "Spherical Image Map"}));
}

TEST_F(ForgedScenes, EveryTextureIsInTheTable) {
    LoadAll(*set_);
    const auto files = FilesOf(*set_);
    // The scenes are loaded again under this test's own MemoryFiles. Textures() then lists the
    // texture names the scenes requested, and each must be in the table.
    MemoryFiles services(files);
    for (const char* name : kShowScenes) LoadScene(files, name);
    ASSERT_FALSE(MemoryFiles::Textures().empty());
    for (const std::string& t : MemoryFiles::Textures()) EXPECT_NE(FindSceneTexture(t), nullptr) << t;
    // And every entry of the table is used, with a description where the picture is new.
    for (const SceneTexture& t : SceneTextures()) {
        bool used = false;
        // Table entries are stored without an extension, so they are matched against requested
        // names by adding ".jpg".
        for (const std::string& name : MemoryFiles::Textures()) used |= name == std::string(t.name) + ".jpg";
        EXPECT_TRUE(used) << t.name;
        // An entry must either be a picture the show already has, or carry a description of how it
        // should look.
        EXPECT_TRUE(t.showPicture || !t.look.empty()) << t.name;
    }
}

TEST_F(ForgedScenes, SceneLengthsFollowTheTimeline) {
    const std::vector<Scene> scenes = LoadAll(*set_);
    // The order follows kShowScenes: the four walk scenes, the four fluga scenes, then ide. The
    // loop below relies on LoadAll returning exactly this many scenes.
    const int expected[] = {lengths_->walk[0],  lengths_->walk[1],  lengths_->walk[2],  lengths_->walk[3], lengths_->fluga[0],
                            lengths_->fluga[1], lengths_->fluga[2], lengths_->fluga[3], lengths_->ide};
    for (size_t i = 0; i < scenes.size(); ++i) {
        EXPECT_EQ(scenes[i].previewFirstFrame, 0) << kShowScenes[i];
        EXPECT_EQ(scenes[i].previewLastFrame, expected[i]) << kShowScenes[i];
        EXPECT_EQ(scenes[i].framesPerSecond, 30.0f) << kShowScenes[i];
    }
}

TEST_F(ForgedScenes, Walk2RepeatsWithoutASeam) {
    // Index 2 is walk2 because LoadAll keeps kShowScenes order.
    Scene walk2 = LoadAll(*set_)[2];
    const float last = float(walk2.previewLastFrame);
    // Every channel that moves repeats at the scene's last frame.
    auto repeats = [&](const MotionChannel& m, const std::string& what) {
        // A channel with fewer than two keys does not move, so its end behaviour does not matter.
        if (m.keyCount() < 2) return;
        EXPECT_EQ(m.endBehaviour, END_REPEAT) << what;
        EXPECT_EQ(m.lastFrame, walk2.previewLastFrame) << what;
    };
    const SceneObject* walker = nullptr;
    for (const SceneObject& o : walk2.objects) {
        repeats(o.motion, o.name);
        for (const SceneBone& b : o.bones) repeats(b.motion, o.name + " bone");
        // The last object that has bones is taken as the walking figure.
        if (!o.bones.empty()) walker = &o;
    }
    for (const SceneLight& l : walk2.lights) repeats(l.motion, "light");
    repeats(walk2.camera.motion, "camera");
    ASSERT_NE(walker, nullptr);

    // The pose at the end is the pose at the start ...
    for (const SceneBone& b : walker->bones) {
        MotionChannel at0 = b.motion, atEnd = b.motion;
        evaluateMotion(at0, 0);
        evaluateMotion(atEnd, last);
        // All nine values of each bone channel must match at frame 0 and at the last frame, so the
        // cycle restarts without a jump.
        for (int c = 0; c < 9; ++c) EXPECT_NEAR(at0.values[c], atEnd.values[c], 1e-4);
    }
    // ... the figure and the camera have moved on together ...
    const Vec3 walked = PositionAt(walker->motion, last) - PositionAt(walker->motion, 0);
    const Vec3 filmed = PositionAt(walk2.camera.motion, last) - PositionAt(walk2.camera.motion, 0);
    EXPECT_NEAR(walked.z, filmed.z, 1e-4);
    EXPECT_NEAR(walked.x, filmed.x, 1e-4);
    // ... by a whole number of column spacings, so the hall looks the same.
    std::vector<float> columns;
    for (const SceneObject& o : walk2.objects)
        if (o.name == "column.lwo" && o.motion.keys[0].values[0] > 0) columns.push_back(o.motion.keys[0].values[2]);
    ASSERT_GT(columns.size(), 4u);
    std::sort(columns.begin(), columns.end());
    // The spacing is taken from the two nearest columns of that row.
    const float spacing = columns[1] - columns[0];
    EXPECT_GT(walked.z, spacing);
    // std::remainder gives a result between -spacing/2 and spacing/2. A walk slightly short of a
    // whole multiple therefore still lands near 0, where fmod would give nearly one spacing. For
    // example, walking 11.999 with spacing 4 gives -0.001.
    EXPECT_NEAR(std::remainder(walked.z, spacing), 0.0, 1e-3);
    // Past the last frame, whole frames modulo the length: frame L + 30 shows frame 30.
    MotionChannel m = walker->bones[3].motion;
    // The extra half frame must be dropped, since the value is compared exactly with the value at
    // frame 30.
    evaluateMotion(m, last + 30.5f);
    const float after = m.values[4];
    evaluateMotion(m, 30);
    EXPECT_EQ(after, m.values[4]);
}

TEST_F(ForgedScenes, ModelFileReadsBackAsAModel) {
    std::vector<MacFileObject> objects;
    std::string error;
    // The model file must parse into at least four objects, each with a name, points and
    // triangles.
    ASSERT_TRUE(ParseMacFile(set_->model, objects, error)) << error;
    ASSERT_GE(objects.size(), 4u);
    size_t triangles = 0;
    for (const MacFileObject& o : objects) {
        SCOPED_TRACE(o.name);
        EXPECT_FALSE(o.name.empty());
        EXPECT_FALSE(o.points.empty());
        EXPECT_FALSE(o.triangles.empty());
        triangles += o.triangles.size();
        for (const MacFilePoint& p : o.points) {
            const double n = std::hypot(p.normal[0], p.normal[1], p.normal[2]);
            // Every stored normal must have unit length.
            EXPECT_NEAR(n, 1.0, 1e-4);
            // After the show's 0.1 scale the model reaches less than 8 units from the origin it
            // turns about, nearer than the closest it comes to the eye (10 units).
            EXPECT_LT(std::hypot(p.position[0], p.position[1], p.position[2]) * 0.1, 8.0);
        }
        for (const MacFileTriangle& t : o.triangles) {
            // No triangle spans the whole texture: its corners stay within half a wrap (a cap
            // split from its rim can just reach it).
            EXPECT_LE(std::fabs(t.u[1] - t.u[0]), 0.5f);
            EXPECT_LE(std::fabs(t.u[2] - t.u[0]), 0.5f);
        }
    }
    EXPECT_GT(triangles, 500u);
}

TEST_F(ForgedScenes, ModelTrianglesFaceOutwards) {
    std::vector<MacFileObject> objects;
    std::string error;
    ASSERT_TRUE(ParseMacFile(set_->model, objects, error)) << error;
    // The head is expected as the first object of the model file.
    const MacFileObject& head = objects[0];
    ASSERT_EQ(head.name, "head");
    // The show skips a triangle whose rotated normal n = (a - b) × (a - c) points away from the
    // viewer: on the closed head it must point out of the head.
    float centre[3] = {};
    for (const MacFilePoint& p : head.points)
        for (int c = 0; c < 3; ++c) centre[c] += p.position[size_t(c)] / float(head.points.size());
    size_t outwards = 0;
    for (const MacFileTriangle& t : head.triangles) {
        const auto& a = head.points[size_t(t.points[0])].position;
        const auto& b = head.points[size_t(t.points[1])].position;
        const auto& c = head.points[size_t(t.points[2])].position;
        const float e1[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]}, e2[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // d is the normal dotted with the offset from the centre to a corner. A positive d means
        // the normal points away from the centre, which is out of the head.
        const float d = n[0] * (a[0] - centre[0]) + n[1] * (a[1] - centre[1]) + n[2] * (a[2] - centre[2]);
        outwards += d > 0;
    }
    // Integer arithmetic: with 1000 triangles, more than 950 must face outwards.
    EXPECT_GT(outwards, head.triangles.size() * 95 / 100);  // the nose and sockets fold a few
}

TEST_F(ForgedScenes, BadRecipesStopTheForgeWithAReason) {
    struct Case {
        const char* what;
        std::function<void(SceneSet&)> damage;
        const char* message;
    };
    // Swaps the bytes of the member with that name. A name not in the set changes nothing.
    auto replace = [](SceneSet& s, const std::string& name, std::vector<uint8_t> bytes) {
        for (ForgedMember& m : s.members)
            if (m.name == name) m.bytes = std::move(bytes);
    };
    auto text = [](const SceneSet& s, const std::string& name) {
        // Assumes the member exists, because m is dereferenced without a check.
        const ForgedMember* m = s.Find(name);
        return std::string(m->bytes.begin(), m->bytes.end());
    };
    auto bytes = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    const Case cases[] = {
        {"a texture outside the table",
         [&](SceneSet& s) {
             Model m;
             SurfaceDef odd = SurfaceDef("Odd");
             odd.colourMap = ImageMap{};
             odd.colourMap->image = "unknown.jpg";
             AddBox(m, m.AddSurface(odd), {1, 1, 1});
             replace(s, "moon.lwo", WriteLwob(m));
         },
         "\"unknown.jpg\", which is not in the scene texture table"},
        {"an object missing",
         [&](SceneSet& s) { std::erase_if(s.members, [](const ForgedMember& m) { return m.name == "globe.lwo"; }); },
         "ide1.lws: object globe.lwo not found, nor globe.3d"},
        {"a parent that does not exist",
         [&](SceneSet& s) {
             std::string t = text(s, "ide1.lws");
             // 14 is the length of "ParentObject 1". The first such line is changed to point at an
             // object number the scene does not have.
             t.replace(t.find("ParentObject 1"), 14, "ParentObject 99");
             replace(s, "ide1.lws", bytes(t));
         },
         "refers to object 99"},
        {"a morph target that does not exist",
         [&](SceneSet& s) {
             std::string t = text(s, "fluga2.lws");
             const size_t at = t.find("MorphTarget ");
             // Replaces everything from "MorphTarget " up to the end of its line, so the whole
             // target number becomes 77.
             t.replace(at, t.find('\n', at) - at, "MorphTarget 77");
             replace(s, "fluga2.lws", bytes(t));
         },
         "morph target of object"},
        {"a scene that does not parse",
         [&](SceneSet& s) {
             std::string t = text(s, "fluga1.lws");
             // 11 is the length of "EndBehavior". Renaming that keyword leaves the scene text
             // unreadable to the loader.
             t.replace(t.find("EndBehavior"), 11, "Behaviour");
             replace(s, "fluga1.lws", bytes(t));
         },
         "fluga1.lws does not load"},
        {"a scene missing", [&](SceneSet& s) { std::erase_if(s.members, [](const ForgedMember& m) { return m.name == "walk3.lws"; }); },
         "walk3.lws was not made"},
        {"a member no scene loads", [&](SceneSet& s) { s.Add("spare.lwo", s.Find("moon.lwo")->bytes); }, "spare.lwo is made but no scene loads it"},
        {"a damaged model file", [&](SceneSet& s) { s.model.resize(s.model.size() - 1); }, "dovorod.mac:"},
        {"an object without polygons",
         [&](SceneSet& s) {
             Model points;
             points.AddSurface(SurfaceDef("S"));
             // Four points and a surface but no polygons, which is what the expected message
             // counts.
             for (int i = 0; i < 4; ++i) points.AddPoint({double(i), 0, 0});
             replace(s, "band.lwo", WriteLwob(points));
         },
         "band.lwo has 4 points and 0 polygons"},
    };
    std::string error;
    for (const Case& c : cases) {
        // Each case damages its own copy, so the shared set stays intact for later cases and
        // tests.
        SceneSet copy = *set_;
        c.damage(copy);
        EXPECT_FALSE(CheckScenes(copy, *lengths_, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": \"" << error << "\"";
    }
    // The lengths must be the timeline's.
    SceneLengths other = *lengths_;
    // A scene length one frame off from the timeline must be refused through ide1's preview
    // frames.
    other.ide += 1;
    EXPECT_FALSE(CheckScenes(*set_, other, error));
    EXPECT_NE(error.find("ide1.lws: preview frames 0 to"), std::string::npos) << error;
}

// SceneSet records mistakes in its error field at the moment a member or scene is added, before
// any separate check is run.
TEST_F(ForgedScenes, RecipeMistakesAreCaughtWhenWritten) {
    SceneSet s;
    Model box;
    AddBox(box, box.AddSurface(SurfaceDef("Box")), {1, 1, 1});
    Model other;
    AddBox(other, other.AddSurface(SurfaceDef("Box")), {2, 1, 1});
    s.Object("box", box);
    // Adding the same name again with identical bytes is accepted, but different contents under
    // that name are refused below.
    s.Object("box", box);  // the same object again is fine
    EXPECT_EQ(s.error, "");
    s.Object("box", other);
    EXPECT_NE(s.error.find("box.lwo is made twice with different contents"), std::string::npos) << s.error;

    SceneSet t;
    Model noUv = box;
    // A compiled object needs texture coordinates, which a plain box does not have.
    t.CompiledObject("drone", noUv);
    EXPECT_NE(t.error.find("no texture coordinates"), std::string::npos) << t.error;

    SceneSet u;
    SceneDef scene;
    scene.name = "x.lws";
    ObjectDef o;
    o.path = "Objects\\box.lwo";
    o.motion = Still({});
    // The scene holds only one object, so parent 4 cannot exist.
    o.parent = 4;
    scene.Add(o);
    u.Scene(scene);
    EXPECT_NE(u.error.find("x.lws: object 1 (Objects\\box.lwo): parent 4 does not exist"), std::string::npos) << u.error;

    SceneSet v;
    // The name is longer than an archive member name may be.
    v.Object("a-name-that-is-much-too-long-for-the-archive", box);
    EXPECT_NE(v.error.find("not 1 to 31 characters"), std::string::npos) << v.error;
}

TEST_F(ForgedScenes, TwoRunsGiveTheSameBytes) {
    SceneSet again;
    std::string error;
    ASSERT_TRUE(MakeScenes(*lengths_, again, error)) << error;
    ASSERT_EQ(again.members.size(), set_->members.size());
    // The second build must match the first member for member, in the same order and with the same
    // bytes.
    for (size_t i = 0; i < again.members.size(); ++i) {
        EXPECT_EQ(again.members[i].name, set_->members[i].name);
        EXPECT_TRUE(again.members[i].bytes == set_->members[i].bytes) << again.members[i].name;
    }
    EXPECT_TRUE(again.model == set_->model);

    // Through the archive and the model file as the forge writes them.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ru99_forge_scenes_test";
    std::vector<std::vector<uint8_t>> archives, models;
    for (int run = 0; run < 2; ++run) {
        const std::filesystem::path out = dir / std::to_string(run);
        // Each run writes into its own emptied folder, so files from an earlier run cannot make
        // the two runs look alike.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        {
            Archive archive;
            OpenArchive(archive, (out / "zrq.dat").c_str(), ArchiveMode::ReadWrite);
            ASSERT_NE(archive.file, nullptr) << archive.error;
            ASSERT_TRUE(ForgeScenes(RU99_SOURCE_DIR "/data", archive, out.string(), error)) << error;
            // The archive is closed inside this block, before its file is read back below.
            CloseArchive(archive);
        }
        auto slurp = [](const std::filesystem::path& p) {
            std::ifstream f(p, std::ios::binary);
            // Reads the whole file as raw bytes. The default-constructed {} iterator marks the end
            // of the stream.
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
        };
        archives.push_back(slurp(out / "zrq.dat"));
        models.push_back(slurp(out / "dovorod.mac"));
    }
    EXPECT_FALSE(archives[0].empty());
    EXPECT_TRUE(archives[0] == archives[1]);
    EXPECT_TRUE(models[0] == models[1]);
    // The model file written to disk must equal the one built in memory.
    EXPECT_TRUE(models[0] == set_->model);

    // A second forge into the same archive refuses to shadow its own members.
    Archive archive;
    // Reopens the first run's archive, which already holds every scene member.
    OpenArchive(archive, (dir / "0" / "zrq.dat").c_str(), ArchiveMode::ReadWrite);
    EXPECT_FALSE(AddSceneMembers(*set_, archive, error));
    EXPECT_NE(error.find("is already in"), std::string::npos) << error;
    CloseArchive(archive);
    // Removes both run folders.
    std::filesystem::remove_all(dir);
}

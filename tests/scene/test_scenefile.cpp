// The scene loader: header, item keywords and the state machine, envelopes, lights, naming.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "scene/scene.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The header lines appear in the order the loader reads them; the out-of-order test shows this
// order matters.
const std::string kHeader =
    "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\nFrameStep 1\n"
    "PreviewFirstFrame 3\nPreviewLastFrame 90\nPreviewFrameStep 2\nFramesPerSecond 25\n\n";
// Nine channels and one key: the values 1 2 3 0 0 0 1 1 1 on one line, then the frame line, so
// channel 2 reads 3 and channel 4 reads 0.
const std::string kMotion = "ObjectMotion (unnamed)\n9\n1\n1 2 3 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n";

// The scene persists across Parse calls within a test. Each parse replaces the earlier items,
// since the name cases expect one object after every parse.
class SceneFile : public SceneTest {
protected:
    Scene scene;
    void Parse(const std::string& text) { parseScene(scene, text, "test.lws"); }
};

TEST_F(SceneFile, HeaderValues) {
    Parse(kHeader);
    EXPECT_EQ(scene.previewFirstFrame, 3);
    EXPECT_EQ(scene.previewLastFrame, 90);
    EXPECT_EQ(scene.previewFrameStep, 2);
    EXPECT_EQ(scene.framesPerSecond, 25);
}

// Only PreviewFirstFrame is taken. The keyword found out of place and every keyword after it stay
// zero, so header keywords must follow kHeader's order.
TEST_F(SceneFile, HeaderOutOfOrderLeavesLaterValuesZero) {
    Parse("PreviewLastFrame 90\nPreviewFirstFrame 3\nPreviewFrameStep 2\nFramesPerSecond 25\n");
    EXPECT_EQ(scene.previewFirstFrame, 3);
    EXPECT_EQ(scene.previewLastFrame, 0);
    EXPECT_EQ(scene.previewFrameStep, 0);
    EXPECT_EQ(scene.framesPerSecond, 0);
}

// Each ObjectMotion goes to the object added just before it. Null objects are named "NULL", have
// no mesh and request no file.
TEST_F(SceneFile, NullObjectsWithMotions) {
    Parse(kHeader + "AddNullObject\n" + kMotion + "AddNullObject\n" + kMotion);
    ASSERT_EQ(scene.objectCount(), 2);
    for (const SceneObject& object : scene.objects) {
        EXPECT_EQ(object.name, "NULL");
        EXPECT_TRUE(object.mesh.points.empty());
        EXPECT_EQ(object.metaball, 0);
        EXPECT_EQ(object.motion.channelCount, 9);
        EXPECT_EQ(object.motion.keys[0].values[2], 3);
        EXPECT_EQ(object.parent, kNone);
    }
    EXPECT_TRUE(filesAsked.empty());
}

// The constant form stores one key holding 0.5. The envelope form reads a one-channel, two-key
// block whose last key is at frame 30. An object with no ObjDissolve keeps hasDissolve 0.
TEST_F(SceneFile, DissolveConstantAndKeyed) {
    Parse("AddNullObject\nObjDissolve 0.5\nAddNullObject\nObjDissolve (envelope)\n1\n2\n0\n0 0 0 0 0\n1\n30 0 0 0 0\n"
          "EndBehavior 1\nAddNullObject\n");
    const auto& o = scene.objects;
    EXPECT_EQ(o[0].hasDissolve, 1);
    ASSERT_EQ(o[0].dissolve.keyCount(), 1);
    EXPECT_EQ(o[0].dissolve.keys[0].values[0], 0.5f);
    EXPECT_EQ(o[1].hasDissolve, 1);
    EXPECT_EQ(o[1].dissolve.keyCount(), 2);
    EXPECT_EQ(o[1].dissolve.lastFrame, 30);
    EXPECT_EQ(o[2].hasDissolve, 0);
}

// Colour components are divided by 4 and truncated: 255, 128 and 3 become 63, 32 and 0.
// LgtIntensity, FlareIntensity and ZoomFactor are stored as one-key envelopes. Camera keywords
// fill scene.camera without any add keyword.
TEST_F(SceneFile, LightsAndCamera) {
    Parse("AddLight\nLightName Sun\nLightMotion (unnamed)\n9\n1\n0 5 0 0 90 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n"
          "LightColor 255 128 3\nLgtIntensity 0.8\nLightType 2\nLensFlare 1\nFlareIntensity 0.3\n"
          "ZoomFactor 3.2\nCameraMotion (unnamed)\n9\n1\n0 0 -10 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n");
    ASSERT_EQ(scene.lightCount(), 1);
    const SceneLight& light = scene.lights[0];
    EXPECT_THAT(light.colour, ElementsAre(63, 32, 0));
    EXPECT_EQ(light.type, 2);
    EXPECT_EQ(light.lensFlare, 1);
    EXPECT_EQ(light.intensity.keys[0].values[0], 0.8f);
    EXPECT_EQ(light.flareIntensity.keys[0].values[0], 0.3f);
    EXPECT_EQ(light.motion.keys[0].values[4], 90);
    EXPECT_EQ(light.parent, kNone);
    EXPECT_EQ(scene.camera.zoom.keys[0].values[0], 3.2f);
    EXPECT_EQ(scene.camera.motion.keys[0].values[2], -10);
}

// ParentObject takes a 1-based number and applies to the most recent item, with 0 meaning no
// parent. For a bone the number counts bones of the same object, and owner holds the zero-based
// object index. For a light it counts objects, so 2 means objects[1].
TEST_F(SceneFile, ParentObjectFollowsTheLastItemKeyword) {
    Parse("AddNullObject\n"              // object 1
          "AddNullObject\nParentObject 1\n"  // object 2, child of 1
          "AddBone\nParentObject 0\n"   // bone 1 of object 2
          "AddBone\nParentObject 1\n"   // bone 2 of object 2, child of bone 1
          "AddLight\nParentObject 2\n"  // light 1, child of object 2
          "AddNullObject\n");           // object 3: no parent
    EXPECT_EQ(scene.objects[0].parent, kNone);
    EXPECT_EQ(scene.objects[1].parent, 0);
    EXPECT_EQ(scene.objects[2].parent, kNone);
    ASSERT_EQ(scene.objects[1].boneCount(), 2);
    EXPECT_EQ(scene.objects[1].bones[0].parent, kNone);
    EXPECT_EQ(scene.objects[1].bones[1].parent, 0);
    EXPECT_EQ(scene.objects[1].bones[1].owner, 1);
    EXPECT_EQ(scene.lights[0].parent, 1);
}

// Keywords before the first item are dropped. After AddBone, BoneFalloffType, PivotPoint and
// ObjectMotion are ignored, but ObjDissolve, Metamorph and MorphTarget still reach the owning
// object. MorphTarget 1 names Target.lwo, whose four points give four deltas. After AddLight, bone
// and object keywords are ignored, and LightType given before any light never reaches one.
TEST_F(SceneFile, KeywordsOnlyCountInTheirState) {
    memoryFiles["Target.lwo"] = SquareObject();
    memoryFiles["Body.lwo"] = SquareObject();
    Parse("ParentObject 1\nObjDissolve 0.25\nBoneStrength 7\nLightColor 4 4 4\n"  // no item yet: ignored
          "LoadObject Target.lwo\n"
          "LoadObject Body.lwo\n"
          "AddBone\nBoneRestLength 1\nBoneStrength 1\n"
          "BoneFalloffType 3\nPivotPoint 1 2 3\n" + kMotion +  // object keywords: ignored for a bone
          "ObjDissolve 0.25\nMetamorph 0.5\nMorphTarget 1\n"    // still the object's
          "LightType 1\n"                                       // light keyword: ignored
          "AddLight\nBoneStrength 9\nPivotPoint 4 5 6\n");     // bone and object keywords: ignored
    const SceneObject& body = scene.objects[1];
    EXPECT_EQ(body.boneFalloffType, 0);
    EXPECT_EQ(body.pivotPoint, (Vec3{0, 0, 0}));
    EXPECT_EQ(body.motion.keyCount(), 0);
    EXPECT_EQ(body.hasDissolve, 1);
    EXPECT_EQ(body.dissolve.keys[0].values[0], 0.25f);
    EXPECT_EQ(body.hasMetamorph, 1);
    EXPECT_EQ(body.morphDeltas.size(), 4u);
    EXPECT_EQ(body.bones[0].strength, 1);
    EXPECT_EQ(scene.objects[0].hasDissolve, 0);
    EXPECT_EQ(scene.lights[0].type, 0);
}

TEST_F(SceneFile, ObjectKeywordsInTheObjectState) {
    Parse("AddNullObject\nBoneFalloffType 3\nPivotPoint 1 2 3\n" + kMotion);
    EXPECT_EQ(scene.objects[0].boneFalloffType, 3);
    EXPECT_EQ(scene.objects[0].pivotPoint, (Vec3{1, 2, 3}));
    EXPECT_EQ(scene.objects[0].motion.keyCount(), 1);
}

// ScaleBoneStrength multiplies BoneStrength by the rest length: 0.5 * 2.5 = 1.25. BoneLimitedRange
// takes no value and sets the flag to 1.
TEST_F(SceneFile, BoneKeywords) {
    Parse("AddNullObject\nAddBone\nBoneActive 1\nBoneRestPosition 1 2 3\nBoneRestDirection 10 20 30\n"
          "BoneRestLength 2.5\nBoneStrength 0.5\nScaleBoneStrength 1\nBoneLimitedRange\nBoneMinRange 0.1\n"
          "BoneMaxRange 4\nBoneMotion (unnamed)\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n");
    const SceneBone& bone = scene.objects[0].bones[0];
    EXPECT_EQ(bone.active, 1);
    EXPECT_EQ(bone.restPosition, (Vec3{1, 2, 3}));
    EXPECT_EQ(bone.restDirection, (Vec3{10, 20, 30}));
    EXPECT_EQ(bone.restLength, 2.5f);
    EXPECT_EQ(bone.strength, 1.25f);  // scaled by the rest length
    EXPECT_EQ(bone.limitedRange, 1);
    EXPECT_EQ(bone.minRange, 0.1f);
    EXPECT_EQ(bone.maxRange, 4);
    EXPECT_EQ(bone.motion.keyCount(), 1);
}

struct NameCase {
    std::string path;
    std::string name;
    bool metaball;
};

// The name keeps what follows the last backslash, cut at the first dot, with ".lwo" added, so
// "a.b.c" becomes "a.lwo". Base names "mball" and "mcube" mark a metaball and load no file. Only
// lower case matches, so "MCUBE" is an ordinary object.
TEST_F(SceneFile, ObjectNamesAndMetaballs) {
    const NameCase cases[] = {
        {"Objects\\Walker.LWO", "Walker.lwo", false},
        {"C:\\Scenes\\Walker.mdl", "Walker.lwo", false},
        {"plain", "plain.lwo", false},
        {"a.b.c", "a.lwo", false},
        {"mball.lwo", "mball.lwo", true},
        {"Objects\\mcube.LWO", "mcube.lwo", true},
        {"MCUBE.lwo", "MCUBE.lwo", false},
    };
    for (const NameCase& c : cases) {
        // filesAsked accumulates over the whole test, so it is cleared to check only this case's
        // request.
        filesAsked.clear();
        Parse("LoadObject " + c.path + "\n");
        ASSERT_EQ(scene.objectCount(), 1);
        EXPECT_EQ(scene.objects[0].name, c.name) << c.path;
        EXPECT_EQ(scene.objects[0].metaball, c.metaball ? 1 : 0) << c.path;
        if (c.metaball)
            EXPECT_TRUE(filesAsked.empty()) << c.path;
        else
            EXPECT_EQ(filesAsked.at(0), c.name) << c.path;
    }
}

// The scene text itself comes from memoryFiles. The directory in "Objects\\Walker.lwo" is dropped,
// so the object is looked up as "Walker.lwo".
TEST_F(SceneFile, LoadSceneReadsObjectsThroughTheReader) {
    memoryFiles["Walker.lwo"] = SquareObject();
    memoryFiles["walk.lws"] = AsBytes(kHeader + "LoadObject Objects\\Walker.lwo\n" + kMotion);
    ASSERT_TRUE(loadScene(scene, "walk.lws"));
    ASSERT_EQ(scene.objectCount(), 1);
    EXPECT_EQ(scene.objects[0].mesh.points.size(), 4u);
    EXPECT_EQ(scene.objects[0].mesh.polygons.size(), 2u);
    EXPECT_TRUE(warnings.empty());
}

// The earlier object is cleared even though loading fails, so a failed load never leaves stale
// items.
TEST_F(SceneFile, MissingSceneReturnsFalse) {
    scene.objects.emplace_back();
    EXPECT_FALSE(loadScene(scene, "nowhere.lws"));
    EXPECT_TRUE(scene.objects.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("nowhere.lws"));
}

// Metamorph with no MorphTarget cannot be applied; it is dropped and a warning names the keyword.
TEST_F(SceneFile, MetamorphWithoutTargetIsDroppedWithAWarning) {
    Parse("AddNullObject\nMetamorph 0.5\n");
    EXPECT_EQ(scene.objects[0].hasMetamorph, 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("Metamorph"));
}

// MorphTarget 2 names the object loaded after a.lwo, so deltas are filled once b.lwo arrives. Only
// a's four points get deltas, and b's fifth point is unused. Each delta is target minus source:
// position (0, 0, 1) and normal -z minus +z = (0, 0, -2). restPoints keeps a's own positions, such
// as (1, 1, 0).
TEST_F(SceneFile, MorphTargetDeltas) {
    memoryFiles["a.lwo"] = SquareObject(4);
    Bytes moved = LwoWriter()
                      .points({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {7, 7, 7}})
                      .surfaces({"Skin"})
                      .polygons({{{0, 2, 1}, 1}, {{0, 3, 2}, 1}})  // wound the other way: normal -z
                      .surf("Skin", {Flag(4)})
                      .bytes();
    memoryFiles["b.lwo"] = moved;
    Parse("LoadObject a.lwo\nMorphTarget 2\nMetamorph 0.5\nLoadObject b.lwo\n");
    const SceneObject& a = scene.objects[0];
    ASSERT_EQ(a.morphDeltas.size(), 4u);
    ASSERT_EQ(a.restPoints.size(), 4u);
    for (const MorphDelta& d : a.morphDeltas) {
        EXPECT_EQ(d.position, (Vec3{0, 0, 1}));
        EXPECT_EQ(d.normal, (Vec3{0, 0, -2}));
    }
    EXPECT_EQ(a.restPoints[2].position, (Vec3{1, 1, 0}));
    EXPECT_EQ(a.hasMetamorph, 1);
}

// Unhandled keywords such as ShowObject, ShadowOptions, AmbientColor and FrameSize are skipped
// line by line without disturbing the items around them.
TEST_F(SceneFile, RealLightWaveLinesAreSkipped) {
    Parse("LWSC\n1\n\nFirstFrame 1\nLastFrame 60\nFrameStep 1\nPreviewFirstFrame 1\nPreviewLastFrame 60\n"
          "PreviewFrameStep 1\nFramesPerSecond 30\n\nAddNullObject\nShowObject 6 7\n" + kMotion +
          "ShadowOptions 7\n\nAmbientColor 255 255 255\nAmbIntensity 0.25\n\nAddLight\nLightName Light\n"
          "ShowLight 0 7\nLightMotion (unnamed)\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n"
          "LightColor 255 255 255\nLgtIntensity 1\nLightType 0\nShadowCasting 1\n\nShowCamera 1 7\n"
          "CameraMotion (unnamed)\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\nZoomFactor 3.2\n"
          "ResolutionMultiplier 1.0\nFrameSize 640 480\nPixelAspectRatio 1\n");
    EXPECT_EQ(scene.objectCount(), 1);
    EXPECT_EQ(scene.lightCount(), 1);
    EXPECT_THAT(scene.lights[0].colour, ElementsAre(63, 63, 63));
    EXPECT_EQ(scene.camera.zoom.keys[0].values[0], 3.2f);
}

}  // namespace

// Bone rest data and weights, and morph target preparation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "platform/failure.h"
#include "scene/bones.h"
#include "scene/scene.h"

namespace {

using ::testing::HasSubstr;

struct BoneSetup {
    Vec3 restPosition = {};
    Vec3 restDirection = {};
    float restLength = 2;
    float strength = 1;
    int32_t parent = kNone;
    uint8_t limitedRange = 0;
    float minRange = 0, maxRange = 0;
    int32_t scaleStrength = 0;
};

SceneObject Object(const std::vector<Vec3>& points, int falloffType, const std::vector<BoneSetup>& bones) {
    SceneObject object;
    object.boneFalloffType = falloffType;
    for (Vec3 p : points) object.mesh.points.emplace_back().position = p;
    for (const BoneSetup& setup : bones) {
        SceneBone& bone = object.bones.emplace_back();
        bone.restPosition = setup.restPosition;
        bone.restDirection = setup.restDirection;
        bone.restLength = setup.restLength;
        bone.strength = setup.strength;
        bone.parent = setup.parent;
        bone.limitedRange = setup.limitedRange;
        bone.minRange = setup.minRange;
        bone.maxRange = setup.maxRange;
        bone.scaleStrength = setup.scaleStrength;
    }
    return object;
}

TEST(Bones, SingleBoneGivesEveryPointWeightOne) {
    SceneObject object = Object({{0, 1, 1}, {5, -3, 9}, {0, 0, 1}, {100, 0, 0}}, 1, {{}});
    prepareBones(object);
    for (float w : object.bones[0].weights) EXPECT_FLOAT_EQ(w, 1);
    EXPECT_TRUE(object.weightSums.empty());
}

struct WeightCase {
    const char* what;
    int falloffType;
    std::vector<BoneSetup> bones;
    Vec3 point;
    std::vector<float> weights;
};

TEST(Bones, WeightsOfKnownCases) {
    const BoneSetup first{};  // base (0,0,0), along +z, length 2
    const BoneSetup second{{0, 0, 4}};
    const BoneSetup limited{{}, {}, 2, 1, kNone, 1, 0.5f, 10};
    const WeightCase cases[] = {
        // dist 1 and sqrt(10) (the second bone's base): raw 1 and 1/sqrt(10).
        {"two bones", 1, {first, second}, {0, 1, 1}, {0.7597f, 0.2403f}},
        // On the first segment: w = 0.001, factor sqrt(1000) = 31.62, against 1 at dist 1.
        {"point on a segment", 0, {first, {{0, 1, 0}}}, {0, 0, 1}, {31.6228f / 32.6228f, 1 / 32.6228f}},
        // Past the end of the first bone the distance is to its tip (0,0,2): dist 3 and dist 1.
        {"past the tip", 1, {first, {{0, 0, 6}}}, {0, 0, 5}, {0.25f, 0.75f}},
        // Falloff type 2: dist^-2, so 1 and 1/10.
        {"falloff type 2", 2, {first, second}, {0, 1, 1}, {1 / 1.1f, 0.1f / 1.1f}},
        // Limited range 0.5 ... 10: the point on the segment (dist 0) is out of range.
        {"limited range excludes", 1, {limited, second}, {0, 0, 1}, {0, 1}},
        {"limited range includes", 1, {limited, second}, {0, 1, 1}, {0.7597f, 0.2403f}},
        {"every bone out of range", 1, {limited}, {0, 0, 1}, {0}},
        // A bone pointing along +x (heading 90): (1,1,0) is 1 from it, sqrt(18) from the second.
        {"rest direction", 1, {{{}, {90, 0, 0}}, second}, {1, 1, 0}, {0.80926f, 0.19074f}},
    };
    for (const WeightCase& c : cases) {
        SceneObject object = Object({c.point}, c.falloffType, c.bones);
        prepareBones(object);
        float sum = 0;
        for (size_t b = 0; b < c.bones.size(); ++b) {
            sum += object.bones[b].weights[0];
            EXPECT_NEAR(object.bones[b].weights[0], c.weights[b], 2e-4) << c.what << " bone " << b;
        }
        if (c.weights[0] != 0 || c.bones.size() > 1) {
            EXPECT_NEAR(sum, 1, 1e-6) << c.what;
        }
    }
}

TEST(Bones, ParentedRestPositionAndMatrix) {
    // Parent at (1,2,3) pointing along +x; the child 1 along the parent's own z axis.
    SceneObject object = Object({{0, 0, 0}}, 1, {{{1, 2, 3}, {90, 0, 0}}, {{0, 0, 1}, {0, 0, 0}, 2, 1, 0}});
    prepareBones(object);
    const SceneBone& child = object.bones[1];
    // DEG_TO_RAD is a little below pi/180, so cos(90 degrees) is about 1.2e-6, not 0.
    EXPECT_NEAR(child.objectRestPosition.x, 2, 1e-5);
    EXPECT_NEAR(child.objectRestPosition.y, 2, 1e-5);
    EXPECT_NEAR(child.objectRestPosition.z, 3, 1e-5);
    // The rest matrix takes object-space offsets into the child's frame: +x is its +z.
    const Vec3 d = transformVector(child.restMatrix, {1, 0, 0});
    EXPECT_NEAR(d.x, 0, 1e-5);
    EXPECT_NEAR(d.y, 0, 1e-5);
    EXPECT_NEAR(d.z, 1, 1e-5);
    EXPECT_EQ(object.bones[0].objectRestPosition, (Vec3{1, 2, 3}));
}

TEST(Bones, RestMatrixComposesTheChain) {
    // Grandparent heading 90, parent pitch 90, child bank 30: rest matrix = (Mg·Mp·Mc)ᵀ.
    SceneObject object = Object({{0, 0, 0}}, 1,
                                {{{}, {90, 0, 0}}, {{}, {0, 90, 0}, 2, 1, 0}, {{}, {0, 0, 30}, 2, 1, 1}});
    prepareBones(object);
    const Matrix3 expected = transpose(multiply(multiply(hpbMatrix(90, 0, 0), hpbMatrix(0, 90, 0)), hpbMatrix(0, 0, 30)));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(object.bones[2].restMatrix.m[i][j], expected.m[i][j], 1e-6);
}

TEST(Bones, ScaleStrengthMultipliesByRestLength) {
    SceneObject object = Object({{0, 0, 0}}, 1, {{{}, {}, 3, 0.5f, kNone, 0, 0, 0, 1}, {{}, {}, 3, 0.5f}});
    prepareBones(object);
    EXPECT_FLOAT_EQ(object.bones[0].strength, 1.5f);
    EXPECT_FLOAT_EQ(object.bones[1].strength, 0.5f);
}

TEST(Bones, ZeroStrengthGivesZeroWeightsNotNaN) {
    SceneObject object = Object({{0, 1, 1}}, 1, {{{}, {}, 2, 0}});
    prepareBones(object);
    EXPECT_EQ(object.bones[0].weights[0], 0);
}

class BonesInScene : public SceneTest {};

TEST_F(BonesInScene, BonesArePreparedAfterLinking) {
    memoryFiles["arm.lwo"] = SquareObject(4);
    Scene scene;
    parseScene(scene,
               "LoadObject arm.lwo\nBoneFalloffType 1\n"
               "AddBone\nBoneRestPosition 1 2 3\nBoneRestDirection 90 0 0\nBoneRestLength 2\nBoneStrength 1\n"
               "AddBone\nParentObject 1\nBoneRestPosition 0 0 1\nBoneRestDirection 0 0 0\nBoneRestLength 2\n"
               "BoneStrength 1\n",
               "arm.lws");
    const SceneObject& arm = scene.objects[0];
    ASSERT_EQ(arm.boneCount(), 2);
    EXPECT_NEAR(arm.bones[1].objectRestPosition.x, 2, 1e-5);
    EXPECT_EQ(arm.restPoints.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(arm.bones[0].weights[i] + arm.bones[1].weights[i], 1, 1e-6);
    EXPECT_TRUE(arm.weightSums.empty());
}

TEST(Morph, FewerTargetPointsAreRejected) {
    SceneObject object = Object({{0, 0, 0}, {1, 0, 0}}, 0, {});
    SceneObject target = Object({{0, 0, 0}}, 0, {});
    object.name = "body.lwo";
    target.name = "thin.lwo";
    try {
        prepareMorphTarget(object, target);
        FAIL() << "accepted a target with fewer points";
    } catch (const ShowFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("thin.lwo"));
    }
}

TEST(Morph, MoreTargetPointsAreFine) {
    SceneObject object = Object({{0, 0, 0}}, 0, {});
    SceneObject target = Object({{1, 2, 3}, {9, 9, 9}}, 0, {});
    prepareMorphTarget(object, target);
    ASSERT_EQ(object.morphDeltas.size(), 1u);
    EXPECT_EQ(object.morphDeltas[0].position, (Vec3{1, 2, 3}));
}

}  // namespace

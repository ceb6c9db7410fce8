// Bone rest data and weights, and morph target differences.
#include "scene/bones.h"

#include <cmath>
#include <string>

#include "platform/failure.h"
#include "scene/scene.h"

namespace {

Matrix3 restRotation(const SceneBone& bone) {
    return hpbMatrix(bone.restDirection.x, bone.restDirection.y, bone.restDirection.z);
}

// Rest matrix = M(bone)ᵀ·M(parent)ᵀ·…·M(root)ᵀ, the transpose of M(root)·…·M(bone); rest
// position in object space: r = rest position of A + M(A)·r for each ancestor A from the parent
// up to the root (the ancestors' rest lengths play no part).
void restFrame(const SceneObject& object, SceneBone& bone) {
    Matrix3 rest = transpose(restRotation(bone));
    Vec3 position = bone.restPosition;
    for (int32_t a = bone.parent; a != kNone; a = object.bones[a].parent) {
        const SceneBone& ancestor = object.bones[a];
        const Matrix3 rotation = restRotation(ancestor);
        rest = multiply(rest, transpose(rotation));
        position = ancestor.restPosition + transformVector(rotation, position);
    }
    bone.restMatrix = rest;
    bone.objectRestPosition = position;
}

// Distance from a bone-frame offset to the rest segment from (0,0,0) to (0,0,rest length).
float segmentDistance(Vec3 d, float restLength) {
    float z = d.z;
    if (z > restLength) z = restLength;
    if (z < 0) z = 0;
    const float dz = d.z - z;
    return std::sqrt(d.x * d.x + d.y * d.y + dz * dz);
}

}  // namespace

void prepareBones(SceneObject& object) {
    const size_t pointCount = object.mesh.points.size();
    object.weightSums.assign(pointCount, 0.0f);
    // Falloff type 0 ... 4 raises the distance to 1, 2, 4, 8 or 16.
    const int type = object.boneFalloffType < 0 ? 0 : object.boneFalloffType > 4 ? 4 : object.boneFalloffType;
    const double exponent = double(1 << type);
    for (SceneBone& bone : object.bones) {
        if (bone.scaleStrength == 1) bone.strength = bone.strength * bone.restLength;
        restFrame(object, bone);
        bone.weights.assign(pointCount, 0.0f);
        for (size_t i = 0; i < pointCount; ++i) {
            const Vec3 d = transformVector(bone.restMatrix, object.mesh.points[i].position - bone.objectRestPosition);
            const float dist = segmentDistance(d, bone.restLength);
            double w = std::pow(double{dist}, exponent);
            if (w == 0) w = 0.001;
            const double f = std::sqrt(1.0 / w);  // dist^-(exponent/2)
            if (bone.limitedRange == 0 || (bone.minRange <= dist && dist <= bone.maxRange)) {
                const float weight = static_cast<float>(f * bone.strength);
                bone.weights[i] = weight;
                object.weightSums[i] += weight;
            } else {
                bone.weights[i] = 0;
                object.weightSums[i] += 1.0e-10f;
            }
        }
    }
    for (SceneBone& bone : object.bones)
        for (size_t i = 0; i < pointCount; ++i) {
            // A sum of exactly 0 (bones of strength 0) leaves the weight 0 instead of 0/0.
            const float sum = object.weightSums[i];
            bone.weights[i] = sum == 0 ? 0.0f : bone.weights[i] / sum;
        }
    object.weightSums.clear();
    object.weightSums.shrink_to_fit();
}

void prepareMorphTarget(SceneObject& object, const SceneObject& target) {
    const auto& points = object.mesh.points;
    const auto& targetPoints = target.mesh.points;
    if (targetPoints.size() < points.size())
        FatalError("morph target " + target.name + " has " + std::to_string(targetPoints.size()) +
                   " points, fewer than the " + std::to_string(points.size()) + " of " + object.name);
    object.restPoints = points;
    object.morphDeltas.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        object.morphDeltas[i].position = targetPoints[i].position - points[i].position;
        object.morphDeltas[i].normal = targetPoints[i].normal - points[i].normal;
    }
}

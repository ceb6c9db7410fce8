// Scene frame render: evaluation, item transforms through parent chains, bone deformation,
// metamorph, point transform and lighting, the two polygon passes, and the flare calls.
#include "render/scenerender.h"

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "render/driver.h"
#include "render/fixedpoint.h"
#include "render/scenemetaballs.h"
#include "scene/motion.h"
#include "scene/scene.h"

ViewTransform CameraTransform;

namespace {

// Channel values of a 9-channel motion.
Vec3 PositionOf(const MotionChannel& m) { return {m.values[0], m.values[1], m.values[2]}; }
Vec3 ScaleOf(const MotionChannel& m) { return {m.values[6], m.values[7], m.values[8]}; }
Matrix3 RotationOf(const MotionChannel& m) { return hpbMatrix(m.values[3], m.values[4], m.values[5]); }
Vec3 Times(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// One item of a parent chain: its motion and the pivot its children's offsets are taken from.
struct Link {
    const MotionChannel* motion;
    Vec3 pivot;
};

// Where an item is: accumulated position, per-axis scale and rotation A of its ancestors.
struct Pose {
    Vec3 position;
    Vec3 scale;
    Matrix3 rotation;
};

// From the root ancestor (chain[0]) down to the item: A := A·R(q); offset = (k's position -
// q's pivot) × scale; position += A·offset; scale ×= k's scale, with k the next item down. The
// item's own offset subtracts its parent's pivot only when itemUsesPivot.
Pose ChainPose(const std::vector<Link>& chain, const MotionChannel& item, bool itemUsesPivot) {
    if (chain.empty()) return {PositionOf(item), ScaleOf(item), Matrix3{}};
    Pose pose{PositionOf(chain[0].motion[0]), ScaleOf(chain[0].motion[0]), Matrix3{}};
    for (size_t q = 0; q < chain.size(); ++q) {
        const bool last = q + 1 == chain.size();
        const MotionChannel& k = last ? item : *chain[q + 1].motion;
        pose.rotation = multiply(pose.rotation, RotationOf(*chain[q].motion));
        const Vec3 pivot = !last || itemUsesPivot ? chain[q].pivot : Vec3{};
        pose.position = pose.position + transformVector(pose.rotation, Times(PositionOf(k) - pivot, pose.scale));
        pose.scale = Times(pose.scale, ScaleOf(k));
    }
    return pose;
}

[[noreturn]] void BadChain(const std::string& what) {
    FatalError("scene: the parent chain of " + what + " is deeper than " + std::to_string(kMaxParentDepth) +
               " or names a missing item");
}

// The ancestors of an object from the root down (first = the start's own parent chain).
std::vector<Link> ObjectChain(const Scene& scene, int32_t parent, const std::string& what) {
    std::vector<Link> chain;
    for (int32_t p = parent; p != kNone; p = scene.objects[size_t(p)].parent) {
        if (p < 0 || p >= scene.objectCount() || int(chain.size()) >= kMaxParentDepth) BadChain(what);
        chain.insert(chain.begin(), Link{&scene.objects[size_t(p)].motion, scene.objects[size_t(p)].pivotPoint});
    }
    return chain;
}

void TransformLight(const Scene& scene, SceneLight& light) {
    const Pose pose = ChainPose(ObjectChain(scene, light.parent, "a light"), light.motion, false);
    const Matrix3& c = CameraTransform.camera;
    light.viewPosition = transformVector(c, pose.position - CameraTransform.position);
    const Matrix3 axes = multiply(c, multiply(pose.rotation, RotationOf(light.motion)));
    light.viewDirection = transformVector(axes, Vec3{0, 0, 1});
}

// Bone deformation: every point from its rest position and normal, weighted over the bones.
void DeformByBones(SceneObject& object, float frame) {
    for (SceneBone& bone : object.bones) evaluateMotion(bone.motion, frame);
    std::vector<MeshPoint>& points = object.mesh.points;
    if (object.restPoints.size() != points.size()) return;
    for (size_t b = 0; b < object.bones.size(); ++b) {
        const SceneBone& bone = object.bones[b];
        std::vector<Link> chain;
        for (int32_t p = bone.parent; p != kNone; p = object.bones[size_t(p)].parent) {
            if (p < 0 || p >= int32_t(object.bones.size()) || int(chain.size()) >= kMaxParentDepth)
                BadChain("a bone of " + object.name);
            chain.insert(chain.begin(), Link{&object.bones[size_t(p)].motion, Vec3{}});
        }
        const Pose pose = ChainPose(chain, bone.motion, false);
        // N = A·R(b)·rest matrix; the accumulated scale only scales the offsets.
        const Matrix3 n = multiply(pose.rotation, multiply(RotationOf(bone.motion), bone.restMatrix));
        for (size_t i = 0; i < points.size(); ++i) {
            const MeshPoint& rest = object.restPoints[i];
            const float w = i < bone.weights.size() ? bone.weights[i] : 0.0f;
            const Vec3 t = transformVector(n, rest.position - bone.objectRestPosition) + pose.position;
            const Vec3 tn = transformVector(n, rest.normal);
            MeshPoint& p = points[i];
            if (b == 0) {
                p.position = w == 0 ? rest.position : t * w;
                p.normal = w == 0 ? rest.normal : tn * w;
            } else {
                p.position = p.position + t * w;
                p.normal = p.normal + tn * w;
            }
        }
    }
}

void Metamorph(SceneObject& object) {
    const float m = object.metamorph.values[0];
    std::vector<MeshPoint>& points = object.mesh.points;
    if (object.restPoints.size() != points.size() || object.morphDeltas.size() != points.size()) return;
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].position = object.restPoints[i].position + object.morphDeltas[i].position * m;
        points[i].normal = object.restPoints[i].normal + object.morphDeltas[i].normal * m;
    }
}

// f for one light at view-space point p with normal n; false when the light adds nothing.
bool LightFactor(const SceneLight& light, Vec3 p, Vec3 n, float& f) {
    const float intensity = light.intensity.values[0];
    const Vec3 l = light.viewPosition, d = light.viewDirection;
    switch (light.type) {
        case 0: {  // distant: (1 - n·D) × I; twice the light facing it, none facing away
            const float k = 1 - Dot(n, d);
            if (!(k >= 0)) return false;
            f = k * intensity;
            return true;
        }
        case 1: {  // point: ((d/r)·n) × I / r, d = L - p
            const Vec3 toLight = l - p;
            const float r = std::sqrt(Dot(toLight, toLight));
            if (!(r > 0)) return false;  // a light on the point gives nothing
            const float facing = Dot(toLight * (1 / r), n);
            if (!(facing > 0)) return false;
            f = facing * intensity / r;
            return true;
        }
        case 2: {  // spot: cone 1 at 15 degrees off the axis, 0 at cos θ ≈ 0.6347
            const Vec3 toLight = l - p;
            const float r = std::sqrt(Dot(toLight, toLight));
            if (!(r > 0)) return false;
            const Vec3 axis = d * -1.0f;
            const float cone = 1 - (Dot(axis, toLight * (1 / r)) - 0.9659258f) * -3.0191054f;
            const float facing = Dot(axis, n);  // the spot axis, not the direction to the point
            if (!(cone > 0 && facing > 0)) return false;
            f = (facing + 0.5f) * cone * intensity;
            return true;
        }
        default: return false;
    }
}

void TransformAndLight(const Scene& scene, SceneObject& object) {
    const Pose pose = ChainPose(ObjectChain(scene, object.parent, object.name), object.motion, true);
    const Matrix3& c = CameraTransform.camera;
    const Matrix3 m = multiply(c, multiply(pose.rotation, RotationOf(object.motion)));
    const Vec3 t = transformVector(c, pose.position - CameraTransform.position);
    for (MeshPoint& p : object.mesh.points) {
        const Vec3 v = Times(p.position - object.pivotPoint, pose.scale);
        p.transformedPosition = transformVector(m, v) + t;
        p.transformedNormal = transformVector(m, p.normal);  // not renormalised
        p.lit[0] = p.lit[1] = p.lit[2] = 0;
    }
    for (const SceneLight& light : scene.lights)
        for (MeshPoint& p : object.mesh.points) {
            float f;
            if (!LightFactor(light, p.transformedPosition, p.transformedNormal, f)) continue;
            for (int k = 0; k < 3; ++k) p.lit[k] += uint32_t(TruncToInt32(f * float(light.colour[k])));
        }
    for (MeshPoint& p : object.mesh.points)
        for (uint32_t& value : p.lit)
            if (value > 255) value = 255;  // also the wrapped-around negative sums
}

}  // namespace

bool DissolveHides(float dissolve) { return std::bit_cast<int32_t>(dissolve) >= 0x3F000000; }

void RenderScene(Scene& scene, float frame, RenderView& view) {
    // 1. Camera: C = R(H, P, B) transposed.
    MotionChannel& camera = scene.camera.motion;
    evaluateMotion(camera, frame);
    CameraTransform.position = PositionOf(camera);
    CameraTransform.camera = hpbMatrixInverse(camera.values[3], camera.values[4], camera.values[5]);

    // 2, 3. Objects' envelopes and motions, then the lights.
    for (SceneObject& object : scene.objects) {
        if (object.hasDissolve == 1) evaluateMotion(object.dissolve, frame);
        if (object.hasMetamorph == 1) evaluateMotion(object.metamorph, frame);
        evaluateMotion(object.motion, frame);
    }
    for (SceneLight& light : scene.lights) {
        evaluateMotion(light.motion, frame);
        evaluateMotion(light.intensity, frame);
        TransformLight(scene, light);
    }

    // 4, 5. The first pass: opaque polygons of more than one corner.
    if (Driver.beginFrame) Driver.beginFrame();
    if (Driver.setPass) Driver.setPass(0);
    std::vector<char> visible(scene.objects.size(), 0);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        SceneObject& object = scene.objects[i];
        // The metaball hooks run before the visibility test. Balls of objects listed after the
        // "mcube.lwo" object stay in the field and show one frame late (intended). Without the
        // scene field they are skipped.
        if (object.metaball == 1 && SceneBalls.prepared) {
            if (object.name == "mcube.lwo") RebuildSceneMesh(object);
            else AddSceneBall(object.motion.values[0], object.motion.values[1], object.motion.values[2], 5.0f);
        }
        if (object.hasDissolve == 1 && DissolveHides(object.dissolve.values[0])) continue;
        visible[i] = 1;
        if (object.boneCount() > 0) DeformByBones(object, frame);
        if (object.hasMetamorph == 1) Metamorph(object);
        TransformAndLight(scene, object);
        if (!Driver.drawPolygon) continue;
        for (const MeshPolygon& p : object.mesh.polygons)
            if (!(p.flags & POLY_TRANSPARENT) && p.vertexCount() != 1) Driver.drawPolygon(object, p, view, scene);
    }

    // 6, 7. The second pass: transparent polygons and points, after every opaque polygon.
    if (Driver.setPass) Driver.setPass(1);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        if (!visible[i] || !Driver.drawPolygon) continue;
        const SceneObject& object = scene.objects[i];
        for (const MeshPolygon& p : object.mesh.polygons)
            if ((p.flags & POLY_TRANSPARENT) || p.vertexCount() == 1) Driver.drawPolygon(object, p, view, scene);
    }
    if (Driver.setPass) Driver.setPass(0);
    if (Driver.endFrame) Driver.endFrame();

    // 9. Flares: spot and point lights that have one; distant lights never.
    for (const SceneLight& light : scene.lights) {
        if (light.lensFlare == 0) continue;
        if (light.type == 2 && Driver.drawSpotFlare) Driver.drawSpotFlare(light, view);
        if (light.type == 1 && Driver.drawPointFlare) Driver.drawPointFlare(light, view);
    }
}

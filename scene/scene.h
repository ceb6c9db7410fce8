// A LightWave scene as the show holds it: objects with meshes, motions, envelopes, parents,
// bones and morph targets; lights; the one camera. loadScene reads the scene text into it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/mesh.h"
#include "scene/motion.h"
#include "scene/vecmath.h"

// Ancestors an object, bone or light may have (its parent, the parent's parent, ...); deeper
// chains and cycles are rejected when the scene is loaded. A light's chain counts its parent
// object as the first ancestor.
inline constexpr int kMaxParentDepth = 32;
// What one scene may ask, so a small scene file cannot ask for gigabytes or minutes: the last
// frame (30 a second), the points and polygons of all its loaded objects together, and bones
// times the points of the objects they deform.
inline constexpr int32_t kMaxSceneLastFrame = 65535;
inline constexpr size_t kMaxScenePoints = size_t(1) << 19;
inline constexpr size_t kMaxScenePolygons = size_t(1) << 19;
inline constexpr size_t kMaxSceneBoneWeights = size_t(1) << 20;
inline constexpr int kNone = -1;  // no parent, no owner

struct MorphDelta {
    Vec3 position;  // target position - object position
    Vec3 normal;    // target normal - object normal
};

struct SceneBone {
    MotionChannel motion;          // "BoneMotion"
    std::vector<float> weights;    // one per point of the owner, normalised over its bones
    int32_t owner = kNone;         // index of the owning object in Scene::objects
    int32_t active = 0;            // "BoneActive" (plays no part in the weights)
    int32_t scaleStrength = 0;     // "ScaleBoneStrength": 1 multiplies strength by rest length
    float restLength = 0;          // "BoneRestLength"
    float strength = 0;            // "BoneStrength"
    float minRange = 0, maxRange = 0;  // "BoneMinRange", "BoneMaxRange"
    Vec3 restPosition;             // "BoneRestPosition", in the parent bone's frame
    Vec3 objectRestPosition;       // rest position in object space (prepareBones)
    Vec3 restDirection;            // "BoneRestDirection": x heading, y pitch, z bank, degrees
    uint8_t limitedRange = 0;      // 1 after "BoneLimitedRange"
    Matrix3 restMatrix;            // object-space offsets into the bone's frame (prepareBones)
    int32_t parent = kNone;        // index of the parent bone in the owner's bones
};

struct SceneObject {
    MotionChannel motion;  // position, heading/pitch/bank, scale
    Envelope dissolve;
    Envelope metamorph;    // morph amount towards the morph target
    std::string name;      // bare file name ending ".lwo", or "NULL"
    Mesh mesh;
    int16_t hasDissolve = 0;   // 1 once "ObjDissolve" was read
    int16_t hasMetamorph = 0;  // 1 once "Metamorph" was read and a morph target is attached
    int32_t parent = kNone;    // index in Scene::objects
    int32_t boneFalloffType = 0;  // 0 ... 4: weights fall off as distance^-(2^type / 2)
    std::vector<SceneBone> bones;
    std::vector<MeshPoint> restPoints;    // the points as loaded (bones, morph target)
    std::vector<float> weightSums;        // only while prepareBones runs
    std::vector<MorphDelta> morphDeltas;  // one per point when a morph target is attached
    Vec3 pivotPoint;                      // "PivotPoint"
    uint8_t metaball = 0;                 // 1 for "mcube.lwo" and "mball.lwo": no mesh

    uint16_t boneCount() const { return static_cast<uint16_t>(bones.size()); }
};

struct SceneLight {
    MotionChannel motion;      // "LightMotion"
    Envelope intensity;        // "LgtIntensity"
    Envelope flareIntensity;   // "FlareIntensity"
    int32_t colour[3] = {};    // red, green, blue: the file's 0 ... 255 divided by 4, so 0 ... 63
    int32_t type = 0;          // "LightType": 0 distant, 1 point, 2 spot
    int32_t lensFlare = 0;     // "LensFlare"
    int32_t parent = kNone;    // index of the parent object in Scene::objects
    Vec3 viewPosition;         // written by the renderer
    Vec3 viewDirection;        // written by the renderer
};

struct SceneCamera {
    Envelope zoom;             // "ZoomFactor"
    MotionChannel motion;      // "CameraMotion"
};

struct Scene {
    int32_t previewFirstFrame = 0;
    int32_t previewLastFrame = 0;
    int32_t previewFrameStep = 0;
    float framesPerSecond = 0;
    std::vector<SceneObject> objects;
    std::vector<SceneLight> lights;
    SceneCamera camera;

    int32_t objectCount() const { return static_cast<int32_t>(objects.size()); }
    int32_t lightCount() const { return static_cast<int32_t>(lights.size()); }
};

// Reads a scene file (data folder first, then the archive) into scene, which is cleared first.
// False when the file exists nowhere (with a warning); malformed text ends the program with a
// message naming the file and line.
bool loadScene(Scene& scene, std::string_view fileName);
// The same on text in memory; fileName is used in messages only.
void parseScene(Scene& scene, std::string_view text, std::string_view fileName);

// Appends an object: the name is the path's text after the last backslash up to its first ".",
// with ".lwo" appended ("NULL" without a path); "mcube.lwo" and "mball.lwo" become metaball
// objects without a mesh, every other name is loaded with loadObject.
SceneObject& addObject(Scene& scene, std::optional<std::string_view> path);
// Appends a bone to the object (the first one also makes its rest points and weight sums).
SceneBone& addBone(Scene& scene, int32_t objectIndex);
SceneLight& addLight(Scene& scene);

// The scene loader: header, the keyword state machine over the scene text, item creation,
// linking of parents and morph targets, and the bone and morph precalculation.
#include "scene/scene.h"

#include <new>
#include <string>

#include "platform/failure.h"
#include "scene/bones.h"
#include "scene/hooks.h"
#include "scene/object.h"
#include "scene/tokens.h"

namespace {

// Which kind of item the last AddNullObject, LoadObject, AddBone or AddLight created; it decides
// which keywords are read. In None, before any item, only header, camera and unknown keys are met,
// so ParentObject and the object, bone and light keywords are skipped there.
enum class State { None, Object, Bone, Light };

// The numbers a scene gives for parents and morph targets, 1-based, 0 = none; linked once the
// whole text has been read.
struct PendingLinks {
    // Parallel to Scene::objects and Scene::lights: parseScene pushes one 0 entry per new item, so
    // index i here always belongs to item i there.
    std::vector<int32_t> objectParent, morphTarget, lightParent;
    std::vector<std::vector<int32_t>> boneParent;  // per object, per bone
};

// Gives the 1-based number and name used in messages, e.g. index 2 holding "box.lwo" gives "object
// 3 (box.lwo)".
std::string describe(const Scene& scene, size_t index) {
    return "object " + std::to_string(index + 1) + " (" + scene.objects[index].name + ")";
}

// Follows parent links from start; fails on a cycle or on more than kMaxParentDepth ancestors.
// firstAncestors counts ancestors that precede the chain (a light's parent object: 1).
template <class ParentOf>
void checkChain(const std::string& fileName, const std::string& what, int32_t start, ParentOf parentOf,
                int firstAncestors = 0) {
    // start is seen from the outset, so a chain that leads back to start is reported as a cycle;
    // the list never grows past kMaxParentDepth + 1, which keeps the linear search short.
    std::vector<int32_t> seen{start};
    int depth = firstAncestors;
    for (int32_t item = parentOf(start); item != kNone; item = parentOf(item)) {
        for (int32_t earlier : seen)
            if (earlier == item) FatalError(fileName + ": the parents of " + what + " form a cycle");
        seen.push_back(item);
        // With kMaxParentDepth 32, an object fails on reaching its 33rd ancestor; a light starts
        // at 1 for its parent object, so that object may have only 31 ancestors of its own.
        if (++depth > kMaxParentDepth)
            FatalError(fileName + ": " + what + " has more than " + std::to_string(kMaxParentDepth) + " ancestors");
    }
}

// Turns a 1-based number into an index, or fails naming what refers to it.
int32_t linkIndex(const std::string& fileName, int32_t number, size_t count, const std::string& what,
                  const char* kind) {
    // Number 0 gives kNone; with count 2, number 2 gives index 1, while number 3 or -1 fails with
    // "refers to object 3 of 2".
    if (number == 0) return kNone;
    if (number < 0 || static_cast<size_t>(number) > count)
        FatalError(fileName + ": " + what + " refers to " + kind + " " + std::to_string(number) + " of " +
                   std::to_string(count));
    return number - 1;
}

// Runs after the whole text is read, because a ParentObject or MorphTarget may name an object that
// is loaded further down the scene.
void link(Scene& scene, const PendingLinks& pending, const std::string& fileName) {
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        SceneObject& object = scene.objects[i];
        object.parent = linkIndex(fileName, pending.objectParent[i], scene.objects.size(),
                                  "the parent of " + describe(scene, i), "object");
        const int32_t target = linkIndex(fileName, pending.morphTarget[i], scene.objects.size(),
                                         "the morph target of " + describe(scene, i), "object");
        if (target != kNone) {
            // A target with fewer points than the object is refused before prepareMorphTarget sees
            // the pair.
            if (scene.objects[target].mesh.points.size() < object.mesh.points.size())
                FatalError(fileName + ": the morph target of " + describe(scene, i) + ", " +
                           describe(scene, target) + ", has fewer points");
            prepareMorphTarget(object, scene.objects[target]);
        } else if (object.hasMetamorph) {
            sceneWarning(fileName + ": " + describe(scene, i) + " has a Metamorph envelope but no morph target");
            object.hasMetamorph = 0;
        }
        // Bone parent numbers count within the same object's bones, so a bone can only be parented
        // to a bone of its own object.
        for (size_t j = 0; j < object.bones.size(); ++j)
            object.bones[j].parent = linkIndex(fileName, pending.boneParent[i][j], object.bones.size(),
                                               "the parent of bone " + std::to_string(j + 1) + " of " +
                                                   describe(scene, i), "bone");
    }
    for (size_t i = 0; i < scene.lights.size(); ++i)
        scene.lights[i].parent = linkIndex(fileName, pending.lightParent[i], scene.objects.size(),
                                           "the parent of light " + std::to_string(i + 1), "object");

    // Chains are checked only once every parent index is set; the same lookup serves the lights,
    // whose chains run through objects.
    auto objectParent = [&](int32_t o) { return scene.objects[o].parent; };
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        checkChain(fileName, describe(scene, i), static_cast<int32_t>(i), objectParent);
        const auto& bones = scene.objects[i].bones;
        for (size_t j = 0; j < bones.size(); ++j)
            checkChain(fileName, "bone " + std::to_string(j + 1) + " of " + describe(scene, i),
                       static_cast<int32_t>(j), [&](int32_t b) { return bones[b].parent; });
    }
    // The chain starts at the light's parent object, which counts as the first ancestor.
    for (size_t i = 0; i < scene.lights.size(); ++i)
        if (scene.lights[i].parent != kNone)
            checkChain(fileName, "light " + std::to_string(i + 1), scene.lights[i].parent, objectParent, 1);

    // prepareBones runs last, after every bone parent is linked and its chain is known to be
    // finite and free of cycles.
    for (SceneObject& object : scene.objects)
        if (!object.bones.empty()) prepareBones(object);
}

}  // namespace

SceneObject& addObject(Scene& scene, std::optional<std::string_view> path) {
    std::string name = "NULL";
    if (path) {
        std::string_view file = *path;
        // Only backslashes separate folders, and the name stops at the first ".":
        // "C:\objs\Ship.v2.lwo" gives "Ship.lwo".
        const size_t slash = file.rfind('\\');
        if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
        name = std::string(file.substr(0, file.find('.'))) + ".lwo";
    }
    SceneObject& object = scene.objects.emplace_back();
    object.name = name;
    // Exact comparison after the extension is replaced: "MCUBE.lwo" is an ordinary object.
    if (path && (name == "mcube.lwo" || name == "mball.lwo")) {
        object.metaball = 1;
    } else if (path) {
        loadObject(name, object);
    }
    // Cleared here; a PivotPoint keyword that follows in the scene text sets it.
    object.pivotPoint = {};
    return object;
}

SceneBone& addBone(Scene& scene, int32_t objectIndex) {
    SceneObject& object = scene.objects[objectIndex];
    // The first bone snapshots the points as loaded and sizes the weight sums; later bones of the
    // object reuse both, so the mesh must be complete before any bone is added.
    if (object.bones.empty()) {
        object.weightSums.assign(object.mesh.points.size(), 0.0f);
        object.restPoints = object.mesh.points;
    }
    SceneBone& bone = object.bones.emplace_back();
    // One weight per point, all zero until prepareBones fills them.
    bone.weights.assign(object.mesh.points.size(), 0.0f);
    bone.owner = objectIndex;
    return bone;
}

SceneLight& addLight(Scene& scene) { return scene.lights.emplace_back(); }

void parseScene(Scene& scene, std::string_view text, std::string_view fileName) {
    // Cleared so that repeated calls never mix two scenes.
    scene = Scene{};
    TokenStream stream(text, fileName);
    const std::string file(fileName);

    // Header: the four keywords in this order; one that is missing leaves it and the later ones 0.
    if (skipToToken(stream, "PreviewFirstFrame")) {
        scene.previewFirstFrame = stream.readInt("PreviewFirstFrame");
        if (skipToToken(stream, "PreviewLastFrame")) {
            scene.previewLastFrame = stream.readInt("PreviewLastFrame");
            // The scene parts play until this frame, 30 frames a second: a negative number (read
            // unsigned) or a huge one would play for years.
            if (scene.previewLastFrame < 0 || scene.previewLastFrame > kMaxSceneLastFrame)
                stream.fail("PreviewLastFrame " + std::to_string(scene.previewLastFrame) + " is not 0 to " +
                            std::to_string(kMaxSceneLastFrame));
            if (skipToToken(stream, "PreviewFrameStep")) {
                scene.previewFrameStep = stream.readInt("PreviewFrameStep");
                if (skipToToken(stream, "FramesPerSecond")) scene.framesPerSecond = stream.readFloat("FramesPerSecond");
            }
        }
    }
    // The main pass starts over at the first token; header keywords and their values come up again
    // there as unknown keys and are skipped.
    stream.rewind();

    PendingLinks pending;
    State state = State::None;
    // Running totals over the whole scene, checked after each load or bone, so the object or bone
    // that crosses a limit has already been added when the load fails.
    size_t loadedPoints = 0, loadedPolygons = 0, boneWeights = 0;   // what the scene asks, against its budget
    // These lambdas reach the most recently added item, which the current state guarantees exists:
    // bone() is only used in State::Bone, entered after AddBone added to the last object.
    auto object = [&]() -> SceneObject& { return scene.objects.back(); };
    auto bone = [&]() -> SceneBone& { return scene.objects.back().bones.back(); };
    auto light = [&]() -> SceneLight& { return scene.lights.back(); };
    // Keeps the pending vectors in step with scene.objects and starts the object's own empty list
    // of bone parents.
    auto newObject = [&](std::optional<std::string_view> path) {
        addObject(scene, path);
        pending.objectParent.push_back(0);
        pending.morphTarget.push_back(0);
        pending.boneParent.emplace_back();
        state = State::Object;
    };
    auto readVec3 = [&](const char* what) {
        Vec3 v;
        v.x = stream.readFloat(what);
        v.y = stream.readFloat(what);
        v.z = stream.readFloat(what);
        return v;
    };

    // Every token is looked at as a key, so the values of keywords not handled here are met one by
    // one and match nothing.
    while (auto token = stream.next()) {
        const std::string_view key = *token;
        const bool inObject = state == State::Object, inBone = state == State::Bone, inLight = state == State::Light;
        if (key == "AddNullObject") {
            newObject(std::nullopt);
        } else if (key == "LoadObject") {
            newObject(stream.readName("the object path"));
            // The counts come from the mesh just loaded; a null or metaball object adds 0.
            loadedPoints += object().mesh.points.size();
            loadedPolygons += object().mesh.polygons.size();
            if (loadedPoints > kMaxScenePoints || loadedPolygons > kMaxScenePolygons)
                stream.fail("the scene's objects hold more than " + std::to_string(kMaxScenePoints) + " points or " +
                            std::to_string(kMaxScenePolygons) + " polygons");
        } else if (key == "AddBone") {
            // A bone always belongs to the most recently added object.
            if (scene.objects.empty()) stream.fail("AddBone comes before any object");
            // Each bone weighs every point of its object, and moves them every frame.
            boneWeights += scene.objects.back().mesh.points.size();
            if (boneWeights > kMaxSceneBoneWeights)
                stream.fail("the scene's bones weigh more than " + std::to_string(kMaxSceneBoneWeights) +
                            " points in all (bones times the points of their objects)");
            addBone(scene, scene.objectCount() - 1);
            pending.boneParent.back().push_back(0);
            state = State::Bone;
        } else if (key == "AddLight") {
            addLight(scene);
            pending.lightParent.push_back(0);
            state = State::Light;
        } else if (key == "ZoomFactor") {
            readEnvelope(stream, scene.camera.zoom);
        } else if (key == "CameraMotion") {
            stream.readName("the motion name");
            readMotion(stream, scene.camera.motion);
        } else if (key == "ParentObject" && (inObject || inBone || inLight)) {
            const int32_t number = stream.readInt("ParentObject");
            if (inObject) pending.objectParent.back() = number;
            if (inBone) pending.boneParent.back().back() = number;
            if (inLight) pending.lightParent.back() = number;
        } else if (inObject || inBone) {
            // Object keywords; the envelopes and the morph target apply in the bone state too.
            if (key == "ObjDissolve") {
                readEnvelope(stream, object().dissolve);
                object().hasDissolve = 1;
            } else if (key == "Metamorph") {
                readEnvelope(stream, object().metamorph);
                object().hasMetamorph = 1;
            } else if (key == "MorphTarget") {
                pending.morphTarget.back() = stream.readInt("MorphTarget");
            } else if (inObject && key == "ObjectMotion") {
                stream.readName("the motion name");
                readMotion(stream, object().motion);
            } else if (inObject && key == "BoneFalloffType") {
                const int32_t type = stream.readInt("BoneFalloffType");
                // The range matches the falloff exponent 2^type / 2 given in SceneObject.
                if (type < 0 || type > 4) stream.fail("bone falloff type " + std::to_string(type) + " is not 0 to 4");
                object().boneFalloffType = type;
            } else if (inObject && key == "PivotPoint") {
                object().pivotPoint = readVec3("PivotPoint");
            } else if (inBone && key == "BoneActive") {
                bone().active = stream.readInt("BoneActive");
            } else if (inBone && key == "BoneRestPosition") {
                bone().restPosition = readVec3("BoneRestPosition");
            } else if (inBone && key == "BoneRestDirection") {
                bone().restDirection = readVec3("BoneRestDirection");
            } else if (inBone && key == "BoneStrength") {
                bone().strength = stream.readFloat("BoneStrength");
            } else if (inBone && key == "BoneMotion") {
                stream.readName("the motion name");
                readMotion(stream, bone().motion);
            } else if (inBone && key == "BoneLimitedRange") {
                bone().limitedRange = 1;  // no value follows
            } else if (inBone && key == "BoneMinRange") {
                bone().minRange = stream.readFloat("BoneMinRange");
            } else if (inBone && key == "BoneMaxRange") {
                bone().maxRange = stream.readFloat("BoneMaxRange");
            } else if (inBone && key == "ScaleBoneStrength") {
                bone().scaleStrength = stream.readInt("ScaleBoneStrength");
            } else if (inBone && key == "BoneRestLength") {
                bone().restLength = stream.readFloat("BoneRestLength");
            }
        } else if (inLight) {
            if (key == "LightMotion") {
                stream.readName("the motion name");
                readMotion(stream, light().motion);
            } else if (key == "LightType") {
                light().type = stream.readInt("LightType");
            } else if (key == "LensFlare") {
                light().lensFlare = stream.readInt("LensFlare");
            } else if (key == "LightColor") {
                // Integer division: the file's 255 becomes 63 and 3 becomes 0.
                for (int32_t& component : light().colour) component = stream.readInt("LightColor") / 4;
            } else if (key == "LgtIntensity") {
                readEnvelope(stream, light().intensity);
            } else if (key == "FlareIntensity") {
                readEnvelope(stream, light().flareIntensity);
            }
        }
    }
    link(scene, pending, file);
}

bool loadScene(Scene& scene, std::string_view fileName) {
    scene = Scene{};
    std::string why;
    // why may receive a reason, which is shown only when it is not empty.
    auto bytes = readSceneFile(fileName, &why);
    if (!bytes) {
        sceneWarning("scene " + std::string(fileName) + " not found" + (why.empty() ? "" : " (" + why + ")"));
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    try {
        parseScene(scene, text, fileName);
    } catch (const std::bad_alloc&) {
        FatalError(std::string(fileName) + ": OUT OF MEMORY!!! (Is that bad eh?)");
    }
    // An empty file or random bytes parse as a scene of nothing: that is damage, not a scene.
    if (scene.objects.empty() && scene.lights.empty() && text.find("PreviewFirstFrame") == std::string_view::npos)
        FatalError(std::string(fileName) + ": not a scene (no PreviewFirstFrame, no objects and no lights)");
    return true;
}

// LightWave scene text: the scene description the recipes fill in, and its writer, laid out as
// LightWave writes its scene files (the loader reads the keywords it knows and skips the rest).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/forge/scenes/geometry.h"

namespace forge3d {

inline constexpr int kEndReset = 0, kEndStop = 1, kEndRepeat = 2;

struct Key {
    int frame = 0;
    std::array<double, 9> values{};  // x y z, heading pitch bank (degrees), scale x y z
    bool linear = false;             // the segment that ends at this key is straight
    double tension = 0, continuity = 0, bias = 0;
};

// A keyed curve of 1 or 9 channels. Keys must be in ascending frames.
struct Motion {
    int channels = 9;
    std::vector<Key> keys;
    int endBehaviour = kEndStop;

    // A 9-channel key: position, rotation (heading, pitch, bank), scale.
    Key& Add(int frame, Vec position, Vec hpb = {}, Vec scale = {1, 1, 1});
    // A 1-channel key.
    Key& Add(int frame, double value);
    int LastFrame() const { return keys.empty() ? 0 : keys.back().frame; }
};
Motion Still(Vec position, Vec hpb = {}, Vec scale = {1, 1, 1});  // one key at frame 0
Motion Constant(double value);                                 // a 1-channel motion of one key

struct BoneDef {
    std::string name;      // a name token (no spaces)
    Vec restPosition;      // relative to the parent bone's base, in its rest frame
    Vec restDirection;     // heading, pitch, bank relative to the parent bone
    double restLength = 1;
    double strength = 1;
    bool scaleStrength = false;
    bool limitedRange = false;
    double minRange = 0, maxRange = 0;
    int parent = 0;        // 1-based among the object's bones, 0 = none
    Motion motion;
};

struct ObjectDef {
    std::string path;       // "Objects\\name.lwo"; empty for a null object
    Motion motion;
    int parent = 0;         // 1-based object number, 0 = none
    Vec pivot;
    std::optional<Motion> dissolve;   // 1 channel; written as a number when it has one key
    std::optional<Motion> metamorph;  // 1 channel
    int morphTarget = 0;    // 1-based object number
    int boneFalloffType = 0;
    std::vector<BoneDef> bones;
};

enum LightType { kDistant = 0, kPoint = 1, kSpot = 2 };

struct LightDef {
    std::string name;
    Motion motion;            // shines along its local +z
    int parent = 0;           // 1-based object number
    std::array<int, 3> colour{255, 255, 255};  // 0 ... 255
    Motion intensity = Constant(1.0);
    int type = kDistant;
    bool lensFlare = false;
    Motion flareIntensity = Constant(0.5);
    double coneAngle = 30, edgeAngle = 5;  // spot cone, for editors (the renderer has its own)
};

struct SceneDef {
    std::string name;         // "walk0.lws"
    int firstFrame = 0, lastFrame = 60;
    double framesPerSecond = 30;
    std::vector<ObjectDef> objects;
    std::vector<LightDef> lights;
    Motion camera = Still({0, 0, -10});
    double zoom = 2.0;        // 320-pixel focal length over a 320-pixel picture
    std::array<int, 3> backdrop{0, 0, 0};

    // Adds an item and returns its 1-based number.
    int Add(ObjectDef object);
    int Add(LightDef light);
};

// Why the scene cannot be written (bad parent or morph numbers, keys out of order, a motion
// with no keys, names with spaces ...), or "".
std::string CheckScene(const SceneDef& scene);
std::string WriteLws(const SceneDef& scene);

// A number as the scene text holds it: at most 6 significant digits, no exponent for the
// ranges the show uses, "-0" written as "0".
std::string Number(double value);

}  // namespace forge3d

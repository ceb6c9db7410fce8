// fuzz-libs: ru99_scene ru99_assets
// libFuzzer target: the scene loader on text in memory (object files resolve to nothing), then
// every motion and envelope evaluated at a few frames.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/failure.h"
#include "scene/hooks.h"
#include "scene/scene.h"

namespace {

// The same hooks as the object target: warnings dropped, textures 0, and every file read fails, so
// each LoadObject resolves to nothing.
bool Quiet() {
    SetWarningSink([](const std::string&) {});
    SetTextureLoader([](std::string_view, uint8_t) -> int16_t { return 0; });
    SetSceneFileReader([](std::string_view, std::string*) -> std::optional<std::vector<uint8_t>> { return std::nullopt; });
    return true;
}

// The frames cover a point before zero, zero, a fraction, a large value, 3e9 (beyond the range of
// a 32-bit int), infinity and NaN.
void Evaluate(MotionChannel& channel) {
    for (float frame : {-5.5f, 0.0f, 7.25f, 1e6f, 3e9f, std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()})
        evaluateMotion(channel, frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs Quiet once, on the first input.
    static const bool quiet = Quiet();
    (void)quiet;
    Scene scene;
    // A refused scene returns here, so only scenes that parsed are evaluated.
    try {
        parseScene(scene, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.lws");
    } catch (const ShowFailure&) {
        return 0;
    }
    // Each object's bones are walked as well, so every channel the scene holds is evaluated, down
    // to the camera.
    for (SceneObject& object : scene.objects) {
        Evaluate(object.motion);
        Evaluate(object.dissolve);
        Evaluate(object.metamorph);
        for (SceneBone& bone : object.bones) Evaluate(bone.motion);
    }
    for (SceneLight& light : scene.lights) {
        Evaluate(light.motion);
        Evaluate(light.intensity);
    }
    Evaluate(scene.camera.motion);
    Evaluate(scene.camera.zoom);
    return 0;
}

// Shared pieces of the parts that play LightWave scenes.
#include "parts/scene_frames.h"

#include <cmath>
#include <string>

#include "assets/image.h"
#include "platform/failure.h"
#include "render/fixedpoint.h"
#include "scene/scene.h"
#include "screenops/blur.h"

// A false result from loadScene ends the show through FatalError, with the scene's name in quotes.
void RequireScene(Scene& scene, std::string_view name) {
    if (!loadScene(scene, name)) FatalError("scene \"" + std::string(name) + "\" is missing from the data");
}

void RequireSprites(const SpriteEntry* entries, int count, BlurSprite* sprites) {
    for (int i = 0; i < count; ++i) {
        sprites[i].width = entries[i].width;
        sprites[i].height = entries[i].height;
        sprites[i].pixels = RequireImage(entries[i].name, entries[i].width, entries[i].height);
    }
}

float SceneFirstFrame(const Scene& scene) { return float(uint32_t(scene.previewFirstFrame)); }
float SceneLastFrame(const Scene& scene) { return float(uint32_t(scene.previewLastFrame)); }

// Summed in extended precision and rounded to float once: frame 10 with dt 0.02 gives 10.6.
float AdvanceFrame(float frame, float dt) { return float(X87Float(frame) + X87Float(dt) * 30); }

// Truncation goes toward zero: a sine of 0.5 gives 32 + 170 = 202, one of -0.5 gives -32 + 170 =
// 138.
int32_t SwingWeight(double clock, double rate) {
    return TruncToInt32(Sin(X87Float(clock) * X87Float(rate)) * 64) + 170;
}

// Shared pieces of the parts that play LightWave scenes: loading a scene or failing clearly, its
// preview range as the frame loops read it, the frame advance and the slow weight swings.
#pragma once

#include <cstdint>
#include <string_view>

struct BlurSprite;
struct Scene;

// A blurred sprite's picture and the size it must have.
struct SpriteEntry {
    const char* name;
    int32_t width, height;
};

// Loads each entry's picture into its sprite; a missing or wrongly sized picture ends the show
// with one line naming it.
void RequireSprites(const SpriteEntry* entries, int count, BlurSprite* sprites);

// Loads the scene; a scene found nowhere ends the show with one line naming it (an empty scene
// would silently play a single black frame).
void RequireScene(Scene& scene, std::string_view name);

// The preview frames are read as unsigned 32-bit and converted to single precision.
float SceneFirstFrame(const Scene& scene);
float SceneLastFrame(const Scene& scene);

// frame + dt * 30: the scenes advance by 30 of their frames per second of show time.
float AdvanceFrame(float frame, float dt);

// trunc(sin(clock * rate) * 64) + 170: a weight swinging over 106 ... 234.
int32_t SwingWeight(double clock, double rate);

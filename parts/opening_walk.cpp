// The opening walk scenes: walk0 to walk2 drawn over the previous frame, mixed with one of four
// pictures by a swinging weight, with a blurred sprite added on top.
#include "parts/opening_walk.h"

#include "assets/image.h"
#include "parts/scene_frames.h"
#include "render/driver.h"
#include "render/scenerender.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "scene/scene.h"
#include "screenops/blur.h"
#include "screenops/pixels.h"
#include "video/display.h"

namespace {

// Each entry names a sprite picture with the width and height it must have; entry k shares its
// index with Opening.x[k], Opening.y[k] and the swing's spriteIndex.
constexpr SpriteEntry kSprites[kOpeningSprites] = {
    {"mblur00.tga", 129, 31}, {"mblur01.tga", 99, 26}, {"mblur02.tga", 193, 25}, {"mblur03.tga", 199, 20},
    {"mblur04.tga", 152, 18}, {"mblur05.tga", 204, 21}, {"mblur06.tga", 67, 22},  {"mblur07.tga", 278, 23}};
constexpr const char* kFaderNames[kOpeningFaders] = {"fader01.tga", "fader02.tga", "fader03.tga", "fader04.tga"};
constexpr const char* kSceneNames[3] = {"walk0.lws", "walk1.lws", "walk2.lws"};

// Filled once by PrecalcOpeningWalk and read by every frame; the positions are drawn only there,
// so each sprite keeps its place for the whole part.
struct OpeningData {
    Scene scenes[3];
    const uint32_t* fader[kOpeningFaders] = {};
    BlurSprite sprites[kOpeningSprites];
    int32_t x[kOpeningSprites] = {};
    int32_t y[kOpeningSprites] = {};
};
OpeningData Opening;

}  // namespace

int32_t OpeningWeight(double clock) { return SwingWeight(clock, 1.5); }

// The flags alternate, so each crossing counts once: at weight 108 with low unset, picture and
// sprite both go 0 to 1; nothing more happens until the weight passes 230, moving the sprite to 2.
void StepOpeningSwing(OpeningSwing& swing, int32_t weight) {
    if (weight < 110 && !swing.low) {
        swing.low = true;
        swing.high = false;
        ++swing.faderIndex;
        ++swing.spriteIndex;
    }
    if (weight > 230 && !swing.high) {
        swing.high = true;
        swing.low = false;
        ++swing.spriteIndex;
    }
    // Unbounded in the show, which relied on the closing mark arriving first: hold the last ones.
    if (swing.faderIndex > kOpeningFaders - 1) swing.faderIndex = kOpeningFaders - 1;
    if (swing.spriteIndex > kOpeningSprites - 1) swing.spriteIndex = kOpeningSprites - 1;
}

// With a non-negative ShowRandom, x lands in 10 ... 109 and y in 10 ... 164; x is drawn before y
// for each sprite.
void DrawOpeningPositions(int32_t (&x)[kOpeningSprites], int32_t (&y)[kOpeningSprites]) {
    for (int i = 0; i < kOpeningSprites; ++i) {
        x[i] = ShowRandom() % 100 + 10;
        y[i] = ShowRandom() % 155 + 10;
    }
}

void PrecalcOpeningWalk() {
    for (int s = 0; s < 3; ++s) RequireScene(Opening.scenes[s], kSceneNames[s]);
    for (int i = 0; i < kOpeningFaders; ++i) Opening.fader[i] = RequireImage(kFaderNames[i], 320, 200);
    SetupBlur(320, 200);
    RequireSprites(kSprites, kOpeningSprites, Opening.sprites);
    DrawOpeningPositions(Opening.x, Opening.y);
}

void StartOpeningScene(OpeningRun& run, int scene) {
    run.scene = scene;
    run.frame = SceneFirstFrame(Opening.scenes[scene]);
}

void DrawOpeningFrame(OpeningRun& run) {
    ClearDepthBuffer();
    const float dt = float(ShowClock - run.previous);
    run.previous = ShowClock;
    RenderScene(Opening.scenes[run.scene], run.frame, View);
    run.frame = AdvanceFrame(run.frame, dt);

    OpeningSwing& swing = run.swing;
    const int32_t weight = OpeningWeight(ShowClock);
    // The picture gets the weight and the previous frame the rest, e.g. 170: (picture x 170 +
    // pixel x 85) >> 8; the swing steps afterwards, so a new picture shows from the next frame.
    CrossFade(uint32_t(weight), Opening.fader[swing.faderIndex], FrameBuffer, FrameBuffer);
    StepOpeningSwing(swing, weight);

    BlurSprite& sprite = Opening.sprites[swing.spriteIndex];
    sprite.radius = uint32_t(ShowRandom() % 15);  // 0 draws nothing: the sprite flickers
    BlurSpriteAdd(Opening.x[swing.spriteIndex], Opening.y[swing.spriteIndex], sprite, FrameBuffer);
}

// Scenes 0 and 1 end once their frame passes the last preview frame; scene 2 ends only on the
// music mark, so it keeps advancing past its last frame until then.
void RunOpeningWalk() {
    FrameTick();
    OpeningRun run;
    run.previous = ShowClock;
    FillPixels(0, FrameBuffer, 64000);  // not cleared again: every frame is drawn over the last
    for (int s = 0; s < 3; ++s) {
        StartOpeningScene(run, s);
        for (;;) {
            FrameTick();
            DrawOpeningFrame(run);
            PresentFrame(Display, 0);
            if (s < 2) {
                // The test follows the advance, so the last frame drawn is still within the
                // preview range.
                if (!(SceneLastFrame(Opening.scenes[s]) >= run.frame)) break;
            } else if (MusicPosition == kOpeningWalkEndMark) {
                return;
            }
        }
    }
}

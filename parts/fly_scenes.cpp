// The fly scenes: fluga0 to fluga3 on black, each frame with one of six blurred sprites.
#include "parts/fly_scenes.h"

#include "parts/scene_frames.h"
#include "render/driver.h"
#include "render/fixedpoint.h"
#include "render/scenerender.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "scene/scene.h"
#include "screenops/blur.h"
#include "screenops/pixels.h"
#include "video/display.h"

namespace {

// Sprite index 0 ... 5 in the order the swing reaches them; the same index also picks the position
// in Fly.x and Fly.y.
constexpr SpriteEntry kSprites[kFlySprites] = {{"who00.tga", 159, 34}, {"who01.tga", 183, 27},
                                               {"who02.tga", 189, 29}, {"who03.tga", 183, 29},
                                               {"who04.tga", 168, 28}, {"who05.tga", 111, 23}};
constexpr const char* kSceneNames[4] = {"fluga0.lws", "fluga1.lws", "fluga2.lws", "fluga3.lws"};

// Filled once by PrecalcFlyScenes; the positions are drawn there, so each sprite keeps one place
// for the whole part.
struct FlyData {
    Scene scenes[4];
    BlurSprite sprites[kFlySprites];
    int32_t x[kFlySprites] = {};
    int32_t y[kFlySprites] = {};
};
FlyData Fly;

}  // namespace

int32_t FlyWeight(double clock) { return SwingWeight(clock, 0.9); }

// The two flags alternate, so the index moves only on the first frame past each extreme: with
// FlyWeight's 106 ... 234, a dip below 110 gives 0 to 1, the next rise above 230 gives 1 to 2, and
// further frames at the same extreme change nothing.
void StepFlySwing(FlySwing& swing, int32_t weight) {
    if (weight < 110 && !swing.low) {
        swing.low = true;
        swing.high = false;
        ++swing.spriteIndex;
    }
    if (weight > 230 && !swing.high) {
        swing.low = false;
        swing.high = true;
        ++swing.spriteIndex;
    }
    // After five extremes the index stays at 5, so Fly.sprites and the position arrays are never
    // read past their end.
    if (swing.spriteIndex > kFlySprites - 1) swing.spriteIndex = kFlySprites - 1;
}

void DrawFlyPositions(int32_t (&x)[kFlySprites], int32_t (&y)[kFlySprites]) {
    for (int i = 0; i < kFlySprites; ++i) {
        // x takes one draw and y the next, twelve draws in all, so the positions depend on how far
        // ShowRandom has already run.
        x[i] = ShowRandom() % 110 + 10;
        y[i] = ShowRandom() % 157 + 3;
    }
}

// Compared in extended precision: with a last frame of 100 the scene plays while frame is at most
// about 70.
bool FlyLastSceneGoesOn(float frame, float lastFrame) { return X87Float(frame) <= X87Float(lastFrame) * X87Float(0.7); }

void PrecalcFlyScenes() {
    for (int s = 0; s < 4; ++s) RequireScene(Fly.scenes[s], kSceneNames[s]);
    // The opening walk's precalc sets the blur up for the whole show; setting it again here (the same
    // size, the same table) keeps these sprites drawn whatever runs before.
    SetupBlur(320, 200);
    RequireSprites(kSprites, kFlySprites, Fly.sprites);
    DrawFlyPositions(Fly.x, Fly.y);
}

void StartFlyScene(FlyRun& run, int scene) {
    run.scene = scene;
    run.frame = SceneFirstFrame(Fly.scenes[scene]);
}

void DrawFlyFrame(FlyRun& run) {
    ClearDepthBuffer();
    FillPixels(0, FrameBuffer, 64000);
    const float dt = float(ShowClock - run.previous);
    run.previous = ShowClock;
    RenderScene(Fly.scenes[run.scene], run.frame, View);
    // The scene is drawn at the frame before it advances, so the first frame after StartFlyScene
    // shows SceneFirstFrame.
    run.frame = AdvanceFrame(run.frame, dt);

    FlySwing& swing = run.swing;
    StepFlySwing(swing, FlyWeight(ShowClock));
    BlurSprite& sprite = Fly.sprites[swing.spriteIndex];
    sprite.radius = uint32_t(ShowRandom() % 12);  // 0 draws nothing that frame
    BlurSpriteAdd(Fly.x[swing.spriteIndex], Fly.y[swing.spriteIndex], sprite, FrameBuffer);
}

void RunFlyScenes() {
    // This tick sets previous, so the first dt spans only from here to the next tick; swing and
    // previous then carry over between scenes, and each scene shows at least one frame because the
    // test follows PresentFrame.
    FrameTick();
    FlyRun run;
    run.previous = ShowClock;
    FillPixels(0, FrameBuffer, 64000);
    for (int s = 0; s < 4; ++s) {
        StartFlyScene(run, s);
        const float last = SceneLastFrame(Fly.scenes[s]);
        for (;;) {
            FrameTick();
            DrawFlyFrame(run);
            PresentFrame(Display, 0);
            const bool goOn = s < 3 ? last >= run.frame : FlyLastSceneGoesOn(run.frame, last);
            if (!goOn) break;
        }
    }
}

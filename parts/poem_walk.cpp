// The poem walk scenes and the closing caption.
#include "parts/poem_walk.h"

#include <algorithm>
#include <cstring>

#include "assets/image.h"
#include "parts/scene_frames.h"
#include "render/driver.h"
#include "render/fixedpoint.h"
#include "render/scenerender.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "scene/scene.h"
#include "screenops/pixels.h"
#include "video/display.h"

namespace {

// Scene records of their own: walk0 to walk2 start again from their first frames.
struct PoemData {
    Scene scenes[4];
    const uint32_t* poem[4] = {};  // poem k belongs to scene k
    const uint32_t* caption = nullptr;
};
PoemData Poem;

constexpr const char* kSceneNames[4] = {"walk0.lws", "walk1.lws", "walk2.lws", "walk3.lws"};
constexpr const char* kPoemNames[4] = {"dikt00.tga", "dikt01.tga", "dikt02.tga", "dikt03.tga"};

}  // namespace

void PlaceCaption(const uint32_t* caption, uint32_t* picture) {
    FillPixels(0, picture, 64000);
    for (int row = 0; row < kCaptionHeight; ++row)
        std::memcpy(picture + (kCaptionY + row) * 320 + kCaptionX, caption + row * kCaptionWidth,
                    kCaptionWidth * sizeof(uint32_t));
}

// The loop ends once five seconds have passed, but its last frame may come later (a display
// slower than 51 frames a second, a late frame): from 256/51 s on the weight would pass 255, and
// the fade takes only its low byte, so the caption would flash back at full brightness. Held at
// 255 instead.
int32_t CaptionFadeWeight(double elapsed) { return std::min<int32_t>(TruncToInt32(elapsed * 51), 255); }

void PrecalcPoemWalk() {
    for (int k = 0; k < 4; ++k) RequireScene(Poem.scenes[k], kSceneNames[k]);
    for (int k = 0; k < 4; ++k) Poem.poem[k] = RequireImage(kPoemNames[k], 320, 200);
    Poem.caption = RequireImage("what.tga", kCaptionWidth, kCaptionHeight);
}

void StartPoemScene(PoemRun& run, int scene) {
    run.scene = scene;
    run.frame = SceneFirstFrame(Poem.scenes[scene]);
}

void DrawPoemFrame(PoemRun& run) {
    ClearDepthBuffer();
    const float dt = float(ShowClock - run.previous);
    run.previous = ShowClock;
    RenderScene(Poem.scenes[run.scene], run.frame, View);
    run.frame = AdvanceFrame(run.frame, dt);
    // pixel := (poem * 192 + pixel * 63) >> 8
    CrossFade(192, Poem.poem[run.scene], FrameBuffer, FrameBuffer);
}

void DrawCaptionFrame(double start) {
    FillPixels(0, FrameBuffer, 64000);
    const int32_t weight = CaptionFadeWeight(ShowClock - start);
    CrossFade(uint32_t(weight), FrameBuffer, SecondBuffer, FrameBuffer);
}

void RunPoemWalk() {
    FrameTick();
    PoemRun run;
    run.previous = ShowClock;
    FillPixels(0, FrameBuffer, 64000);  // not cleared again: the figures leave trails
    for (int k = 0; k < 4; ++k) {
        StartPoemScene(run, k);
        do {
            FrameTick();
            DrawPoemFrame(run);
            PresentFrame(Display, 0);
        } while (SceneLastFrame(Poem.scenes[k]) >= run.frame);
    }

    PlaceCaption(Poem.caption, SecondBuffer);
    FrameTick();
    const double start = ShowClock;
    PresentFrame(Display, 0);  // the last scene frame once more
    do {
        FrameTick();
        DrawCaptionFrame(start);
        PresentFrame(Display, 0);
    } while (ShowClock - start < 5.0);
}

// The credits scene: the rippled texture, "ide1.lws" over it and the credit pictures added.
#include "parts/credits.h"

#include <cmath>
#include <memory>

#include "assets/image.h"
#include "parts/scene_frames.h"
#include "render/driver.h"
#include "render/fixedpoint.h"
#include "render/parallel.h"
#include "render/scenerender.h"
#include "runtime/clock.h"
#include "scene/scene.h"
#include "screenops/grid.h"
#include "screenops/pixels.h"
#include "video/display.h"

namespace {

// Filled by PrecalcCredits and read by every later step.
struct CreditsData {
    Scene scene;
    const uint32_t* texture = nullptr;  // 256 x 256
    const uint32_t* credit[6] = {};
};
CreditsData Credits;

// In display order; CreditIndex picks among them.
constexpr const char* kCreditNames[6] = {"cred00.tga", "cred01.tga", "cred02.tga",
                                         "cred03.tga", "cred04.tga", "cred05.tga"};

// Adds one circular wave of 2^24 (256 texels) amplitude; the sum is truncated toward zero.
// Each point is its own sum, so the rows are shared between two threads.
void AddWave(RippleField& field, X87Float cx, X87Float cy, X87Float k, float t) {
    ParallelFor(kRippleRows, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            for (int c = 0; c < kRippleColumns; ++c) {
                const X87Float dx = c - cx, dy = r - cy;
                const X87Float d = Sqrt(dx * dx + dy * dy);
                int32_t& h = field.at(c, r);
                // Each point's sum is truncated after every wave; two waves of 2^24 together stay
                // well inside int32.
                h = TruncToInt32(h + 65536.0L * 256 * Sin(k * d + t));
            }
        }
    });
}

}  // namespace

void FillRipples(RippleField& field, double clock) {
    // Cleared first, as AddWave adds onto what is there.
    for (int32_t& h : field.height) h = 0;
    const X87Float T = clock;
    const float t = float(clock);
    AddWave(field, 16 + 10 * Sin(T), 16 + 6 * Sin(1.4L * T), 0.35L, t);
    // This wave's number k = 0.5 sin(0.5 T) can reach zero or turn negative; the second wave adds
    // onto the first.
    AddWave(field, 16 + 16 * Sin(T), 16 + 30 * Sin(0.4L * T), 0.5L * Sin(0.5L * T), t);
}

void FillRippleGrid(const RippleField& field, TextureGrid& grid) {
    for (int r = 0; r < GridRows; ++r) {
        for (int c = 0; c < GridColumns; ++c) {
            // Unsigned: the differences wrap as the 32-bit integer arithmetic did.
            const uint32_t h = uint32_t(field.at(c, r));
            grid.u[r * GridColumns + c] = int32_t(uint32_t(field.at(c + 1, r)) - h + 0x800000u);
            grid.v[r * GridColumns + c] = int32_t(uint32_t(field.at(c, r + 1)) - h + 0x800000u);
        }
    }
}

// The previous frame's last frame is split into sevenths: pictures 0 ... 4 take one seventh each,
// and picture 5 the rest. With last = 700, frame 150 is not below 100 but is below 200, so it
// gives 1.
int CreditIndex(float frame, int32_t previewLastFrame) {
    const double last = double(uint32_t(previewLastFrame));
    for (int n = 0; n < 5; ++n)
        if (double(frame) < (n + 1) * last / 7) return n;
    return 5;
}

// 64000 = 320 x 200 pixels, added with saturation.
void AddPicture(const uint32_t* picture) { AddPixelsSaturating(FrameBuffer, picture, 64000); }

void PrecalcCredits() {
    RequireScene(Credits.scene, "ide1.lws");
    Credits.texture = RequireImage("t006.tga", 256, 256);
    for (int i = 0; i < 6; ++i) Credits.credit[i] = RequireImage(kCreditNames[i], 320, 200);
}

// The ripple field and the grid are allocated on the heap, once per run.
CreditsRun::CreditsRun() : field(std::make_unique<RippleField>()), grid(std::make_unique<TextureGrid>()) {}
CreditsRun::~CreditsRun() = default;

void StartCredits(CreditsRun& run) {
    run.previous = ShowClock;
    run.frame = SceneFirstFrame(Credits.scene);
}

void DrawCreditsBackdrop(CreditsRun& run) {
    // The depth buffer is cleared before FrameTick, ready for RenderScene in the second half of
    // the frame.
    ClearDepthBuffer();
    FillRipples(*run.field, ShowClock);
    FillRippleGrid(*run.field, *run.grid);
    GridTextureFlat(*run.grid, Credits.texture, FrameBuffer);
}

void DrawCreditsScene(CreditsRun& run) {
    const float dt = float(ShowClock - run.previous);
    run.previous = ShowClock;
    // The scene is drawn at the current frame, then advanced; the credit picture follows the
    // advanced frame.
    RenderScene(Credits.scene, run.frame, View);
    run.frame = AdvanceFrame(run.frame, dt);
    AddPicture(Credits.credit[CreditIndex(run.frame, Credits.scene.previewLastFrame)]);
}

bool CreditsGoOn(const CreditsRun& run) {
    // Both values are compared as doubles, after an unsigned conversion of the last frame. The
    // do-while in RunCredits shows at least one frame.
    return double(uint32_t(Credits.scene.previewLastFrame)) >= double(run.frame);
}

void RunCredits() {
    FrameTick();
    CreditsRun run;
    StartCredits(run);
    FillPixels(0, FrameBuffer, 64000);
    do {
        DrawCreditsBackdrop(run);
        FrameTick();
        DrawCreditsScene(run);
        PresentFrame(Display, 0);
    } while (CreditsGoOn(run));
}

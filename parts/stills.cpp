// Fading pictures, pulsing stills and a wobbling tube: four full-screen pictures cross-fading in
// a cycle, a still that grows on every new sync mark, and a ray-cast tube added over both.
#include "parts/stills.h"

#include <cmath>

#include "assets/image.h"
#include "parts/tube_tunnel_grid.h"
#include "render/fixedpoint.h"
#include "runtime/clock.h"
#include "screenops/grid.h"
#include "screenops/pixels.h"
#include "screenops/scaledsprite.h"
#include "video/display.h"

namespace {

// Filled by PrecalcStills: four full-screen fade pictures taken in a cycle, 128 x 128 stills
// chosen by PulsingStill.index, and the tube's texture.
struct StillsPictures {
    const uint32_t* fader[4] = {};
    const uint32_t* still[kStillEntries] = {};
    const uint32_t* tube = nullptr;  // 256 x 256
};
StillsPictures Pictures;

constexpr const char* kFaderNames[4] = {"fader05.tga", "fader06.tga", "fader07.tga", "fader08.tga"};
// The last still is shown twice: the entry stays there once reached.
constexpr const char* kStillNames[kStillEntries] = {"st00.tga", "st01.tga", "st02.tga", "st03.tga",
                                                    "st04.tga", "st05.tga", "st05.tga"};

}  // namespace

void PrecalcStills() {
    for (int i = 0; i < 4; ++i) Pictures.fader[i] = RequireImage(kFaderNames[i], 320, 200);
    for (int i = 0; i < kStillEntries; ++i) Pictures.still[i] = RequireImage(kStillNames[i], 128, 128);
    Pictures.tube = RequireImage("t007.tga", 256, 256);
}

// Spans 0 ... 256 with a period of 2π / 6, about 1.05 s; a sine of 0.5 gives 64 + 128 = 192.
int32_t FaderWeight(double clock) {
    return TruncToInt32(Sin(6 * X87Float(clock)) * 128) + 128;
}

// The flags alternate, so the counter moves once per period: only a rise above 245 after a fall
// below 30 counts, except the first rise, which counts with both flags unset.
void StepFaderCycle(FaderCycle& cycle, int32_t weight) {
    if (weight < 30 && !cycle.low) {
        cycle.low = true;
        cycle.high = false;
    }
    if (weight > 245 && !cycle.high) {
        cycle.low = false;
        ++cycle.counter;
        cycle.high = true;
    }
}

// The counter wraps over the four pictures: counter 3 mixes pictures 3 and 0, counter 4 pictures 0
// and 1.
int FaderFirst(const FaderCycle& cycle) { return int(uint32_t(cycle.counter) & 3); }
int FaderSecond(const FaderCycle& cycle) { return int((uint32_t(cycle.counter) + 1) & 3); }

// Each change of mark grows the still by 130; the fifth change resets it to half size 300 and
// moves to the next still, which stays at the last entry once reached.
void StillOnMark(PulsingStill& still, int32_t mark) {
    if (mark != still.lastMark) {
        still.halfSize += 130;
        if (++still.marks == 5) {
            still.marks = 0;
            still.halfSize = 300;
            if (still.index < kStillEntries - 1) ++still.index;
        }
    }
    still.lastMark = mark;
}

// Shrinks by 400 per second: 300 with dt 0.02 gives 292.
int32_t ShrinkStill(int32_t halfSize, float dt) { return TruncToInt32(halfSize - X87Float(dt) * 400); }

// Setting lastMark to the current mark keeps the mark already playing from counting as a change on
// the first frame.
void StartStills(StillsState& state, double clock, int32_t mark) {
    state.previous = clock;
    state.fader = {};
    state.still = {};
    state.still.lastMark = mark;
    if (!state.tubeGrid) state.tubeGrid = std::make_unique<TextureGrid>();
}

void DrawStillsFrame(StillsState& state) {
    const float dt = float(ShowClock - state.previous);
    state.previous = ShowClock;

    const int32_t weight = FaderWeight(ShowClock);
    StepFaderCycle(state.fader, weight);
    CrossFade(uint32_t(weight), Pictures.fader[FaderFirst(state.fader)], Pictures.fader[FaderSecond(state.fader)],
              FrameBuffer);

    PulsingStill& still = state.still;
    StillOnMark(still, MusicPosition);
    // ShrinkStill can leave the size negative, e.g. 5 - 0.05 x 400 = -15; held at 1 so the sprite
    // is at least 2 x 2.
    if (still.halfSize < 1) still.halfSize = 1;
    const int32_t g = still.halfSize;
    ScaledSpriteAdd(160 - g, 100 - g, 2 * g, 2 * g, Pictures.still[still.index], FrameBuffer);
    still.halfSize = ShrinkStill(g, dt);

    // The tube runs on its own time scale, written into the shared clock and taken back.
    ShowClock *= 20;
    FillTubeGrid(StillsTubeAt(ShowClock), *state.tubeGrid);
    ShowClock *= 0.05;
    GridTextureAdd(*state.tubeGrid, Pictures.tube, FrameBuffer);
}

void RunStills() {
    FrameTick();
    StillsState state;
    StartStills(state, ShowClock, MusicPosition);
    do {
        FrameTick();
        DrawStillsFrame(state);
        PresentFrame(Display, 0);
    } while (MusicPosition != kStillsEndMark);
}

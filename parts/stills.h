// Fading pictures, pulsing stills and a wobbling tube: its precalculation, its frame loop, and
// the frame's steps (the fader cycle, the still's growth on sync marks, the tube).
#pragma once

#include <cstdint>
#include <memory>

#include "screenops/grid.h"

// The sync mark that ends the part (the show checks that its module has it).
inline constexpr int kStillsEndMark = 255;
void PrecalcStills();
// Plays frames until the sync mark reads kStillsEndMark after a frame is presented.
void RunStills();

// The cross-fade cycle of the four fader pictures.
struct FaderCycle {
    bool low = false;
    bool high = false;
    int32_t counter = 0;  // the pair is fader[counter mod 4] over fader[(counter + 1) mod 4]
};
// l = trunc(sin(6 x clock) x 128) + 128, 0 ... 256.
int32_t FaderWeight(double clock);
// Below 30 arms the cycle; above 245 (once armed, or on the first frame) the pair moves on by one.
void StepFaderCycle(FaderCycle& cycle, int32_t weight);
// The two pictures of the pair: fader[counter mod 4] and fader[(counter + 1) mod 4].
int FaderFirst(const FaderCycle& cycle);
int FaderSecond(const FaderCycle& cycle);

inline constexpr int kStillEntries = 7;  // st00 ... st05, and st05 again

// The pulsing still: its entry, the marks counted towards the next entry, and its half-size g.
struct PulsingStill {
    int32_t index = 0;     // 0 ... 6, stays at 6
    int32_t marks = 0;     // 0 ... 4
    int32_t lastMark = 0;  // the sync mark last seen
    int32_t halfSize = 1;  // g; the show leaves it unset at the start, we start at 1
};
// A new mark value: g += 130; on the fifth change the count restarts, g = 300 and the next
// entry is taken. The mark is remembered either way.
void StillOnMark(PulsingStill& still, int32_t mark);
// The still shrinks by 400 half-size pixels a second: trunc(g - dt x 400).
int32_t ShrinkStill(int32_t halfSize, float dt);

// Everything the part carries from frame to frame.
struct StillsState {
    double previous = 0;  // ShowClock of the previous frame
    FaderCycle fader;
    PulsingStill still;
    std::unique_ptr<TextureGrid> tubeGrid;  // the TubeGrid, refilled every frame
};
// Starts the part's state: the mark seen now, the grid allocated.
void StartStills(StillsState& state, double clock, int32_t mark);
// One frame after its FrameTick, drawn into the FrameBuffer from ShowClock and MusicPosition
// (ShowClock is scaled by 20 for the tube and back by 0.05, as the show does).
void DrawStillsFrame(StillsState& state);

// How long the show's scene parts play a set of scenes at a fixed frame rate: the part loops
// (frame := first; render; frame += dt × 30; go on while the end test holds) run against the
// show's fixed-rate clock, which counts 1/65536 s from whole audio samples at 44100 Hz.
#pragma once

#include <cstdint>
#include <vector>

namespace forge3d {

struct ScenePlay {
    int first = 0, last = 0;  // the scene's preview frame range
    double share = 1.0;       // the part stops when frame passes share × last (fluga3: 0.7)
};

// ShowClock after `presented` frames at `fps` frames a second.
double FixedRateClock(int64_t presented, int fps);

// Frames a part presents while it plays the scenes one after another from the clock standing
// at `startFrame` presented frames: the first frame of the part sees no time pass, as its
// first FrameTick follows the part's own without a frame in between.
int64_t ScenePartFrames(const std::vector<ScenePlay>& scenes, int64_t startFrame, int fps);

// The closing caption after the poem walks: one frame, then frames until 5 s have passed.
int64_t CaptionFrames(int64_t startFrame, int fps);

// The part's length in seconds of ShowClock, for every start phase within one second of
// frames: the shortest and the longest.
struct PartLength {
    double shortest = 0, longest = 0;
};
PartLength ScenePartLength(const std::vector<ScenePlay>& scenes, bool withCaption, int fps);

}  // namespace forge3d

// The scene parts' frame loops against the fixed-rate clock.
#include "tools/forge/scenes/scene_timing.h"

#include <algorithm>

namespace forge3d {

namespace {
constexpr int64_t kSampleRate = 44100;
}

// Truncates twice: first frames to whole samples, then samples to whole 1/65536 s ticks
// (1.52587890625e-05 is 1/65536). For example, at 30 fps 1 frame gives 1470 samples, which gives
// 2184 ticks, or about 0.0333 s.
double FixedRateClock(int64_t presented, int fps) {
    const int64_t samples = presented * kSampleRate / fps;
    const int64_t ticks = samples * 65536 / kSampleRate;  // 1/65536 s
    return static_cast<double>(ticks) * 1.52587890625e-05;
}

int64_t ScenePartFrames(const std::vector<ScenePlay>& scenes, int64_t startFrame, int fps) {
    int64_t presented = startFrame;
    double previous = FixedRateClock(presented, fps);
    for (const ScenePlay& s : scenes) {
        // Frame numbers pass through uint32_t and then float, and all stepping uses float
        // arithmetic.
        float frame = static_cast<float>(static_cast<uint32_t>(s.first));
        const float last = static_cast<float>(static_cast<uint32_t>(s.last));
        for (;;) {
            const double now = FixedRateClock(presented, fps);  // FrameTick
            // On the first pass no frame has been presented since previous was set, so dt is 0 and
            // the first render shows s.first.
            const float dt = static_cast<float>(now - previous);
            previous = now;
            frame = frame + dt * 30;  // after the render at the old frame
            ++presented;              // PresentFrame
            // With share 1 the part continues while frame ≤ last; otherwise it continues while
            // frame ≤ share × last. For example, share 0.7 and last 100 stop the part once frame
            // exceeds 70.
            const bool more = s.share == 1.0 ? last >= frame : frame <= static_cast<float>(s.share * last);
            if (!more) break;
        }
    }
    return presented - startFrame;
}

int64_t CaptionFrames(int64_t startFrame, int fps) {
    int64_t presented = startFrame;
    const double start = FixedRateClock(presented, fps);
    ++presented;  // the last scene frame once more
    for (;;) {
        const double now = FixedRateClock(presented, fps);
        ++presented;
        // Stops on the frame whose clock reading is at least 5 s past start. That frame is still
        // counted.
        if (!(now - start < 5.0)) break;
    }
    return presented - startFrame;
}

PartLength ScenePartLength(const std::vector<ScenePlay>& scenes, bool withCaption, int fps) {
    // shortest starts huge so the first start phase always replaces it.
    PartLength length{1e30, 0};
    // The clock's rounding repeats every fps frames; start well into the show.
    for (int64_t start = 6000; start < 6000 + fps; ++start) {
        int64_t frames = ScenePartFrames(scenes, start, fps);
        if (withCaption) frames += CaptionFrames(start + frames, fps);
        const double seconds = FixedRateClock(start + frames, fps) - FixedRateClock(start, fps);
        length.shortest = std::min(length.shortest, seconds);
        length.longest = std::max(length.longest, seconds);
    }
    return length;
}

}  // namespace forge3d

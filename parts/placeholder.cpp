// Black frame loops that keep a part's length and end condition.
#include "parts/placeholder.h"

#include <cstring>

#include "runtime/clock.h"
#include "video/display.h"

namespace {
void BlackFrame() {
    std::memset(FrameBuffer, 0, 320 * 200 * 4);
    PresentFrame(Display, 0);
}
}  // namespace

void PlayUntilMark(int mark) {
    FrameTick();
    do {
        FrameTick();
        BlackFrame();
    } while (MusicPosition != mark);
}

void PlayForSeconds(double seconds) {
    FrameTick();
    double start = ShowClock;
    do {
        FrameTick();
        BlackFrame();
    } while (ShowClock - start < seconds);
}

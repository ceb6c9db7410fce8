// A first display: 32-bit frames kept in memory, no window. The emulated adapter replaces it.
#include "video/display.h"

#include <cstdlib>
#include <cstring>

DisplayInfo Display;
uint32_t* FrameBuffer = nullptr;
uint32_t HasMMX = 0;
DisplaySettings DisplayConfig;

namespace {
FramePresentedHook presentedHook = nullptr;
uint8_t* screenMemory = nullptr;
}  // namespace

void PrepareDisplay() {}

int SetDisplayMode(int width, int height, unsigned workDepth, unsigned, DisplayInfo& info) {
    uint32_t row = width * workDepth / 8;
    info.width = width;
    info.height = height;
    info.workDepth = workDepth;
    info.screenDepth = workDepth;
    info.workBytes = width * height * workDepth / 8;
    info.screenBytes = info.workBytes;
    auto* storage = static_cast<uint8_t*>(std::calloc(info.workBytes + 2 * row, 1));
    info.work = reinterpret_cast<uint32_t*>(storage + row);
    screenMemory = static_cast<uint8_t*>(std::calloc(info.screenBytes, 1));
    info.screen = screenMemory;
    return 1;
}

void PresentFrame(const DisplayInfo& info, int) {
    if (info.screenDepth == info.workDepth) std::memcpy(info.screen, info.work, info.screenBytes);
    if (presentedHook) presentedHook();
}

void SetTextMode() {}

void SetFramePresentedHook(FramePresentedHook hook) { presentedHook = hook; }

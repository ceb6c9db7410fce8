// The display: the one DisplayInfo record, the FrameBuffer every part draws into, setting the
// screen mode (with the depth menu), presenting frames and going back to text mode.
#pragma once

#include <cstdint>
#include <string>

struct DisplayInfo {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t screenDepth = 0;  // 32, 24, 16, 8, or the fake-mode markers 1001, 1002, 1003
    uint32_t workDepth = 0;    // always 32
    uint8_t* screen = nullptr; // the visible frame in the emulated adapter's memory
    uint32_t* work = nullptr;  // the FrameBuffer
    uint32_t screenBytes = 0;
    uint32_t workBytes = 0;
    uint32_t kind = 0;         // 0 plain, 1 scales, 5 yellow scale, 10/11/12 fake modes 1/2/3
};

// How the program was asked to show things (filled from the command line before start-up).
struct DisplaySettings {
    int mode = 0;             // 1..13 skips the depth menu; 0 asks (or takes 1 without a terminal)
    bool headless = false;    // no window: frames go only into the emulated adapter
    bool fullscreen = false;
    std::string framesDir;    // when set, presented frames are saved there as PNG
    int every = 1;            // ... every this many frames
};

extern DisplayInfo Display;          // the program's one display record
extern uint32_t* FrameBuffer;        // 320 x 200 pixels, bytes B, G, R, unused; 1280 bytes a row
extern uint32_t HasMMX;              // 1 when the processor has MMX
extern DisplaySettings DisplayConfig;

constexpr unsigned AskUser = 4;

void PrepareDisplay();
// 1 on success, 0 on failure (Escape in the menu, or no matching mode).
int SetDisplayMode(int width, int height, unsigned workDepth, unsigned options, DisplayInfo& info);
// Converts the work picture into the screen's format; wait 2 first waits for the retrace.
void PresentFrame(const DisplayInfo& info, int wait);
// Text mode 3: the window closes and the terminal screen is cleared.
void SetTextMode();

// Called at the end of every PresentFrame: the show's frame clock advances there, and a
// browser build would yield there.
using FramePresentedHook = void (*)();
void SetFramePresentedHook(FramePresentedHook hook);

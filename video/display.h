// The display: the one DisplayInfo record, the FrameBuffer every part draws into, setting the
// screen mode (with the depth menu), presenting frames and going back to text mode.
#pragma once

#include <cstddef>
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

// Reads the adapter's VBE controller information, sets HasMMX (CPUID) and checks the frames
// folder. Runs once before SetDisplayMode.
void PrepareDisplay();
// With AskUser the depth menu (or DisplayConfig.mode, or choice 1 without a terminal) picks the
// format; sets the mode, allocates the FrameBuffer and opens the window unless headless.
// 1 on success, 0 on failure (Escape in the menu, or no usable mode).
int SetDisplayMode(int width, int height, unsigned workDepth, unsigned options, DisplayInfo& info);
// The first VBE mode of the adapter's list with that size and depth (for 15 and 16 bits the
// sum of the colour mask sizes, otherwise BitsPerPixel), or -1.
int FindMode(int width, int height, int bits);
// Maps the current mode's linear frame buffer: its linear address, or -1 (VBE below 2.0, or
// mapping failed).
int64_t MapLinearFrameBuffer();
// Converts the work picture into the screen's format; wait 2 first waits for the retrace.
void PresentFrame(const DisplayInfo& info, int wait);
// Text mode 3: the window closes and the terminal returns to its normal screen.
void SetTextMode();

// The FrameBuffer's storage: one allocation, the picture starting one work row into it.
struct WorkStorageInfo {
    const uint8_t* start = nullptr;
    size_t bytes = 0;
};
WorkStorageInfo WorkStorage();

// Called at the end of every PresentFrame: the show's frame clock advances there, and a
// browser build would yield there.
using FramePresentedHook = void (*)();
void SetFramePresentedHook(FramePresentedHook hook);

// Start-up, the show sequence and the end of the show.
#include "show/show.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "assets/archive.h"
#include "assets/datafiles.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "render/driver.h"
#include "screenops/scaledsprite.h"
#include "show/clock.h"
#include "show/musickit.h"
#include "show/sequence.h"
#include "show/showlog.h"
#include "video/display.h"

uint32_t* SecondBuffer = nullptr;
uint8_t Has3DNow = 0;
uint32_t ShowRandomState = 1;
int ShowFrames = 0;

namespace {

constexpr int kPixels = 320 * 200;

// In real time the frame loop must not spin: headless it runs at 60 frames a second; in a
// window the display's refresh paces it, and this cap only guards against a missing vsync.
void PaceRealTime() {
    static double last = 0;
    double interval = DisplayConfig.headless ? 1.0 / 60 : 1.0 / 500;
    double now = platform::SteadySeconds();
    if (now < last + interval) {
        platform::SleepSeconds(last + interval - now);
        last += interval;
    } else {
        last = now;
    }
}

// After every presented frame: the frame count, and the clock's step or pace.
void FramePresented() {
    ++ShowFrames;
    if (MusicConfig.fps > 0) KitFramePresented();
    else PaceRealTime();
}

void RunParts(std::span<const ShowPart> parts) {
    for (const ShowPart& part : parts) {
        ShowLog("part %s start", part.name);
        part.run();
        ShowLog("part %s end", part.name);
    }
}

}  // namespace

int ShowRandom() {
    ShowRandomState = ShowRandomState * 1103515245u + 12345u;
    return static_cast<int>((ShowRandomState >> 16) & 0x7FFF);
}

int DetectHas3DNow() {
#if defined(__x86_64__) || defined(__i386__)
    // On x86-64 the CPUID instruction always exists (the flags bit 21 test always passes).
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid_max(0, nullptr) == 0) return -2;
    unsigned highest = __get_cpuid_max(0x80000000u, nullptr);
    if (highest <= 0x80000000u) return -1;
    __cpuid(0x80000001u, eax, ebx, ecx, edx);
    return (edx >> 31) & 1 ? 1 : 0;
#else
    return -2;
#endif
}

void BusyDelay() {
    static volatile float two = 2.0f;
    for (int i = 0; i < 2240000; ++i) {
        volatile float product = 0.1f * two;
        volatile float root = std::sqrt(static_cast<float>(product));
        (void)root;
    }
}

void ShowPrint(const char* text) {
    std::fwrite(text, 1, std::strlen(text), stdout);
    std::fflush(stdout);
}

void EndShow(int status) { throw ShowEnd{status}; }

void PrecalcAllParts() {
    LastKey = 0;
    Has3DNow = DetectHas3DNow() == 1 ? 1 : 0;
    InstallRenderDriver(nullptr);
    Driver.open(320, 200, FrameBuffer);
    SetScaledSpriteClip(320, 200);
    for (const ShowPart& part : PrecalcOrder()) part.precalc();
}

int RunShow() {
    ShowRandomState = 1;
    ShowFrames = 0;
    SetFramePresentedHook(FramePresented);
    if (!OpenMusic()) {
        SetTextMode();
        ShowPrint(" Sound system initziation failed \n\r");
        if (!MusicFailureCause().empty()) std::fprintf(stderr, "ru99: %s\n", MusicFailureCause().c_str());
        return MusicFailureStatus();
    }
    PrepareDisplay();
    if (!SetDisplayMode(320, 200, 32, AskUser, Display)) {
        // The message must be seen: the terminal leaves the menu's screen first.
        SetTextMode();
        ShowPrint(" Cou(l)d not set selected screen mode \n\r");
        return 0;
    }
    platform::TerminalLeaveScreen();
    FrameBuffer = Display.work;
    SecondBuffer = static_cast<uint32_t*>(std::calloc(kPixels, 4));
    SelectArchive(DataPath("zrq.dat"));
    PrecalcAllParts();

    StartFirstModule();
    BusyDelay();
    RunParts(FirstModuleParts());
    StopFirstModule();

    // One black frame between the modules, shown while the second module loads.
    std::memset(FrameBuffer, 0, kPixels * 4);
    PresentFrame(Display, 0);
    LoadAndStartSecondModule();
    RunParts(SecondModuleParts());
    StopSecondModule();

    SetTextMode();
    ShowPrint(" RU99 demo by ZRQ \n\r");
    return 0;
}

void ShutdownShow() {
    CloseMusic();
    SetTextMode();
    platform::TerminalEnd();
}

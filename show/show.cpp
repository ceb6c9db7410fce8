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
#include "platform/window.h"
#include "render/driver.h"
#include "runtime/clock.h"
#include "runtime/musickit.h"
#include "runtime/showlog.h"
#include "screenops/scaledsprite.h"
#include "show/record.h"
#include "show/sequence.h"
#include "show/watch.h"
#include "video/display.h"
#include "video/output.h"

ShowSettings ShowConfig;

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

// The part playing (index in PlayedParts), and whether it plays unseen (before --start).
int playing = -1;
bool unseen = false;
bool logWanted = false;
int lastMark = 0;

// Every presented frame's scan-out, while something wants it: frame hashes and the recorder.
void FrameSink(const video::ScanPicture& picture) {
    if (ShowConfig.hash) HashPicture(picture);
    RecordPicture(picture);
}

// With vsync, a picture is seen at the refresh after its present: the display's refresh period,
// or (where the display does not report it) the mean interval of the recent presents.
double RefreshPeriod() {
    static double measured = 0, lastPresent = 0;
    const double present = platform::LastPresentSeconds();
    const double interval = present - lastPresent;
    lastPresent = present;
    if (interval > 0.002 && interval < 0.1) measured = measured > 0 ? measured * 0.95 + interval * 0.05 : interval;
    const double hz = platform::WindowRefreshHz();
    return hz > 0 ? 1.0 / hz : measured;
}

// After every presented frame: the frame count, and the clock's step or pace.
void FramePresented() {
    ++ShowFrames;
    if (KitFixedClock()) KitFramePresented();
    else PaceRealTime();
    // In a window on vsync the next picture is seen about one refresh from now: the clock it
    // reads is the music heard then, so pictures and sound meet on the screen, not in memory.
    if (!KitFixedClock() && platform::WindowVsync()) KitSetLead(RefreshPeriod());
    if (unseen) return;
    const char* name = playing >= 0 ? PlayedParts()[playing].name : "";
    if (ShowConfig.bench) BenchFrame();
    RecordFrameDone(name, ShowClock);
    if (ShowConfig.pacing && platform::WindowOpen()) {
        // The frame that first shows a new mark: how long after the mark's row was heard.
        const bool newMark = MusicPosition != lastMark;
        lastMark = MusicPosition;
        PacingFrame(platform::LastPresentSeconds(), newMark, newMark ? KitHeardAt(KitLastSyncAt()) : 0);
    }
}

// The parts before --start play unseen: drawn as in the show (their random draws, the clock's
// steps and the music as the show has them) but not shown, saved, logged or recorded.
void BeginUnseen() {
    unseen = true;
    video::SetPresentMuted(true);
    KitBeginUnseen();
    ShowLogEnabled = false;
}

// The --start part begins: from here on frames are shown and the music is heard.
void BeginSeen() {
    if (unseen) {
        unseen = false;
        video::SetPresentMuted(false);
        KitEndUnseen();
        ShowLogEnabled = logWanted;
    }
    lastMark = MusicPosition;
    if (!ShowConfig.record.empty()) KitSetCapture(RecordSound);
}

void PlayPart(int index) {
    const ShowPart& part = PlayedParts()[index];
    if (index == ShowConfig.firstPart) BeginSeen();
    playing = index;
    ShowLog("part %s start", part.name);
    if (!unseen) {
        if (ShowConfig.bench) BenchPartStart();
        if (ShowConfig.hash) HashPartStart();
    }
    part.run();
    ShowLog("part %s end", part.name);
    if (!unseen) {
        if (ShowConfig.bench) BenchPartEnd(part.name);
        if (ShowConfig.hash)
            ShowLog("part %s pictures %d hash %016llx", part.name, HashPartPictures(),
                    static_cast<unsigned long long>(HashPartValue()));
    }
}

}  // namespace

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

void PrecalcAllParts() {
    LastKey = 0;
    Has3DNow = UseApproximateMetaballs(DetectHas3DNow() == 1) ? 1 : 0;
    InstallRenderDriver(nullptr);
    ClearTextureTable();  // every show starts with an empty table, as the program's first does
    Driver.open(320, 200, FrameBuffer);
    SetScaledSpriteClip(320, 200);
    for (const ShowPart& part : PrecalcOrder()) part.precalc();
}

int RunShow() {
    // What a fresh process starts with, so that a show played again in it (--repeat) plays
    // exactly as the first.
    ShowRandomState = 1;
    ShowFrames = 0;
    MetaballVariant = ShowConfig.metaballs;
    ShowClock = 0;
    MusicPosition = 0;
    LastKey = 0;
    lastMark = 0;
    logWanted = ShowLogEnabled;
    SetFramePresentedHook(FramePresented);
    if (!OpenMusic(FirstModuleParts())) {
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
    // One second picture for the process, cleared for every show.
    if (!SecondBuffer) SecondBuffer = static_cast<uint32_t*>(std::calloc(kPixels, 4));
    std::memset(SecondBuffer, 0, kPixels * 4);
    SelectArchive(DataPath("zrq.dat"));
    PrecalcAllParts();

    const int firstModuleParts = static_cast<int>(FirstModuleParts().size());
    const int partCount = static_cast<int>(PlayedParts().size());
    const int last = ShowConfig.lastPart >= 0 ? ShowConfig.lastPart : partCount - 1;
    if (!ShowConfig.record.empty())
        StartRecording(ShowConfig.record, ShowConfig.recordWidth, ShowConfig.recordHeight, MusicConfig.fps);
    if (ShowConfig.hash || !ShowConfig.record.empty()) video::SetFrameSink(FrameSink);
    if (ShowConfig.firstPart > 0) BeginUnseen();

    StartFirstModule();
    BusyDelay();
    for (int i = 0; i < firstModuleParts && i <= last; ++i) PlayPart(i);
    StopFirstModule();

    if (last >= firstModuleParts) {
        // One black frame between the modules, shown while the second module loads.
        std::memset(FrameBuffer, 0, kPixels * 4);
        PresentFrame(Display, 0);
        LoadAndStartSecondModule(SecondModuleParts());
        for (int i = firstModuleParts; i <= last; ++i) PlayPart(i);
        StopSecondModule();
    }
    playing = -1;
    FinishRecording();

    const double refresh = platform::WindowRefreshHz();
    const std::string renderer = platform::WindowRendererName();
    const bool vsync = platform::WindowVsync();
    SetTextMode();
    ShowPrint(" RU99 demo by ZRQ \n\r");
    if (ShowConfig.bench) BenchReport(MusicConfig.fps);
    if (ShowConfig.pacing) PacingReport(refresh, renderer.c_str(), vsync);
    return 0;
}

void ShutdownShow() {
    if (Recording()) {
        AbortRecording();
        std::fprintf(stderr, "ru99: the recording stopped before the end; \"%s\" not written\n",
                     ShowConfig.record.c_str());
    }
    CloseMusic();
    SetTextMode();
    platform::TerminalEnd();
}

// The music kit on libxmp and the platform's audio device.
#include "runtime/musickit.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "assets/datafiles.h"
#include "assets/readfile.h"
#include "platform/failure.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "runtime/clock.h"
#include "runtime/moduleplayer.h"
#include "runtime/setupscreen.h"
#include "video/display.h"

MusicSettings MusicConfig;

namespace {

constexpr int kRate = kKitRate;

// Where the kit's time comes from.
enum class TimeSource {
    Audio,   // the sound device: frames handed to it, less what is still queued
    Steady,  // no sound: the steady clock since the module started
    Fixed,   // fixed rate: presented frames / fps
};

struct Kit {
    ModulePlayer player;
    TimeSource source = TimeSource::Steady;
    bool deviceOpen = false;
    bool firstPlaying = false;
    bool playing = false;
    const char* moduleName = "";
    int failureStatus = 1;
    std::string failureCause;        // the real cause behind the kit's one-word line
    double startSteady = 0;          // steady clock at the module's start (Steady)
    int64_t fixedFrames = 0;         // presented frames since the module's start (Fixed)
    // Audio: what the last callback saw, for the output position estimate.
    double callbackTime = 0;
    int64_t callbackStart = 0;
    int64_t lastEstimate = 0;
    std::vector<int16_t> scratch;    // rendering buffer for the silent time sources
    double lead = 0;                 // seconds from now until the frame being drawn is seen
    int64_t lastLed = 0;             // the last led position handed out (never goes back)
    int fixedFps = 0;                // the fixed clock's rate (Fixed)
    bool unseen = false;             // playing unseen: Fixed until KitEndUnseen
    TimeSource liveSource = TimeSource::Steady;
    KitCapture capture = nullptr;
    int64_t lastSyncAt = 0;
} kit;

// A device that has not asked for sound for this long is taken as gone (buffers last < 0.1 s).
constexpr double kDeviceStallSeconds = 1.0;

void AudioCallback(void*, int16_t* out, int frames) {
    if (kit.source != TimeSource::Audio) {  // the kit left a stalled device: keep it silent
        std::fill(out, out + 2 * frames, int16_t(0));
        return;
    }
    kit.callbackStart = kit.player.Rendered();
    kit.callbackTime = platform::SteadySeconds();
    kit.player.Render(out, frames);
}

// The output frame the listener hears now (Audio) or the show's time says (Steady, Fixed),
// rendering the player up to it when no device pulls the sound.
int64_t HeardPosition() {
    if (!kit.playing) return 0;
    switch (kit.source) {
        case TimeSource::Audio: {
            // The device plays the previous buffer while the last callback's one waits.
            const double now = platform::SteadySeconds();
            double since = now - kit.callbackTime;
            if (since > kDeviceStallSeconds) {
                // The device stopped asking for sound (unplugged, or its sound server went
                // away): the show goes on silent on the steady clock, as if the device had
                // played on from its last callback (the clock stood still only while waiting).
                kit.source = TimeSource::Steady;
                const int64_t lastHeard = kit.callbackStart - platform::AudioBufferFrames();
                kit.startSteady = std::min(kit.callbackTime - static_cast<double>(lastHeard) / kRate,
                                           now - static_cast<double>(kit.lastEstimate) / kRate);
                std::fprintf(stderr, "ru99: the sound device stopped; the show goes on without sound\n");
                return HeardPosition();
            }
            int64_t estimate = kit.callbackStart - platform::AudioBufferFrames() +
                               static_cast<int64_t>(since * kRate);
            estimate = std::clamp(estimate, kit.lastEstimate, std::max(kit.lastEstimate, kit.callbackStart));
            kit.lastEstimate = estimate;
            return estimate;
        }
        case TimeSource::Steady:
        case TimeSource::Fixed: {
            int64_t target = kit.source == TimeSource::Fixed
                                 ? kit.fixedFrames * kRate / kit.fixedFps
                                 : static_cast<int64_t>((platform::SteadySeconds() - kit.startSteady) * kRate);
            while (kit.player.Rendered() < target) {
                int n = static_cast<int>(std::min<int64_t>(4096, target - kit.player.Rendered()));
                kit.scratch.resize(static_cast<size_t>(n) * 2);
                kit.player.Render(kit.scratch.data(), n);
                if (kit.capture) kit.capture(kit.scratch.data(), n);
            }
            return target;
        }
    }
    return 0;
}

// The output frame heard when the frame being drawn reaches the screen: the kit's time for the
// show in real time. A fixed clock has no lead; the device's position is led at most to what
// the player has rendered (sync changes are known up to there).
int64_t OutputPosition() {
    const int64_t heard = HeardPosition();
    if (kit.source == TimeSource::Fixed || kit.lead <= 0 || !kit.playing) return heard;
    int64_t led = heard + static_cast<int64_t>(kit.lead * kRate);
    if (kit.source == TimeSource::Audio) led = std::min(led, kit.player.Rendered());
    led = std::max({led, heard, kit.lastLed});
    while (kit.player.Rendered() < led) {  // Steady: render on to the led position
        int n = static_cast<int>(std::min<int64_t>(4096, led - kit.player.Rendered()));
        kit.scratch.resize(static_cast<size_t>(n) * 2);
        kit.player.Render(kit.scratch.data(), n);
    }
    kit.lastLed = led;
    return led;
}

bool ReadModule(const char* name, std::vector<uint8_t>& bytes, std::string& error) {
    std::string path = DataPath(name);
    LoadingWhat loading(path);
    switch (ReadRegularFile(path, kMaxDataFileSize, bytes, error)) {
    case FileRead::Read: return true;
    case FileRead::Missing: error = "cannot open " + path; return false;
    case FileRead::Failed: return false;
    }
    return false;
}

// The marks the module's parts end on must be played, in the parts' order, on its first channel
// along the order the module really plays (song length, jumps, breaks, restart position): a mark
// only in a pattern never played, or behind a jump, would make a part wait for ever.
bool CheckMarks(const char* name, std::span<const ShowPart> parts, std::string& cause) {
    std::vector<int> marks;
    std::vector<const ShowPart*> waiting;
    for (const ShowPart& part : parts) {
        if (part.endMark < 0) continue;
        marks.push_back(part.endMark);
        waiting.push_back(&part);
    }
    const int missing = FirstUnreachedMark(PlayedMarks(kit.player.Syncs(), 0), marks);
    if (missing >= 0) {
        const ShowPart& part = *waiting[size_t(missing)];
        cause = DataPath(name) + ": sync mark " + std::to_string(part.endMark) +
                " is never played on the first channel in the module's order (the " + part.name +
                " part ends on it)";
        return false;
    }
    return true;
}

// Steps (3) to (6) of opening a module: open, load, (upload: nothing to do for libxmp).
// On failure returns the kit's line for the failing step and sets the cause.
const char* LoadModule(const char* name, std::span<const ShowPart> parts) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadModule(name, bytes, error)) {
        kit.failureCause = error;
        return "could not open\r\n";
    }
    platform::AudioLock();
    bool ok = kit.player.Load(bytes, error);
    platform::AudioUnlock();
    if (!ok) {
        kit.failureCause = DataPath(name) + ": " + error;
        return "could not load\r\n";
    }
    if (!CheckMarks(name, parts, kit.failureCause)) return "could not load\r\n";
    return nullptr;
}

void StartModule(const char* name) {
    std::string error;
    platform::AudioLock();
    bool ok = kit.player.Start(kRate, error);
    kit.playing = ok;
    kit.moduleName = ok ? name : "";
    kit.startSteady = platform::SteadySeconds();
    kit.fixedFrames = 0;
    kit.callbackStart = 0;
    kit.callbackTime = kit.startSteady;
    kit.lastEstimate = 0;
    kit.lastLed = 0;
    platform::AudioUnlock();
    if (!ok) {
        ShowPrint("could not play\r\n");
        std::fprintf(stderr, "ru99: %s: %s\n", DataPath(name).c_str(), error.c_str());
        EndShow(1);
    }
    if (kit.deviceOpen && !kit.unseen) platform::AudioResume();
}

void StopModule() {
    platform::AudioLock();
    kit.player.Release();
    kit.playing = false;
    kit.moduleName = "";
    platform::AudioUnlock();
}

// The setup screen in the terminal. Returns false when the user quits.
bool AskDevice(std::string& device, bool& sound) {
    SetupScreen screen(platform::AudioDeviceNames());
    platform::TextScreen text;
    platform::TerminalBegin();
    for (;;) {
        screen.Draw(text);
        platform::TerminalShow(text);
        switch (screen.Key(platform::WaitKey())) {
            case SetupScreen::Result::Continue: break;
            case SetupScreen::Result::Quit: return false;
            case SetupScreen::Result::Start:
                device = screen.Device();
                sound = !screen.NoSound();
                return true;
        }
    }
}

// Chooses and opens the output. False (after printing) when the user quits or no device opens.
bool OpenOutput() {
    std::string device;
    bool sound = true;
    const std::string& choice = MusicConfig.audio;
    if (choice == "none" || (choice.empty() && (MusicConfig.headless || MusicConfig.fps > 0))) {
        sound = false;
    } else if (choice == "default") {
        device.clear();
    } else if (!choice.empty()) {
        device = choice;
    } else if (platform::TerminalInteractive() &&
               !platform::TerminalFits(platform::TextScreen::kColumns, platform::TextScreen::kRows)) {
        std::fprintf(stderr, "ru99: the terminal is smaller than %d x %d, too small for the sound setup: the default device\n",
                     platform::TextScreen::kColumns, platform::TextScreen::kRows);
    } else if (platform::TerminalInteractive()) {
        if (!AskDevice(device, sound)) {
            kit.failureStatus = 0;
            ShowPrint("could not init sound system\r\n");
            return false;
        }
    }
    kit.source = MusicConfig.fps > 0 ? TimeSource::Fixed : TimeSource::Steady;
    kit.fixedFps = MusicConfig.fps;
    // At a fixed rate the sound is computed faster than real time: nothing is played live.
    if (!sound || MusicConfig.fps > 0) return true;
    std::string error, note;
    if (!platform::AudioOpen(device, kRate, AudioCallback, nullptr, error, note)) {
        ShowPrint("could not init sound system\r\n");
        kit.failureCause = "no sound output: " + error + " (use --audio none to play silently)";
        return false;
    }
    if (!note.empty()) std::fprintf(stderr, "ru99: %s\n", note.c_str());
    kit.deviceOpen = true;
    kit.source = TimeSource::Audio;
    return true;
}

}  // namespace

bool OpenMusic(std::span<const ShowPart> firstModuleParts) {
    kit.failureStatus = 1;
    kit.failureCause.clear();
    if (!OpenOutput()) return false;
    if (const char* line = LoadModule("test.xm", firstModuleParts)) {
        ShowPrint(line);
        return false;
    }
    return true;
}

int MusicFailureStatus() { return kit.failureStatus; }
const std::string& MusicFailureCause() { return kit.failureCause; }

void StartFirstModule() {
    kit.firstPlaying = true;
    ShowClock = 0.0;
    StartModule("test.xm");
}

void StopFirstModule() {
    if (!kit.firstPlaying) return;
    kit.firstPlaying = false;
    StopModule();
}

void LoadAndStartSecondModule(std::span<const ShowPart> parts) {
    if (const char* line = LoadModule("kx2.xm", parts)) {
        SetTextMode();
        ShowPrint(line);
        std::fprintf(stderr, "ru99: %s\n", kit.failureCause.c_str());
        EndShow(1);
    }
    StartModule("kx2.xm");
}

void StopSecondModule() { StopModule(); }

int32_t KitTimerNow() {
    platform::AudioLock();
    int64_t position = OutputPosition();
    platform::AudioUnlock();
    return static_cast<int32_t>(position * 65536 / kRate);
}

int KitChannelSync(int channel) {
    platform::AudioLock();
    kit.player.ApplyDue(OutputPosition());
    int value = kit.player.ChannelValue(channel);
    platform::AudioUnlock();
    return value;
}

const char* KitModuleName() { return kit.moduleName; }

void KitFramePresented() {
    if (kit.source != TimeSource::Fixed) return;
    ++kit.fixedFrames;
    // The sound of the frame just shown: what the next frame's clock reading would render.
    platform::AudioLock();
    OutputPosition();
    platform::AudioUnlock();
}

bool KitFixedClock() { return kit.source == TimeSource::Fixed; }

void KitBeginUnseen() {
    kit.unseen = true;
    kit.liveSource = kit.source;
    if (kit.source != TimeSource::Fixed) {
        kit.source = TimeSource::Fixed;
        kit.fixedFps = 60;
    }
}

void KitEndUnseen() {
    if (!kit.unseen) return;
    kit.unseen = false;
    if (kit.liveSource == TimeSource::Fixed) return;
    platform::AudioLock();
    kit.source = kit.liveSource;
    const int64_t rendered = kit.player.Rendered();
    const double now = platform::SteadySeconds();
    kit.startSteady = now - static_cast<double>(rendered) / kRate;
    kit.callbackStart = rendered;
    kit.callbackTime = now;
    kit.lastEstimate = rendered;
    kit.lastLed = rendered;
    platform::AudioUnlock();
    if (kit.deviceOpen && kit.playing) platform::AudioResume();
}

void KitSetCapture(KitCapture capture) { kit.capture = capture; }

void KitSetLead(double seconds) { kit.lead = seconds; }

double KitHeardAt(int64_t position) {
    platform::AudioLock();
    const double now = platform::SteadySeconds();
    const int64_t heardNow = HeardPosition();
    platform::AudioUnlock();
    return now + static_cast<double>(position - heardNow) / kRate;
}

int64_t KitLastSyncAt() { return kit.player.LastAppliedAt(); }

void CloseMusic() {
    platform::AudioClose();
    kit.deviceOpen = false;
    kit.player.Release();
    kit.playing = false;
}

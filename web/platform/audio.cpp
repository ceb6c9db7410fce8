// Sound in the browser: an AudioWorklet (web/audio-worklet.js) plays on the browser's audio
// thread from a queue of blocks that the page's main thread renders ahead, so a slow picture
// delays no sound. The main thread tops the queue up to kAheadFrames whenever the worklet
// reports what it has played (every few milliseconds, between the show's frames) and after each
// presented picture (web/platform/window.cpp); the program and these top-ups take turns on the one thread, so the kit's
// lock has nothing to exclude. The show's clock comes from the frames the worklet has played:
// at each pull the kit is told how many frames are still queued before the new block.
#include "platform/audio.h"

#include <emscripten.h>

namespace platform {
namespace {

constexpr int kBlockFrames = 1024;  // frames per block handed to the worklet
constexpr int kAheadFrames = 32768;  // the queue is kept this full: 743 ms at 44100 Hz

bool open = false;
AudioPull pullFn = nullptr;
void* pullUser = nullptr;
int queuedAtPull = 0;  // frames queued (and the output's own delay) when the last block was pulled
int16_t block[kBlockFrames * 2];

// Opens the page's audio context (made by the page's start button, as browsers allow sound only
// after a gesture) or a new one at `rate`, loads the worklet and connects it. 0 on success, else
// a message in `error` (size `size`).
EM_ASYNC_JS(int, web_audio_open, (int rate, int blockFrames, int aheadFrames, char* error, int size), {
    const fail = (message) => { stringToUTF8(message, error, size); return 1; };
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return fail("this browser has no Web Audio");
    let ctx = Module.ru99AudioContext;
    try {
        if (!ctx) ctx = Module.ru99AudioContext = new AudioContextClass({sampleRate: rate});
    } catch (e) {
        return fail("the browser would not open sound: " + e.message);
    }
    if (ctx.sampleRate !== rate)
        return fail("the browser plays sound at " + ctx.sampleRate + " Hz, not " + rate + " Hz");
    if (!ctx.audioWorklet)
        return fail("this browser has no AudioWorklet (the page needs https or localhost)");
    let node;
    try {
        await (Module.ru99WorkletLoaded || ctx.audioWorklet.addModule("audio-worklet.js"));
        node = new AudioWorkletNode(ctx, "ru99-player", {numberOfInputs: 0, outputChannelCount: [2]});
    } catch (e) {
        return fail("the browser would not start the sound worklet: " + e.message);
    }
    const a = Module.ru99Audio = {node, running: false, sent: 0, played: 0, reportFrame: 0, faults: [],
                                  starved: 0, replayed: 0, dropped: 0};
    // Frames of the show's sound played by now: the last report, run on by the context's clock
    // (never past what was sent).
    a.playedNow = () => {
        const since = Math.max(0, Math.round(ctx.currentTime * ctx.sampleRate) - a.reportFrame);
        return Math.min(a.sent, a.played + since);
    };
    // Pulls blocks from the music kit until the queue holds `aheadFrames`.
    a.topUp = () => {
        if (!a.running || Module.ru99Audio !== a) return;
        const latency = Math.round(((ctx.baseLatency || 0) + (ctx.outputLatency || 0)) * ctx.sampleRate);
        for (let queued = a.sent - a.playedNow(); queued < aheadFrames; queued += blockFrames) {
            const at = Module._ru99_web_audio_pull(blockFrames, queued + latency) >> 1;
            const left = new Float32Array(blockFrames), right = new Float32Array(blockFrames);
            let peak = 0;
            for (let i = 0; i < blockFrames; ++i) {
                left[i] = HEAP16[at + 2 * i] / 32768;
                right[i] = HEAP16[at + 2 * i + 1] / 32768;
                peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
            }
            node.port.postMessage({type: "block", start: a.sent, frames: blockFrames, left, right},
                                  [left.buffer, right.buffer]);
            a.sent += blockFrames;
            // What the page (and its test) can watch: blocks pulled and the loudest sample so far.
            Module.ru99AudioBlocks = (Module.ru99AudioBlocks || 0) + 1;
            Module.ru99AudioPeak = Math.max(Module.ru99AudioPeak || 0, peak);
        }
    };
    node.port.onmessage = (event) => {
        const m = event.data;
        a.played = m.played;
        a.reportFrame = m.frame;
        a.starved = m.starved;
        a.replayed = m.replayed;
        a.dropped = m.dropped;
        // Each fault with the page's time, so a test can tell in which part it came.
        if (m.fault) a.faults.push({kind: m.fault, at: performance.timeOrigin + performance.now()});
        a.topUp();
    };
    node.connect(ctx.destination);
    return 0;
});

EM_JS(void, web_audio_resume, (), {
    const a = Module.ru99Audio;
    if (!a) return;
    a.running = true;
    if (Module.ru99AudioContext && Module.ru99AudioContext.state !== "running")
        Module.ru99AudioContext.resume();
    a.topUp();
});

EM_JS(void, web_audio_close, (), {
    const a = Module.ru99Audio;
    if (!a) return;
    a.running = false;
    a.node.port.postMessage({type: "stop"});
    a.node.port.onmessage = null;
    a.node.disconnect();
});

}  // namespace

std::vector<std::string> AudioDeviceNames() { return {"Web Audio"}; }

bool AudioOpen(const std::string&, int rate, AudioPull pull, void* user, std::string& error,
               std::string&) {
    AudioClose();
    char message[256] = {};
    if (web_audio_open(rate, kBlockFrames, kAheadFrames, message, sizeof message) != 0) {
        error = message;
        return false;
    }
    pullFn = pull;
    pullUser = user;
    queuedAtPull = 0;
    open = true;
    return true;
}

void AudioResume() {
    if (open) web_audio_resume();
}

void AudioLock() {}
void AudioUnlock() {}

int AudioBufferFrames() { return open ? queuedAtPull : 0; }

bool AudioIsOpen() { return open; }

void AudioClose() {
    if (!open) return;
    web_audio_close();
    open = false;
}

}  // namespace platform

// Called by the page's top-up: renders `frames` stereo frames, `queued` frames ahead of what is
// heard now, and returns where they are.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* ru99_web_audio_pull(int frames, int queued) {
    using namespace platform;
    if (frames > kBlockFrames) frames = kBlockFrames;
    queuedAtPull = queued;
    if (pullFn) pullFn(pullUser, block, frames);
    return block;
}

// Sound in the browser: a Web Audio script processor on the main thread pulls stereo frames
// from the music kit whenever the browser wants the next block. The program and the block
// requests take turns on the one thread, so the kit's lock has nothing to exclude.
#include "platform/audio.h"

#include <emscripten.h>

namespace platform {
namespace {

constexpr int kBlockFrames = 1024;  // frames per request of the script processor

bool open = false;
AudioPull pullFn = nullptr;
void* pullUser = nullptr;
int16_t block[kBlockFrames * 2];

// Opens the page's audio context (made by the page's start button, as browsers allow sound
// only after a gesture) or a new one at `rate`, and a script processor that pulls from the
// program while running. 0 on success, else a message in `error` (size `size`).
EM_JS(int, web_audio_open, (int rate, int frames, char* error, int size), {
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
    const node = ctx.createScriptProcessor(frames, 0, 2);
    node.onaudioprocess = (event) => {
        const left = event.outputBuffer.getChannelData(0);
        const right = event.outputBuffer.getChannelData(1);
        if (!Module.ru99AudioRunning) { left.fill(0); right.fill(0); return; }
        const n = left.length;
        const at = Module._ru99_web_audio_pull(n) >> 1;
        let peak = 0;
        for (let i = 0; i < n; ++i) {
            left[i] = HEAP16[at + 2 * i] / 32768;
            right[i] = HEAP16[at + 2 * i + 1] / 32768;
            peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
        }
        // What the page (and its test) can watch: blocks played and the loudest sample so far.
        Module.ru99AudioBlocks = (Module.ru99AudioBlocks || 0) + 1;
        Module.ru99AudioPeak = Math.max(Module.ru99AudioPeak || 0, peak);
    };
    node.connect(ctx.destination);
    Module.ru99AudioNode = node;
    Module.ru99AudioRunning = false;
    return 0;
});

EM_JS(void, web_audio_resume, (), {
    Module.ru99AudioRunning = true;
    if (Module.ru99AudioContext && Module.ru99AudioContext.state !== "running")
        Module.ru99AudioContext.resume();
});

EM_JS(void, web_audio_close, (), {
    Module.ru99AudioRunning = false;
    if (Module.ru99AudioNode) {
        Module.ru99AudioNode.onaudioprocess = null;
        Module.ru99AudioNode.disconnect();
        Module.ru99AudioNode = null;
    }
});

// Frames between a block's request and its sound reaching the ear: the block queued ahead of
// the one playing, plus what the context reports as its own output delay.
EM_JS(int, web_audio_delay_frames, (int frames), {
    const ctx = Module.ru99AudioContext;
    if (!ctx) return frames;
    return frames + Math.round(((ctx.baseLatency || 0) + (ctx.outputLatency || 0)) * ctx.sampleRate);
});

}  // namespace

std::vector<std::string> AudioDeviceNames() { return {"Web Audio"}; }

bool AudioOpen(const std::string&, int rate, AudioPull pull, void* user, std::string& error,
               std::string&) {
    AudioClose();
    char message[256] = {};
    if (web_audio_open(rate, kBlockFrames, message, sizeof message) != 0) {
        error = message;
        return false;
    }
    pullFn = pull;
    pullUser = user;
    open = true;
    return true;
}

void AudioResume() {
    if (open) web_audio_resume();
}

void AudioLock() {}
void AudioUnlock() {}

int AudioBufferFrames() { return open ? web_audio_delay_frames(kBlockFrames) : 0; }

bool AudioIsOpen() { return open; }

void AudioClose() {
    if (!open) return;
    web_audio_close();
    open = false;
}

}  // namespace platform

// Called by the script processor: renders `frames` stereo frames and returns where they are.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* ru99_web_audio_pull(int frames) {
    using namespace platform;
    if (frames > kBlockFrames) frames = kBlockFrames;
    if (pullFn) pullFn(pullUser, block, frames);
    return block;
}

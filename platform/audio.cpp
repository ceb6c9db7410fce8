// SDL2 audio output.
#include "platform/audio.h"

#include <SDL.h>

#include "platform/libmessages.h"

namespace platform {
namespace {

SDL_AudioDeviceID device = 0;
int bufferFrames = 0;
AudioPull pullFn = nullptr;
void* pullUser = nullptr;

void Callback(void*, Uint8* stream, int len) {
    pullFn(pullUser, reinterpret_cast<int16_t*>(stream), len / 4);
}

// SDL's sound start-up with the back-end libraries' own lines kept off the terminal.
bool InitQuietly() {
    LibraryMessages messages;
    const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    messages.End();
    SilenceAlsa();
    return ok;
}

bool InitAudio(const char* driver) {
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    // SIGINT and SIGTERM end the program as signals do, not as a quit event the show would
    // take for the user's Escape.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return InitQuietly();
}

bool OpenOn(const char* name, int rate, std::string& error) {
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    LibraryMessages messages;
    device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    const std::string said = messages.End();
    if (device == 0) {
        error = SDL_GetError();
        if (!said.empty()) error += " (" + said + ")";
        return false;
    }
    bufferFrames = have.samples;
    return true;
}

}  // namespace

std::vector<std::string> AudioDeviceNames() {
    std::vector<std::string> names;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!SDL_WasInit(SDL_INIT_AUDIO) && !InitQuietly()) return names;
    int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
    return names;
}

bool AudioOpen(const std::string& name, int rate, AudioPull pull, void* user, std::string& error,
               std::string& note) {
    AudioClose();
    pullFn = pull;
    pullUser = user;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && !InitAudio(nullptr)) error = SDL_GetError();
    if (SDL_WasInit(SDL_INIT_AUDIO) && OpenOn(name.empty() ? nullptr : name.c_str(), rate, error))
        return true;
    // A device the user named that does not open is a failure, not a silent show.
    if (!name.empty()) return false;
    // No working default device: a silent one that still runs the callback in real time keeps
    // the show in step with its music.
    std::string first = error;
    if (InitAudio("dummy") && OpenOn(nullptr, rate, error)) {
        note = "no sound device works (" + first + "); playing silently";
        return true;
    }
    return false;
}

void AudioResume() {
    if (device) SDL_PauseAudioDevice(device, 0);
}

void AudioLock() {
    if (device) SDL_LockAudioDevice(device);
}

void AudioUnlock() {
    if (device) SDL_UnlockAudioDevice(device);
}

int AudioBufferFrames() { return bufferFrames; }

bool AudioIsOpen() { return device != 0; }

void AudioClose() {
    if (!device) return;
    SDL_CloseAudioDevice(device);
    device = 0;
}

}  // namespace platform

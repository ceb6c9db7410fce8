// The sound output device: stereo 16-bit frames pulled by the device from a callback.
// The music kit renders into the buffer it is given; this is only the shim to SDL2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Fills `frames` stereo frames (2 x int16 each) at `out`. Runs on the audio thread.
using AudioPull = void (*)(void* user, int16_t* out, int frames);

std::vector<std::string> AudioDeviceNames();  // the output devices the system reports

// Opens a device by name ("" = the system default) at `rate` Hz, paused. When the default
// device does not work, falls back to a silent device that keeps time, and says so in `note`;
// a named device that does not open is a failure.
bool AudioOpen(const std::string& device, int rate, AudioPull pull, void* user,
               std::string& error, std::string& note);
void AudioResume();
void AudioLock();    // keeps the callback from running until AudioUnlock
void AudioUnlock();
int AudioBufferFrames();  // frames the device asks for per callback
bool AudioIsOpen();
void AudioClose();   // stops the callback; the output is silent afterwards

}  // namespace platform

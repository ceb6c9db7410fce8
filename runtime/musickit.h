// The music kit: the sound setup, the two modules of the show, the kit's timer and its sync
// values. The sound comes from libxmp through the audio device; the timer follows the sound
// that has reached the output, so pictures and music cannot drift apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/showstate.h"

struct MusicSettings {
    std::string audio;       // device name, "default" or "none"; empty = ask (setup screen)
    int fps = 0;             // > 0: fixed rate, the kit's time advances 1/fps per presented frame
    bool headless = false;   // no setup screen; no sound unless a device was named
};
extern MusicSettings MusicConfig;

// The setup screen, then "test.xm" loaded and checked for the end marks of the parts played to
// it. False after printing the failing step's line.
bool OpenMusic(std::span<const ShowPart> firstModuleParts);
int MusicFailureStatus();    // after OpenMusic failed: 0 if the user quit, 1 for a real failure
const std::string& MusicFailureCause();  // ... and the cause, for a line after text mode
void StartFirstModule();
void StopFirstModule();      // only while the first module plays
void LoadAndStartSecondModule(std::span<const ShowPart> parts);  // checked as OpenMusic does
void StopSecondModule();
// 1/65536 s since the playing module started (the sound's output time).
int32_t KitTimerNow();
// Applies the due sync changes, then gives the channel's sync value 0..255.
int KitChannelSync(int channel);
const char* KitModuleName(); // the playing module's file name ("" between modules)
void KitFramePresented();    // the fixed-rate clock's step, once per presented frame
bool KitFixedClock();        // true while the kit's time is presented frames / rate

// Playing unseen (the parts before a --start part): the kit's time is a fixed clock (--fps, or
// 60 frames a second when the show plays in real time) and the sound device stays paused.
// KitEndUnseen hands over to the real clock at the sound already rendered: the music then
// plays on from exactly where the unseen frames left it.
void KitBeginUnseen();
void KitEndUnseen();

// Receives every stereo sample pair the fixed clock renders (the video recorder's sound).
using KitCapture = void (*)(const int16_t* samples, int frames);
void KitSetCapture(KitCapture capture);
constexpr int kKitRate = 44100;  // the kit's output rate

// In real time: the kit's time is what will be heard `seconds` from now, when the frame being
// drawn reaches the screen (0: what is heard now). The time never goes back.
void KitSetLead(double seconds);

// For the --pacing report: the steady-clock time at which output frame `position` of the
// playing module is (or was) heard, by the sound device's position estimate.
double KitHeardAt(int64_t position);
// The output frame at which the last applied sync change's row starts.
int64_t KitLastSyncAt();
void CloseMusic();           // the output falls silent and the device closes

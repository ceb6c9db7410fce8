// The program's spine: start-up, the fixed sequence of parts against the two modules, and the
// program-wide records the parts share (the second picture, the processor flag, the random
// generator).
#pragma once

#include <cstdint>
#include <string>

// What of the show is played and what is done with it (filled from the command line).
struct ShowSettings {
    int firstPart = 0;         // --start: index in PlayedParts(); earlier parts are played unseen
    int lastPart = -1;         // --end: the last part played (-1: to the end of the show)
    bool bench = false;        // --bench: frame times per part, printed at the end
    bool hash = false;         // --hash: the log gives a hash of each part's presented pictures
    bool pacing = false;       // --pacing: frame intervals and sync offsets, printed at the end
    std::string record;        // --record FILE: the video file written through ffmpeg
    int recordWidth = 1280;    // --record-size
    int recordHeight = 960;
};
extern ShowSettings ShowConfig;

extern uint32_t* SecondBuffer;   // a second 320 x 200 picture for the parts' scratch use
extern uint8_t Has3DNow;         // 1 when the processor reports 3DNow!
extern uint32_t ShowRandomState; // starts at 1, never reseeded: every run draws the same numbers
extern int ShowFrames;           // frames presented since the program started

// 4 * atan(2): the show divides angles by it where a 1990s coder might have used pi. Not pi.
inline const float AngleScale = static_cast<float>(4.0 * 1.1071487177940904);

// Plays the whole show; returns the exit status (0 after the banner).
int RunShow();
void PrecalcAllParts();
// -2 no CPUID, -1 no extended function 80000001h, 1 when it reports 3DNow!, else 0.
int DetectHas3DNow();
// The original's start-up pause: 2,240,000 square roots, discarded.
void BusyDelay();
// state := state * 1103515245 + 12345 (mod 2^32); returns (state >> 16) & 7FFFh.
int ShowRandom();

// Writes the show's own message bytes to standard output, exactly, and flushes.
void ShowPrint(const char* text);

// How the show ends from inside a part (Escape) or a kit failure: unwinds to main, which
// closes the window, the terminal and the sound and exits with the status.
struct ShowEnd {
    int status;
};
[[noreturn]] void EndShow(int status);
// Closes everything the show opened (sound silent, window closed, terminal restored).
void ShutdownShow();

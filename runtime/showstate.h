// What the program and its parts share at run time: the second picture, the processor flag,
// the random generator, the frame count, the show's message output and its way out, and what a
// part is.
#pragma once

#include <cstdint>

extern uint32_t* SecondBuffer;   // a second 320 x 200 picture for the parts' scratch use
extern uint8_t Has3DNow;         // 1 when the processor reports 3DNow! (or --metaballs approx):
                                 // the parts then use the approximate metaballs
extern uint32_t ShowRandomState; // starts at 1, never reseeded: every run draws the same numbers
extern int ShowFrames;           // frames presented since the program started

// 4 * atan(2): the show divides angles by it where a 1990s coder might have used pi. Not pi.
inline const float AngleScale = static_cast<float>(4.0 * 1.1071487177940904);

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

// One part of the show: how the sequence, the music kit (which checks that the part's end mark
// is in its module) and the log know it.
struct ShowPart {
    const char* name;     // as the timeline table and --log name it
    void (*precalc)();
    void (*run)();
    int endMark;          // the sync mark that ends it, or -1 when it ends on its own time
};

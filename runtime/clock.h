// The frame clock: the time and sync mark every part reads at the start of each frame, and the
// keyboard poll that lets Escape end the show from any frame.
#pragma once

#include <cstdint>

extern double ShowClock;       // seconds since the playing module started; parts may overwrite it
extern int32_t MusicPosition;  // sync value 0..255 of the playing module's first channel
extern uint8_t LastKey;        // the last key byte FrameTick read (27 Escape, 0 extended prefix)

// Reads the clock and the mark, then polls the keyboard; returns the key byte read (0 if none).
// Escape ends the show.
int FrameTick();
void UpdateClock();

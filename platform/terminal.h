// The terminal the program was started from: text screens drawn with ANSI colours, keys read
// raw and decoded into the key queue (cursor keys as extended keys), restored on every exit.
#pragma once

#include "platform/textscreen.h"

namespace platform {

bool TerminalInteractive();          // standard input and output are both terminals
bool TerminalFits(int columns, int rows);  // the terminal is at least that large (true if unknown)
void TerminalBegin();                // raw keys, alternate screen, hidden cursor; feeds the key queue
// Raw keys only (no echo, Escape reaches the key queue) while the screen stays the user's; only
// when standard input is a terminal with this process in its foreground. TerminalEnd undoes it.
void TerminalReadKeys();
void TerminalShow(const TextScreen& screen);  // draws the whole screen
// The menus are done and the picture is elsewhere: the terminal's own screen comes back (so
// log lines and messages are seen) while keys are still read raw.
void TerminalLeaveScreen();
void TerminalEnd();                  // back to the terminal as it was; safe to call repeatedly
void TerminalPump();                 // reads waiting bytes and pushes decoded keys

}  // namespace platform

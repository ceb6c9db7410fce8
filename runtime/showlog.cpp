// The show's log lines: "[  12.345 s  frame   741] test.xm: part stills start".
#include "runtime/showlog.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/musickit.h"
#include "runtime/showstate.h"

bool ShowLogEnabled = false;

// Returns before formatting when the log is off. Text over 255 characters is cut by vsnprintf, and
// the timer's 1/65536 s units are printed as seconds.
void ShowLog(const char* format, ...) {
    if (!ShowLogEnabled) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("[%8.3f s  frame %6d] %s: %s\n", KitTimerNow() / 65536.0, ShowFrames,
                 KitModuleName(), text);
    std::fflush(stdout);
}

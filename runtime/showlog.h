// The show's log (--log): part starts and ends and every sync change, each with the playing
// module's time and the number of frames presented so far.
#pragma once

extern bool ShowLogEnabled;

// printf-style; writes one line to standard output when the log is on.
void ShowLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

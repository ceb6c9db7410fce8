// Child programs (the ffmpeg encoder): started from an argument vector found on PATH, never
// through a shell, so no argument (a file name) can change the command.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct ChildProcess {
    pid_t pid = -1;
    int input = -1;     // the write end of the child's standard input (when piped)
    int errors = -1;    // an unnamed temporary file holding the child's standard error
};

// Starts argv[0] (looked up on PATH) with the arguments. Its standard input is a pipe when
// pipeInput (else /dev/null), its standard output /dev/null, its standard error kept for
// ChildErrors. False with the reason (for example the program is not installed).
bool StartChild(const std::vector<std::string>& argv, bool pipeInput, ChildProcess& child,
                std::string& error);
// Writes all bytes to the child's standard input; false when the child no longer reads it.
bool WriteToChild(ChildProcess& child, const void* data, size_t bytes);
void CloseChildInput(ChildProcess& child);
// Waits for the child to end: its exit status, or 128 + the signal that ended it.
int WaitChild(ChildProcess& child);
// Ends a running child (SIGKILL) and waits for it. Safe when none runs.
void KillChild(ChildProcess& child);
// The last non-empty line the child wrote to its standard error ("" if none).
std::string ChildErrors(const ChildProcess& child);

}  // namespace platform

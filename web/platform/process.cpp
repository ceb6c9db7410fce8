// A browser page starts no programs: --record, the only user of child processes, fails with one
// line naming the cause, as on a machine without ffmpeg.
#include "platform/process.h"

namespace platform {

bool StartChild(const std::vector<std::string>& argv, bool, ChildProcess&, std::string& error) {
    error = "cannot start " + (argv.empty() ? std::string("a program") : argv[0]) + " in a browser";
    return false;
}
bool WriteToChild(ChildProcess&, const void*, size_t) { return false; }
void CloseChildInput(ChildProcess&) {}
int WaitChild(ChildProcess&) { return 127; }
void KillChild(ChildProcess&) {}
std::string ChildErrors(const ChildProcess&) { return ""; }

}  // namespace platform

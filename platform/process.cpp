// posix_spawnp with file actions: a pipe for standard input, /dev/null for the output, an
// unnamed temporary file for the errors.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Passed to posix_spawnp so the child inherits the parent's environment.
extern char** environ;

namespace platform {
namespace {

// Makes an unnamed file: an O_TMPFILE file in TMPDIR or /tmp, else a named one unlinked at once.
// Close-on-exec keeps it out of other children; the dup2 onto descriptor 2 in the child does not
// carry that flag.
int TemporaryFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "/ru99-child-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

}  // namespace

bool StartChild(const std::vector<std::string>& argv, bool pipeInput, ChildProcess& child,
                std::string& error) {
    // Reset first, so a failed start leaves no earlier child's handles in it.
    child = ChildProcess{};
    if (argv.empty()) {
        error = "no program named";
        return false;
    }
    int fds[2] = {-1, -1};
    // Both pipe ends are close-on-exec; the child gets the read end only as its descriptor 0.
    if (pipeInput && pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    // May be -1; the child's errors then go to the parent's standard error.
    child.errors = TemporaryFile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipeInput) posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (child.errors >= 0) posix_spawn_file_actions_adddup2(&actions, child.errors, 2);
    // The parent ignores SIGPIPE (a write to an ended child fails instead); the child does not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawnp searches PATH and returns the error number itself rather than setting errno.
    int rc = posix_spawnp(&child.pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent keeps no read end, so a write after the child has ended fails instead of filling
    // the pipe.
    if (pipeInput) close(fds[0]);
    if (rc != 0) {
        if (pipeInput) close(fds[1]);
        if (child.errors >= 0) close(child.errors);
        child = ChildProcess{};
        error = rc == ENOENT ? "the program " + argv[0] + " is not installed (not found on PATH)"
                             : "cannot start " + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    child.input = pipeInput ? fds[1] : -1;
    return true;
}

bool WriteToChild(ChildProcess& child, const void* data, size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        // write may accept only part of the data; the loop sends the rest.
        ssize_t n = write(child.input, p, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;  // EPIPE: the child ended
        }
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

void CloseChildInput(ChildProcess& child) {
    if (child.input >= 0) close(child.input);
    child.input = -1;
}

int WaitChild(ChildProcess& child) {
    // Input is closed first so a child that reads to end of input can finish; otherwise waitpid
    // could wait forever.
    CloseChildInput(child);
    if (child.pid <= 0) return -1;
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}
    child.pid = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Like a shell: a child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void KillChild(ChildProcess& child) {
    if (child.pid > 0) kill(child.pid, SIGKILL);
    WaitChild(child);
    // The errors file is closed after the wait, so ChildErrors returns an empty string afterwards.
    if (child.errors >= 0) close(child.errors);
    child.errors = -1;
}

std::string ChildErrors(const ChildProcess& child) {
    if (child.errors < 0) return "";
    struct stat st{};
    if (fstat(child.errors, &st) != 0 || st.st_size == 0) return "";
    off_t size = st.st_size;
    // Only the last 4096 bytes are read: a 10000-byte file is read from offset 5904.
    off_t from = size > 4096 ? size - 4096 : 0;
    std::string text(static_cast<size_t>(size - from), '\0');
    ssize_t n = pread(child.errors, text.data(), text.size(), from);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Returns the last non-empty line, since trailing line breaks were trimmed above.
    size_t cut = text.find_last_of("\r\n");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

}  // namespace platform

// Library diagnostics off the terminal: standard error captured around library calls, and
// ALSA's error handler replaced.
#include "platform/libmessages.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

LibraryMessages::LibraryMessages() {
    // Flushes first so output buffered before the capture still reaches the terminal.
    std::fflush(stderr);
    char name[] = "/tmp/ru99-messages-XXXXXX";
    capture_ = mkstemp(name);
    if (capture_ < 0) return;
    // Unlinked at once: the file lives only through capture_ and disappears when it is closed.
    unlink(name);
    saved_ = dup(STDERR_FILENO);
    // On any failure nothing stays redirected; End then returns last_ unchanged.
    if (saved_ < 0 || dup2(capture_, STDERR_FILENO) < 0) {
        if (saved_ >= 0) close(saved_);
        close(capture_);
        saved_ = capture_ = -1;
    }
}

LibraryMessages::~LibraryMessages() { End(); }

std::string LibraryMessages::End() {
    // A second End, or the destructor after End, returns the line already found.
    if (saved_ < 0) return last_;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    std::string text;
    char buffer[4096];
    lseek(capture_, 0, SEEK_SET);
    // Reading stops once the text passes 1 MiB, so a flood of messages cannot grow it without
    // limit.
    for (ssize_t n; (n = read(capture_, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20);)
        text.append(buffer, size_t(n));
    close(capture_);
    capture_ = -1;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Trailing newlines and spaces are already trimmed, so the text after the last newline is the
    // last non-empty line.
    const size_t start = text.find_last_of('\n');
    last_ = start == std::string::npos ? text : text.substr(start + 1);
    return last_;
}

namespace {

void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceAlsa() {
    // SDL opens ALSA privately; asking for the loaded library again gives the same one.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(QuietAlsaError);
    // NOLOAD added a reference only; dlclose drops it, and the library stays loaded for SDL.
    dlclose(alsa);
}

}  // namespace platform

// What the libraries under SDL print on their own: the sound and display back-ends it loads
// (ALSA, Wayland) write their diagnostics straight to standard error, several lines for one
// missing sound card or display. Those lines are kept off the terminal; the program's one line
// about the failure may quote the last of them.
#pragma once

#include <string>

namespace platform {

// While it lives, whatever is written to standard error (file descriptor 2) goes to a private
// temporary file instead. Only for short calls on the main thread, before other threads print.
class LibraryMessages {
public:
    LibraryMessages();
    ~LibraryMessages();
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;
    // Puts standard error back (once) and returns the last non-empty line written meanwhile.
    std::string End();

private:
    int saved_ = -1, capture_ = -1;
    std::string last_;
};

// Keeps the ALSA library's own error lines (underruns, a device gone) off standard error for
// the rest of the run, where SDL has loaded it; nothing happens without it.
void SilenceAlsa();

}  // namespace platform

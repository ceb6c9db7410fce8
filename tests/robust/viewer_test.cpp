// What a viewer meets on a machine of their own: no display, a sound device name that is not
// there, data files missing, Escape typed in the terminal with no menu showing, and quitting a
// menu. Failures are one line and status 1; the user's own endings are status 0 with only the
// show's own texts.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "program.h"

#include "terminal_run.h"

namespace {

const std::string kData = RU99_TEST_DATA_DIR;

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// No display anywhere (no X11, no Wayland, no driver named): the window cannot be shown, so the
// program says so before anything else and suggests --headless. Asked for by name, SDL's dummy
// driver still serves (the other window tests use it).
TEST(Viewer, AWindowWithoutADisplayIsAnError) {
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"};
    struct stat drm{};
    if (stat("/dev/dri", &drm) == 0) GTEST_SKIP() << "this machine has a display device (/dev/dri)";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--mode", "1", "--audio", "none"},
                                                 std::vector<std::string>{"--fps", "60", "--audio", "none"}}) {
        std::vector<std::string> all = {"--data", kData};
        all.insert(all.end(), args.begin(), args.end());
        const ProgramRun run = RunProgram(all, noDisplay);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const ProgramRun dummy = RunProgram({"--data", kData, "--mode", "1", "--audio", "none", "--fps", "20", "--end", "opening-walk"},
                                        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy"});
    EXPECT_EQ(dummy.status, 0) << dummy.err;
    EXPECT_NE(dummy.out.find(" RU99 demo by ZRQ"), std::string::npos) << dummy.out;
}

// --audio naming no device: one line naming it and the devices there are (SDL's dummy driver
// has one), status 1, whether the sound would play live or not (--fps, a window).
TEST(Viewer, AnUnknownSoundDeviceIsAnError) {
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--audio", "nosuchdevice"},
        {"--window", "--mode", "1", "--fps", "60", "--audio", "nosuchdevice"},
        {"--audio", "nosuchdevice"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::vector<std::string> all = {"--data", kData};
        all.insert(all.end(), args.begin(), args.end());
        const ProgramRun run = RunProgram(all, {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("\"nosuchdevice\""), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("\"System audio output"), std::string::npos) << "the devices there are: " << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// Data files missing: one line naming every one of them, status 1, nothing on standard output
// (no kit or menu lines first).
TEST(Viewer, MissingDataFilesAreNamedInOneLine) {
    const std::vector<std::string> all = {"test.xm", "zrq.dat", "dovorod.mac", "kx2.xm"};
    const std::vector<std::vector<std::string>> missingSets = {
        all, {"kx2.xm"}, {"zrq.dat", "dovorod.mac"}, {"test.xm", "kx2.xm"},
    };
    for (const std::vector<std::string>& missing : missingSets) {
        TempFolder folder;
        for (const std::string& name : all)
            if (std::find(missing.begin(), missing.end(), name) == missing.end())
                CopyFile(kData + "/" + name, folder.path + "/" + name);
        const ProgramRun run = RunProgram({"--headless", "--data", folder.path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        for (const std::string& name : all) {
            const bool named = run.err.find("\"" + name + "\"") != std::string::npos;
            const bool gone = std::find(missing.begin(), missing.end(), name) != missing.end();
            EXPECT_EQ(named, gone) << name << ": " << run.err;
        }
        EXPECT_EQ(run.out, "");
    }
    const ProgramRun none = RunProgram({"--headless", "--data", "/nonexistent/ru99"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("/nonexistent/ru99"), std::string::npos) << none.err;
    EXPECT_EQ(Lines(none.err), 1) << none.err;
}

struct TerminalRun {
    int status = -1;       // exit status, -1 when it did not exit by itself in time
    std::string printed;   // everything the terminal received
};

// Runs the program on an 80 x 25 pseudo-terminal with the dummy video and sound drivers; each
// time the next expected text has appeared, types the keys that go with it.
TerminalRun RunOnTerminal(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& script) {
    int master = -1;
    const pid_t pid = StartOnTerminal(80, 25, std::move(args), master);
    TerminalRun run;
    size_t step = 0, searchFrom = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // the program has ended and closed the terminal
            run.printed.append(buffer, size_t(n));
        }
        if (step < script.size()) {
            const size_t at = run.printed.find(script[step].first, searchFrom);
            if (at != std::string::npos) {
                searchFrom = at + script[step].first.size();
                const std::string& keys = script[step].second;
                EXPECT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
                ++step;
            }
        }
    }
    // The terminal closes as the program ends; give it a few seconds to be gone.
    int status = 0;
    pid_t ended = 0;
    for (int waits = 0; (ended = waitpid(pid, &status, WNOHANG)) == 0 && waits < 100; ++waits) usleep(50000);
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    close(master);
    return run;
}

// Escape typed in the terminal ends the show when no menu was shown (--mode and --audio given,
// or headless): the keys are read raw, so it is not echoed as ^[.
TEST(Viewer, EscapeInTheTerminalEndsTheShowWithoutTheMenus) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--mode", "1", "--audio", "none", "--log"},
                                                 std::vector<std::string>{"--headless", "--log"}}) {
        const TerminalRun run = RunOnTerminal(args, {{"part opening-walk start", "\x1b"}});
        EXPECT_EQ(run.status, 0) << run.printed;
        EXPECT_NE(run.printed.find(" FATAL ERROR USER EXIT"), std::string::npos) << run.printed;
        EXPECT_EQ(run.printed.find("^["), std::string::npos) << run.printed;
        EXPECT_EQ(run.printed.find("part opening-walk end"), std::string::npos) << run.printed;
    }
}

// Quitting either menu is the user's choice: status 0, the show's own line for it, and no
// line of the program's that reads as a failure.
TEST(Viewer, QuittingAMenuIsNoFailure) {
    struct Case {
        std::vector<std::string> args;
        std::string menu;   // text the menu shows
        std::string line;   // the show's own line after it
    };
    const Case cases[] = {
        {{"--mode", "1"}, "Escape quit", " Sound system initziation failed"},
        {{"--audio", "none"}, "what bit relution", " Cou(l)d not set selected screen mode"},
    };
    for (const Case& c : cases) {
        const TerminalRun run = RunOnTerminal(c.args, {{c.menu, "\x1b"}});
        EXPECT_EQ(run.status, 0) << run.printed;
        EXPECT_NE(run.printed.find(c.line), std::string::npos) << run.printed;
        EXPECT_EQ(run.printed.find("ru99:"), std::string::npos) << run.printed;
    }
}

}  // namespace

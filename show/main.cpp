// ru99's entry point: the command line, then the show, then a clean exit.
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "assets/datafiles.h"
#include "assets/datafolder.h"
#include "platform/audio.h"
#include "platform/failure.h"
#include "platform/terminal.h"
#include "platform/window.h"
#include "runtime/showlog.h"
#include "show/cmdline.h"
#include "show/show.h"

namespace {

// The process's resident set size from /proc (0 where it cannot be read).
long ResidentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) break;
    std::fclose(status);
    return kilobytes;
}

// The show's files that are not in the folder at all, in the order the show reads them. A name
// that is there but is no regular file (a folder, a FIFO, a device) is refused by the loader that
// opens it, with a line that says what it is.
std::vector<std::string> MissingDataFiles(const std::string& folder) {
    std::vector<std::string> missing;
    for (const char* name : {"test.xm", "zrq.dat", "dovorod.mac", "kx2.xm"}) {
        struct stat st{};
        const std::string path = folder + "/" + name;
        if (stat(path.c_str(), &st) != 0) missing.push_back(name);
    }
    return missing;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text;
}

// --audio NAME must name a device the system has ("default" and "none" are not names); checked
// before anything starts, also when the show will not play live sound (--fps), so that a typing
// error is never a silent show.
bool CheckAudioChoice(const std::string& choice, std::string& error) {
    if (choice.empty() || choice == "default" || choice == "none") return true;
    const std::vector<std::string> names = platform::AudioDeviceNames();
    if (std::find(names.begin(), names.end(), choice) != names.end()) return true;
    error = "no sound device \"" + choice + "\"; " +
            (names.empty() ? std::string("the system lists none")
                           : "the devices are " + JoinNames(names)) +
            " (or --audio default, --audio none)";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine cmd;
    std::string error;
    if (!ParseCommandLine(argc, argv, cmd, error)) {
        std::fprintf(stderr, "ru99: %s\n", error.c_str());
        return 1;
    }
    if (cmd.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (cmd.version) {
        std::printf("ru99 %s\n", RU99_VERSION);
        return 0;
    }
    std::string dataDir;
    if (!FindDataFolder(ProgramDataPlaces(cmd.dataDir), dataDir, error)) {
        std::fprintf(stderr, "ru99: %s\n", error.c_str());
        return 1;
    }
    const std::vector<std::string> missing = MissingDataFiles(dataDir);
    if (!missing.empty()) {
        std::fprintf(stderr, "ru99: the show's data is missing from %s: %s (build the data first, or give --data DIR)\n",
                     dataDir.c_str(), JoinNames(missing).c_str());
        return 1;
    }
    if (!CheckAudioChoice(cmd.music.audio, error)) {
        std::fprintf(stderr, "ru99: %s\n", error.c_str());
        return 1;
    }
    // A window is asked for: a display must be there before any menu is shown.
    if (!cmd.display.headless && !platform::DisplayAvailable(error)) {
        std::fprintf(stderr, "ru99: no display available for the window (%s); run with --headless to play without one\n",
                     error.c_str());
        return 1;
    }
    SetDataFolder(dataDir);
    DisplayConfig = cmd.display;
    MusicConfig = cmd.music;
    ShowConfig = cmd.show;
    ShowLogEnabled = cmd.log;

    int status = 0;
    for (int run = 1; run <= cmd.repeat && status == 0; ++run) {
        try {
            // Escape typed in the terminal ends the show, menus or not (where the terminal is ours).
            platform::TerminalReadKeys();
            status = RunShow();
        } catch (const ShowEnd& end) {
            status = end.status;
        } catch (const ShowFailure& failure) {
            ShutdownShow();
            std::fprintf(stderr, "ru99: %s\n", failure.what());
            return 1;
        } catch (const std::bad_alloc&) {
            const std::string what = LoadingWhat::TakeFailed();
            ShutdownShow();
            std::fprintf(stderr, "ru99: out of memory%s%s\n", what.empty() ? "" : " while loading ", what.c_str());
            return 1;
        }
        ShutdownShow();
        if (cmd.repeat > 1 && cmd.log) {
#if defined(__GLIBC__)
            malloc_trim(0);  // free heap pages go back to the system: what stays resident is in use
#endif
            std::printf("repeat: show %d of %d ended, resident %ld kB\n", run, cmd.repeat, ResidentKilobytes());
            std::fflush(stdout);
        }
    }
    return status;
}

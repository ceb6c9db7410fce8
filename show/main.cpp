// ru99's entry point: the command line, then the show, then a clean exit.
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <new>
#include <string>

#include "assets/datafiles.h"
#include "platform/failure.h"
#include "show/cmdline.h"
#include "show/show.h"
#include "show/showlog.h"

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

}  // namespace

int main(int argc, char** argv) {
    CommandLine cmd;
    std::string error;
    if (!ParseCommandLine(argc, argv, cmd, error)) {
        std::fprintf(stderr, "ru99: %s\n", error.c_str());
        return 1;
    }
    if (cmd.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (cmd.version) {
        std::printf("ru99 %s\n", RU99_VERSION);
        return 0;
    }
    struct stat st{};
    if (stat(cmd.dataDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "ru99: data folder %s not found (build the data first, or give --data DIR)\n",
                     cmd.dataDir.c_str());
        return 1;
    }
    SetDataFolder(cmd.dataDir);
    DisplayConfig = cmd.display;
    MusicConfig = cmd.music;
    ShowConfig = cmd.show;
    ShowLogEnabled = cmd.log;

    int status = 0;
    for (int run = 1; run <= cmd.repeat && status == 0; ++run) {
        try {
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

/*
 * Starts the program under forkpty on a pseudo-terminal of the given size, so it meets a real
 * terminal; the parent keeps the pid and the master side.
 */
#include "terminal_run.h"

#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

pid_t StartOnTerminal(unsigned short columns, unsigned short rows, std::vector<std::string> args, int& master) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The binary and the data folder go ahead of the caller's arguments.
        args.insert(args.begin(), {RU99_BINARY, "--data", RU99_TEST_DATA_DIR});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

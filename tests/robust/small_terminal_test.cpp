// In a terminal smaller than the 80 x 25 menus, the show says so in one line and takes the
// menus' defaults instead of drawing them cut off.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "terminal_run.h"

namespace {

// Runs the program on a pseudo-terminal of the given size until `expect` appears (or two
// minutes pass), then ends it; returns what it printed.
std::string RunOnTerminal(unsigned short columns, unsigned short rows, std::vector<std::string> args,
                          const std::string& expect) {
    int master = -1;
    const pid_t pid = StartOnTerminal(columns, rows, std::move(args), master);
    std::string printed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    char buffer[4096];
    while (printed.find(expect) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        printed.append(buffer, size_t(n));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(master);
    return printed;
}

TEST(SmallTerminal, MenusGiveWayToTheirDefaults) {
    struct Case { std::vector<std::string> args; std::string message; };
    const Case cases[] = {
        {{"--audio", "none"}, "the terminal is smaller than 80 x 25, too small for the depth menu: 32 Bpp"},
        {{"--mode", "1"}, "the terminal is smaller than 80 x 25, too small for the sound setup: the default device"},
    };
    for (const Case& c : cases) {
        const std::string printed = RunOnTerminal(40, 12, c.args, c.message);
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_EQ(printed.find("what bit relution"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("Sound setup"), std::string::npos) << printed;
    }
}

}  // namespace

// SIGINT and SIGTERM during the show end the program as that signal (the status a shell and a
// process manager expect), not as the user's Escape with its message and status 0, whether the
// show runs in a window with sound or headless.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

struct SignalCase {
    const char* what;
    int signal;
    std::vector<std::string> args;
};

// Starts the show with --log, waits for the first part to start, sends the signal and returns
// the wait status and everything the program printed.
int RunAndSignal(const SignalCase& c, std::string& printed) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<std::string> args = {RU99_BINARY, "--log", "--data", RU99_TEST_DATA_DIR};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool sent = false;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        printed.append(buffer, size_t(n));
        if (!sent && (printed.find("part opening-walk start") != std::string::npos ||
                      std::chrono::steady_clock::now() > deadline)) {
            kill(pid, c.signal);
            sent = true;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(Signals, EndTheShowAsThatSignal) {
    const SignalCase cases[] = {
        {"SIGTERM in a window with sound", SIGTERM, {"--window", "--mode", "1", "--audio", "default"}},
        {"SIGINT in a window with sound", SIGINT, {"--window", "--mode", "1", "--audio", "default"}},
        {"SIGTERM headless", SIGTERM, {"--headless"}},
        {"SIGINT headless", SIGINT, {"--headless"}},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string printed;
        const int status = RunAndSignal(c, printed);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status) << "\n" << printed;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(printed.find("USER EXIT"), std::string::npos) << printed;
    }
}

}  // namespace

// Running the program under test: fork, exec, read both outputs, wait.
#include "program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string ReadAll(int fd) {
    std::string s;
    char buffer[65536];
    // Reads 64 KiB at a time until end of file or an error, and keeps what was read.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) s.append(buffer, n);
    return s;
}

}  // namespace

namespace {

ProgramRun Run(const std::string& binary, bool search, const std::vector<std::string>& args,
               const std::vector<std::string>& env) {
    ProgramRun run;
    // mkstemp rewrites the XXXXXX in place, so the names must be writable arrays.
    char outName[] = "/tmp/ru99-out-XXXXXX", errName[] = "/tmp/ru99-err-XXXXXX";
    int outFd = mkstemp(outName), errFd = mkstemp(errName);
    pid_t pid = fork();
    // In the child, standard output and standard error go to files rather than pipes; the parent
    // reads only after waitpid, so output of any size cannot block the child.
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        // "NAME=value" sets a variable and a bare "NAME" removes it, only in the child's
        // environment.
        for (const std::string& e : env) {
            size_t eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        std::string name = binary;
        argv.push_back(name.data());
        // exec needs non-const char*, so the arguments are copied into strings the child owns.
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (search) execvp(name.c_str(), argv.data());
        else execv(name.c_str(), argv.data());
        // Reached only when exec fails.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child shares each file's offset, which its writes moved to the end, so the parent
    // rewinds before reading.
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    run.out = ReadAll(outFd);
    run.err = ReadAll(errFd);
    close(outFd);
    close(errFd);
    unlink(outName);
    unlink(errName);
    return run;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return Run(RU99_BINARY, false, args, env);
}

ProgramRun RunTool(const std::vector<std::string>& argv) {
    // argv[0] is searched on PATH; at(0) throws on an empty list.
    return Run(argv.at(0), true, std::vector<std::string>(argv.begin() + 1, argv.end()), {});
}

TempFolder::TempFolder() {
    char name[] = "/tmp/ru99-test-XXXXXX";
    // mkdtemp creates the folder and fills in the unique name.
    path = mkdtemp(name);
}

TempFolder::~TempFolder() { std::filesystem::remove_all(path); }

void CopyFile(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

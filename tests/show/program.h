// Runs the ru99 program for tests and captures what it prints.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;   // exit status, or -1 when it did not exit normally
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs RU99_BINARY with the arguments (no shell, standard input from /dev/null); `env` holds
// "NAME=value" settings added to its environment, and "NAME" for a variable taken out of it.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
// Runs a program found on PATH (for example ffprobe) the same way.
ProgramRun RunTool(const std::vector<std::string>& argv);

// A fresh, empty temporary folder, removed with the object.
struct TempFolder {
    TempFolder();
    ~TempFolder();
    std::string path;
};

void CopyFile(const std::string& from, const std::string& to);

// The command line: options into the display, music and log settings.
#pragma once

#include <string>

#include "runtime/musickit.h"
#include "show/show.h"
#include "video/display.h"

struct CommandLine {
    std::string dataDir;  // --data DIR; "" when not given (the data folder is searched for)
    DisplaySettings display;
    MusicSettings music;
    ShowSettings show;
    bool log = false;
    int repeat = 1;   // --repeat N: the show played N times in one process
    bool help = false;
    bool version = false;
};

// False with a one-line reason for an unknown option or a bad value.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);
std::string UsageText();  // --help: the options, the parts by number and name

// The archive tool's commands, callable without a process so tests can drive them.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

// Runs one command line (without the program name); 0 on success, 1 on any failure or bad usage.
int RunZrqpack(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// True when a member name can be written as a file directly inside the target folder:
// not empty, not "." or "..", no '/', '\\' or control characters.
bool SafeExtractName(std::string_view name);

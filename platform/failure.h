// How the program ends on a real failure: a ShowFailure carries one clear line naming the
// cause; the program's main prints it and exits with status 1. Nothing else is unwound by hand.
#pragma once

#include <stdexcept>
#include <string>

struct ShowFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void FatalError(const std::string& message) { throw ShowFailure(message); }

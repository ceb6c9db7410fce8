// How the program ends on a real failure: a ShowFailure carries one clear line naming the
// cause; the program's main prints it and exits with status 1. Nothing else is unwound by hand.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

struct ShowFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void FatalError(const std::string& message) { throw ShowFailure(message); }

// What the program is loading, for the one line an out-of-memory failure prints. A scope names it
// while it lives; when it is left by an exception (std::bad_alloc), the name stays for main to print.
class LoadingWhat {
public:
    explicit LoadingWhat(std::string what) : saved_(Current()), exceptions_(std::uncaught_exceptions()) {
        Current() = std::move(what);
    }
    ~LoadingWhat() {
        if (std::uncaught_exceptions() > exceptions_) {
            if (Failed().empty()) Failed() = Current();
        }
        Current() = std::move(saved_);
    }
    LoadingWhat(const LoadingWhat&) = delete;
    LoadingWhat& operator=(const LoadingWhat&) = delete;
    // What was being loaded when an exception left a scope (empty when none did), then forgotten.
    static std::string TakeFailed() {
        std::string what = Failed().empty() ? Current() : Failed();
        Failed().clear();
        return what;
    }

private:
    static std::string& Current() {
        static std::string current;
        return current;
    }
    static std::string& Failed() {
        static std::string failed;
        return failed;
    }
    std::string saved_;
    int exceptions_;
};

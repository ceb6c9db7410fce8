// Wall-clock time for the show, on std::chrono::steady_clock.
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {

double SteadySeconds() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

void SleepSeconds(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace platform

// Wall-clock time in the browser: the page's monotonic clock, and sleeps that hand control back
// to the browser (the program's stack is unwound and rewound around them by Asyncify).
#include "platform/clock.h"

#include <emscripten.h>

#include <cmath>

namespace platform {

double SteadySeconds() {
    static const double start = emscripten_get_now();
    return (emscripten_get_now() - start) / 1000.0;
}

void SleepSeconds(double seconds) {
    if (seconds > 0) emscripten_sleep(static_cast<unsigned>(std::ceil(seconds * 1000.0)));
}

}  // namespace platform

// Wall-clock time for the show: a steady clock in seconds and a sleep.
#pragma once

namespace platform {

double SteadySeconds();              // seconds since an arbitrary fixed start; never goes back
void SleepSeconds(double seconds);   // sleeps at least that long (no-op for <= 0)

}  // namespace platform

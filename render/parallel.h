// Splitting independent per-row work between the calling thread and one worker, for the loops
// whose iterations share nothing (ray tracing, height fields). Each index is handled exactly
// once, so the results do not depend on how the work was split.
#pragma once

#include <functional>

// Runs work(begin, end) over [0, count): the lower half on the caller, the upper half on the
// worker (or on the caller too, when the worker has not started it by the time the lower half
// is done), returning when both are done. Runs everything on the caller when the machine has
// one processor, the build has no threads, or count is below 2. Not reentrant: work must not
// call ParallelFor, and only one thread calls it.
void ParallelFor(int count, const std::function<void(int begin, int end)>& work);

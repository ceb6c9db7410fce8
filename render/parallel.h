// Splitting independent per-row work between the calling thread and one worker, for the loops
// whose iterations share nothing (ray tracing, height fields). Each index is handled exactly
// once, so the results do not depend on how the work was split.
#pragma once

#include <functional>

// Runs work(begin, end) over [0, count): the upper part on the worker, the lower part on the
// caller, returning when both are done. Runs everything on the caller when the machine has one
// processor, the build has no threads, or count is small.
void ParallelFor(int count, const std::function<void(int begin, int end)>& work);

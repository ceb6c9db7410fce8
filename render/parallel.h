// Splitting independent per-row work between the calling thread and one worker, for the loops
// whose iterations share nothing (ray tracing, height fields). Each index is handled exactly
// once, so the results do not depend on how the work was split.
#pragma once

#include <functional>

// Runs work(begin, end) over [0, count) in consecutive ranges that the caller and the worker
// claim one at a time, returning when all are done. The worker
// sleeps between calls and is woken for each; whatever it has not taken by the time the caller
// is through, the caller runs itself. Runs everything on the caller when the process may use
// only one processor, RU99_THREADS=1 is set, the build has no threads, or count is below 2.
// Not reentrant: work must not call ParallelFor, and only one thread calls it.
void ParallelFor(int count, const std::function<void(int begin, int end)>& work);

// The threads ParallelFor uses: 1 or 2.
int ParallelThreads();

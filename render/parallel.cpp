#include "render/parallel.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
void ParallelFor(int count, const std::function<void(int, int)>& work) {
    if (count > 0) work(0, count);
}
int ParallelThreads() { return 1; }
#else

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// One worker thread for the whole run, started on first use, asleep whenever no job is posted.
//
// A job is cut into chunks that the caller and the worker claim one at a time from a shared
// counter. The caller starts at once and claims chunk after chunk; the worker, once woken,
// claims the rest beside it. So a worker that wakes late (or gets no processor, on a loaded
// machine) costs only the chunks it did not take, and the caller never waits for more than the
// one chunk the worker is running. When no chunk is left the worker goes back to sleep: it
// never polls between jobs.
//
// The claim word holds the job's number (upper 32 bits), its chunk count (next 16) and the next
// chunk (lower 16). The worker decides from the word alone whether a chunk is left, claims it
// by compare-and-swap, and reads the job's description only once a chunk is its own: a worker
// that wakes late can never run a chunk of one job with the description of another.
class Worker {
public:
    Worker() : thread_([this] { Loop(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            quit_.store(true);
        }
        wake_.notify_one();
        thread_.join();
    }

    void Run(const std::function<void(int, int)>& work, int count, int chunks) {
        // The previous job is over (the worker runs none of it): its description may change.
        work_ = &work, count_ = count;
        const uint64_t job = (claims_.load() >> 32) + 1;
        claims_.store(job << 32 | uint64_t(chunks) << 16);  // publishes the description
        if (workerSleeping_.load()) {
            { std::lock_guard lock(mutex_); }
            wake_.notify_one();
        }
        for (;;) {
            const int chunk = int(claims_.fetch_add(1) & 0xFFFF);
            if (chunk >= chunks) break;
            RunChunk(work, count, chunks, chunk);
        }
        // Every chunk is claimed; wait for the one the worker may still be running: a short
        // spin (a chunk is a small part of a frame's work), then sleep, so that on a loaded
        // machine the processor goes to the worker instead of to the wait.
        for (int spins = 0; busy_.load(); ++spins) {
            if (spins < 2000) {
                Pause();
                continue;
            }
            std::unique_lock lock(mutex_);
            callerSleeping_.store(true);
            done_.wait(lock, [&] { return !busy_.load(); });
            callerSleeping_.store(false);
            break;
        }
    }

private:
    static void RunChunk(const std::function<void(int, int)>& work, int count, int chunks, int chunk) {
        const int begin = int(int64_t(count) * chunk / chunks);
        const int end = int(int64_t(count) * (chunk + 1) / chunks);
        if (begin < end) work(begin, end);
    }

    void Loop() {
        uint64_t seenJob = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                workerSleeping_.store(true);
                wake_.wait(lock, [&] { return (claims_.load() >> 32) != seenJob || quit_.load(); });
                workerSleeping_.store(false);
            }
            if (quit_.load()) return;
            // busy_ is raised before the first look at the claims: a caller that claims past the
            // last chunk after that sees it, and waits until the worker's chunk is done.
            busy_.store(true);
            uint64_t claim = claims_.load();
            const uint64_t job = claim >> 32;
            seenJob = job;
            for (;;) {
                const int next = int(claim & 0xFFFF), chunks = int(claim >> 16 & 0xFFFF);
                if ((claim >> 32) != job || next >= chunks) break;
                if (!claims_.compare_exchange_weak(claim, claim + 1)) continue;
                // A chunk of this job is ours: the caller is still inside the job and waits for
                // busy_, so the description is this job's and stays so until busy_ falls.
                RunChunk(*work_, count_, chunks, next);
                claim = claims_.load();
            }
            busy_.store(false);
            if (callerSleeping_.load()) {
                { std::lock_guard lock(mutex_); }
                done_.notify_one();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int, int)>* work_ = nullptr;
    int count_ = 0;
    std::atomic<uint64_t> claims_{0};
    std::atomic<bool> busy_{false}, workerSleeping_{false}, callerSleeping_{false}, quit_{false};
    std::thread thread_;  // last: starts after the fields above exist
};

// Two threads when the process may run on two processors or more, unless RU99_THREADS=1.
int ThreadsToUse() {
    if (const char* setting = std::getenv("RU99_THREADS"); setting && std::strcmp(setting, "1") == 0) return 1;
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) >= 2 ? 2 : 1;
#endif
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

// Chunks per job: enough that a late worker still finds work and the caller's wait for the
// worker's last chunk is short; few enough that claiming stays negligible.
constexpr int kChunks = 16;

}  // namespace

int ParallelThreads() {
    static const int threads = ThreadsToUse();
    return threads;
}

void ParallelFor(int count, const std::function<void(int, int)>& work) {
    if (count <= 0) return;
    if (count < 2 || ParallelThreads() < 2) {
        work(0, count);
        return;
    }
    static Worker worker;
    worker.Run(work, count, count < kChunks ? count : kChunks);
}
#endif

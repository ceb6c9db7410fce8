#include "render/parallel.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
void ParallelFor(int count, const std::function<void(int, int)>& work) {
    if (count > 0) work(0, count);
}
#else

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// One worker thread for the whole run, started on first use. The caller posts the upper part
// and runs the lower part; then, if the worker has not taken the upper part yet, the caller
// runs it too instead of waiting for it. Waking a sleeping thread costs tens of microseconds
// (more in a virtual machine), as much as the work of a small part, so after each job the
// worker keeps polling for the next one for a millisecond before it goes to sleep: the
// frame's next job usually finds it awake.
class Worker {
public:
    Worker() : thread_([this] { Loop(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void Run(const std::function<void(int, int)>& work, int split, int count) {
        work_ = &work, begin_ = split, end_ = count;
        finished_.store(false);
        taken_.store(false);  // publishes the fields above to the thread that takes the job
        posted_.fetch_add(1);
        if (sleeping_.load()) {
            { std::lock_guard lock(mutex_); }
            wake_.notify_one();
        }
        work(0, split);
        if (!taken_.exchange(true)) {  // the worker has not started it: run it here
            work(split, count);
            return;
        }
        for (int spins = 0; !finished_.load(); ++spins) {
            if (spins < 4096) Pause();
            else std::this_thread::yield();  // the worker may have lost its processor
        }
    }

private:
    void Loop() {
        using Clock = std::chrono::steady_clock;
        uint64_t seen = 0;
        for (;;) {
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(1);
            for (int spins = 0; posted_.load() == seen && !quit_.load(); ++spins) {
                Pause();
                if ((spins & 255) != 255 || Clock::now() < until) continue;
                std::unique_lock lock(mutex_);
                sleeping_.store(true);
                wake_.wait(lock, [&] { return posted_.load() != seen || quit_.load(); });
                sleeping_.store(false);
            }
            if (quit_.load()) return;
            seen = posted_.load();
            if (taken_.exchange(true)) continue;  // the caller ran it
            (*work_)(begin_, end_);
            finished_.store(true);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void(int, int)>* work_ = nullptr;
    int begin_ = 0, end_ = 0;
    std::atomic<uint64_t> posted_{0};
    std::atomic<bool> taken_{true}, finished_{true}, sleeping_{false}, quit_{false};
    std::thread thread_;  // last: starts after the fields above exist
};

bool TwoProcessors() {
    static const bool two = std::thread::hardware_concurrency() >= 2;
    return two;
}

}  // namespace

void ParallelFor(int count, const std::function<void(int, int)>& work) {
    if (count <= 0) return;
    if (count < 2 || !TwoProcessors()) {
        work(0, count);
        return;
    }
    static Worker worker;
    worker.Run(work, count / 2, count);
}
#endif

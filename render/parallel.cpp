#include "render/parallel.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
void ParallelFor(int count, const std::function<void(int, int)>& work) {
    if (count > 0) work(0, count);
}
#else

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// One worker thread for the whole run, started on first use. It waits for a job, runs it and
// signals it done; the caller meanwhile runs its own share, then waits.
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

    void Start(const std::function<void(int, int)>* work, int begin, int end) {
        {
            std::lock_guard lock(mutex_);
            work_ = work, begin_ = begin, end_ = end, busy_ = true;
        }
        wake_.notify_one();
    }

    void Wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !busy_; });
    }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return busy_ || quit_; });
            if (quit_) return;
            lock.unlock();
            (*work_)(begin_, end_);
            lock.lock();
            busy_ = false;
            done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int, int)>* work_ = nullptr;
    int begin_ = 0, end_ = 0;
    bool busy_ = false, quit_ = false;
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
    const int half = count / 2;
    worker.Start(&work, half, count);
    work(0, half);
    worker.Wait();
}
#endif

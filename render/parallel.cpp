#include "render/parallel.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
void ParallelFor(int count, const std::function<void(int, int)>& work) {
    if (count > 0) work(0, count);
}
#else

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

// One worker thread for the whole run, started on first use. The caller posts the upper part
// and runs the lower part; then, if the worker has not taken the upper part yet (asleep or
// not scheduled on a busy machine), the caller runs it too instead of waiting for it.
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
        {
            std::lock_guard lock(mutex_);
            work_ = &work, begin_ = split, end_ = count;
            ++posted_;
            taken_ = finished_ = false;
        }
        wake_.notify_one();
        work(0, split);
        bool mine;
        {
            std::lock_guard lock(mutex_);
            mine = !taken_;
            taken_ = true;
        }
        if (mine) {
            work(split, count);
            return;
        }
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return finished_; });
    }

private:
    void Loop() {
        uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || posted_ != seen; });
            if (quit_) return;
            seen = posted_;
            if (taken_) continue;  // the caller ran it
            taken_ = true;
            const std::function<void(int, int)>* work = work_;
            const int begin = begin_, end = end_;
            lock.unlock();
            (*work)(begin, end);
            lock.lock();
            finished_ = true;
            done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int, int)>* work_ = nullptr;
    int begin_ = 0, end_ = 0;
    uint64_t posted_ = 0;
    bool taken_ = true, finished_ = true, quit_ = false;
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

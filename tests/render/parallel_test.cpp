#include "render/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Every index in [0, count) is handed out exactly once, in ranges that do not overlap, for
// counts around the split point; the call returns only when all of them have run.
TEST(ParallelFor, CoversEveryIndexOnce) {
    for (int count : {0, 1, 2, 3, 7, 64, 1001}) {
        std::vector<std::atomic<int>> seen(size_t(count > 0 ? count : 1));
        std::atomic<int> calls{0};
        ParallelFor(count, [&](int begin, int end) {
            EXPECT_LE(0, begin);
            EXPECT_LT(begin, end);
            EXPECT_LE(end, count);
            ++calls;
            for (int i = begin; i < end; ++i) ++seen[size_t(i)];
        });
        for (int i = 0; i < count; ++i) EXPECT_EQ(seen[size_t(i)].load(), 1) << "count " << count << " index " << i;
        EXPECT_LE(calls.load(), 2) << count;
        if (count == 0) {
            EXPECT_EQ(calls.load(), 0);
        }
    }
}

// Many calls in a row reuse the one worker; results written by it are visible to the caller
// as soon as the call returns.
TEST(ParallelFor, RepeatedCallsSeeTheWorkersWrites) {
    std::vector<int> values(4096);
    for (int round = 0; round < 500; ++round) {
        ParallelFor(int(values.size()), [&](int begin, int end) {
            for (int i = begin; i < end; ++i) values[size_t(i)] = round * 4096 + i;
        });
        for (int i = 0; i < int(values.size()); i += 511) ASSERT_EQ(values[size_t(i)], round * 4096 + i) << round;
        ASSERT_EQ(values.back(), round * 4096 + 4095) << round;
    }
}

// On a machine with two processors the upper half runs on another thread when the worker is
// ready for it (the lower half here waits until the worker has started); the lower half always
// runs on the caller.
TEST(ParallelFor, UsesASecondThreadWhenThereIsOne) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id lower, upper;
    std::atomic<bool> upperStarted{false};
    ParallelFor(10, [&](int begin, int) {
        if (begin == 0) {
            lower = std::this_thread::get_id();
            for (int spins = 0; !upperStarted && spins < 2000; ++spins)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            upper = std::this_thread::get_id();
            upperStarted = true;
        }
    });
    EXPECT_EQ(lower, caller);
    EXPECT_NE(upper, caller);
}

// A lower half that ends at once leaves the upper half to whichever thread takes it first (the
// caller often does, when the worker is not awake yet): either way it runs once and is done
// when the call returns.
TEST(ParallelFor, UpperHalfRunsOnceWhoeverTakesIt) {
    int value = 0;
    std::atomic<int> upperRuns{0};
    for (int round = 1; round <= 2000; ++round) {
        ParallelFor(2, [&](int begin, int) {
            if (begin == 0) return;
            value = round;
            ++upperRuns;
        });
        ASSERT_EQ(value, round);
        ASSERT_EQ(upperRuns.load(), round);
    }
}

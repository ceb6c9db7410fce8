#include "render/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Every index in [0, count) is handed out exactly once, in ranges that do not overlap, for
// counts below, at and above the number of chunks; the call returns only when all have run.
TEST(ParallelFor, CoversEveryIndexOnce) {
    for (int count : {0, 1, 2, 3, 7, 15, 16, 17, 64, 1001}) {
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
        EXPECT_LE(calls.load(), count) << count;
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

// With two threads both take ranges: while the thread that took the first range waits in it,
// another range runs on the other thread.
TEST(ParallelFor, UsesASecondThreadWhenThereIsOne) {
    if (ParallelThreads() < 2) GTEST_SKIP() << "one thread (one processor, or RU99_THREADS=1)";
    std::atomic<std::thread::id> first{};
    std::atomic<bool> otherThreadRan{false};
    ParallelFor(10, [&](int begin, int) {
        if (begin == 0) {
            first = std::this_thread::get_id();
            for (int waits = 0; !otherThreadRan && waits < 2000; ++waits)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        while (first.load() == std::thread::id()) std::this_thread::yield();
        if (std::this_thread::get_id() != first.load()) otherThreadRan = true;
    });
    EXPECT_TRUE(otherThreadRan.load());
}

// Calls in quick succession, some while the worker is still finishing its part of the previous
// one: the worker never runs a range of one call with the work of another (each call's ranges
// are checked against the call's own number).
TEST(ParallelFor, BackToBackCallsKeepTheirOwnWork) {
    std::vector<std::atomic<int>> owner(64);
    for (int round = 1; round <= 3000; ++round) {
        const int count = 2 + round % 40;
        ParallelFor(count, [&, round](int begin, int end) {
            for (int i = begin; i < end; ++i) owner[size_t(i)].store(round);
        });
        for (int i = 0; i < count; ++i) ASSERT_EQ(owner[size_t(i)].load(), round) << "index " << i;
    }
}

// A first index that ends at once leaves the second to whichever thread claims it first (the
// caller often does, when the worker is not awake yet): either way it runs once and is done
// when the call returns.
TEST(ParallelFor, UpperHalfRunsOnceWhoeverTakesIt) {
    int value = 0;
    std::atomic<int> upperRuns{0};
    for (int round = 1; round <= 2000; ++round) {
        ParallelFor(2, [&](int begin, int end) {
            if (end < 2) return;
            value = round;
            ++upperRuns;
        });
        ASSERT_EQ(value, round);
        ASSERT_EQ(upperRuns.load(), round);
    }
}

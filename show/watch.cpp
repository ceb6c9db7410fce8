// Frame times, picture hashes and pacing figures.
#include "show/watch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "video/output.h"

namespace {

// One part's figures. total is the sum of its frame intervals in seconds, worst the longest single
// interval, and frames the number of BenchFrame calls.
struct PartTimes {
    std::string name;
    int frames = 0;
    double total = 0, worst = 0;
    double processor = 0;  // processor time of every thread of the program over the part
};

// The single run-wide record. parts gains one entry at each BenchPartEnd, and current is cleared
// at each BenchPartStart. last is the previous frame's time, or the part's start, so a part's
// first interval runs from its start. wallStart stays -1 until the first BenchPartStart, after
// which nothing here resets it.
struct Bench {
    std::vector<PartTimes> parts;
    PartTimes current;
    double last = 0;
    double wallStart = -1;
    double processorStart = 0, partProcessorStart = 0;
} bench;

// Processor time of the whole program, every thread (the drawing is shared with a worker).
double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The current part's running hash and picture count. HashPartStart clears both.
struct Hashing {
    uint64_t value = 0;
    int pictures = 0;
} hashing;

// intervals spans the whole run, not one part. last is -1 until the first frame, so that frame
// adds no interval.
struct Pacing {
    std::vector<double> intervals;
    std::vector<double> offsets;
    double last = -1;
} pacing;

// v is taken by value, so sorting leaves the caller's vector unordered as it was. The index is p
// times (n-1) rounded to nearest: with 5 values p=0.5 picks index 2, and p=0.99 picks
// lround(3.96)=4. An empty vector gives 0. p outside 0 to 1 would index out of range.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
    return v[i];
}

// Mean time of one memcpy of a 320 x 200 x 4-byte frame, over enough copies to time well.
double MemcpyFrameSeconds() {
    constexpr size_t kBytes = 320 * 200 * 4;
    std::vector<uint8_t> from(kBytes, 1), to(kBytes);
    // Each byte becomes i*7 truncated to 8 bits, so the source is not uniform.
    for (size_t i = 0; i < kBytes; ++i) from[i] = static_cast<uint8_t>(i * 7);
    constexpr int kCopies = 4000;
    volatile uint8_t sink = 0;
    std::memcpy(to.data(), from.data(), kBytes);  // warm both buffers
    const double start = platform::SteadySeconds();
    for (int i = 0; i < kCopies; ++i) {
        // Changing one source byte a round and reading one copied byte into a volatile makes every
        // copy's result observable. This keeps the loop from being optimised away.
        from[static_cast<size_t>(i) % kBytes] = static_cast<uint8_t>(i);
        std::memcpy(to.data(), from.data(), kBytes);
        sink = sink + to[static_cast<size_t>(i * 131) % kBytes];
    }
    return (platform::SteadySeconds() - start) / kCopies;
}

}  // namespace

// The first call of the run also fixes the whole-run start times that BenchReport measures from.
void BenchPartStart() {
    bench.last = platform::SteadySeconds();
    bench.partProcessorStart = ProcessorSeconds();
    if (bench.wallStart < 0) {
        bench.wallStart = bench.last;
        bench.processorStart = bench.partProcessorStart;
    }
    bench.current = PartTimes{};
}

// The interval is measured from the previous frame, or from BenchPartStart for a part's first
// frame.
void BenchFrame() {
    const double now = platform::SteadySeconds();
    const double dt = now - bench.last;
    bench.last = now;
    ++bench.current.frames;
    bench.current.total += dt;
    bench.current.worst = std::max(bench.current.worst, dt);
}

// name is copied into a std::string, so the caller's pointer need not outlive the call.
void BenchPartEnd(const char* name) {
    bench.current.name = name;
    bench.current.processor = ProcessorSeconds() - bench.partProcessorStart;
    bench.parts.push_back(bench.current);
}

void BenchReport(int fps) {
    // If no part ever started, wall and processor time print as 0.
    const double wall = bench.wallStart < 0 ? 0 : platform::SteadySeconds() - bench.wallStart;
    const double processor = bench.wallStart < 0 ? 0 : ProcessorSeconds() - bench.processorStart;
    // The memcpy reference is timed here, after the show, on the same machine.
    const double copy = MemcpyFrameSeconds();
    std::printf("ru99 --bench: headless, %d frames a second of show time, 320 x 200\n", fps);
    // Wall time a frame beside processor time a frame (every thread: with the worker busy it
    // can exceed the wall time; on a loaded machine the wall time grows, the processor time less).
    std::printf("%-16s %7s %9s %9s %9s %9s %11s %9s\n", "part", "frames", "mean ms", "cpu ms", "worst ms", "fps",
                "x memcpy", "x real");
    PartTimes all;
    all.name = "whole run";
    // "x memcpy" is the mean frame time over one frame copy. "x real" is 1/(mean*fps): a 5 ms mean
    // at 60 frames a second gives 1/(0.005*60), about 3.3 times faster than real time. Parts with
    // no frames print zeros rather than dividing by zero.
    auto row = [&](const PartTimes& p) {
        const double mean = p.frames ? p.total / p.frames : 0;
        std::printf("%-16s %7d %9.3f %9.3f %9.3f %9.1f %11.1f %9.1f\n", p.name.c_str(), p.frames, mean * 1e3,
                    p.frames ? p.processor / p.frames * 1e3 : 0, p.worst * 1e3, mean > 0 ? 1 / mean : 0,
                    mean / copy, mean > 0 ? 1.0 / (mean * fps) : 0);
    };
    for (const PartTimes& p : bench.parts) {
        row(p);
        all.frames += p.frames;
        all.total += p.total;
        // The whole-run row sums frames, total and processor time, and keeps the single worst
        // interval of any part.
        all.worst = std::max(all.worst, p.worst);
        all.processor += p.processor;
    }
    row(all);
    // Show time comes from the frame count, e.g. 3600 frames at 60 a second is 60 s.
    const double show = static_cast<double>(all.frames) / fps;
    std::printf("memcpy of one frame (256000 bytes): %.4f ms\n", copy * 1e3);
    std::printf("%.2f s of show in %.2f s wall time, %.2f s processor time (every thread; from the first "
                "part's start): %.1fx real time\n",
                show, wall, processor, wall > 0 ? show / wall : 0);
    std::fflush(stdout);
}

// The seed and multiplier are the 64-bit FNV-1a offset basis and prime. Width and height are mixed
// first, so equal bytes at different sizes hash apart. Words are read in host byte order through
// memcpy, so the value differs from a bytewise FNV-1a and between byte orders.
uint64_t PictureHash(const video::ScanPicture& picture) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 0x100000001b3ull;
    };
    mix(static_cast<uint64_t>(picture.width));
    mix(static_cast<uint64_t>(picture.height));
    // Eight bytes a step: the same answer for the same bytes, a few times faster than bytewise.
    const uint8_t* p = picture.rgb.data();
    size_t n = picture.rgb.size(), i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        mix(v);
    }
    // The last 0 to 7 bytes are mixed one at a time.
    for (; i < n; ++i) mix(p[i]);
    return h;
}

void HashPartStart() { hashing = Hashing{}; }

void HashPicture(const video::ScanPicture& picture) {
    // The multiply between pictures makes their order matter. The +1 keeps the running value
    // moving even for a picture whose hash is 0.
    hashing.value = (hashing.value ^ PictureHash(picture)) * 0x100000001b3ull + 1;
    ++hashing.pictures;
}

uint64_t HashPartValue() { return hashing.value; }
int HashPartPictures() { return hashing.pictures; }

// This is fed only while pacing is on and a window is open. presentedAt and markHeardAt must be on
// the same clock for the offset to mean anything.
void PacingFrame(double presentedAt, bool newMark, double markHeardAt) {
    if (pacing.last >= 0) pacing.intervals.push_back(presentedAt - pacing.last);
    pacing.last = presentedAt;
    if (newMark) pacing.offsets.push_back(presentedAt - markHeardAt);
}

void PacingReport(double refreshHz, const char* renderer, bool vsync) {
    const std::vector<double>& v = pacing.intervals;
    if (v.empty()) {
        std::printf("pacing: no frames were shown in a window\n");
        return;
    }
    double sum = 0, squares = 0;
    for (double d : v) sum += d, squares += d * d;
    const double mean = sum / static_cast<double>(v.size());
    // Variance is the mean of squares minus the square of the mean. It is clamped at 0 because
    // rounding can leave it a hair below.
    const double sd = std::sqrt(std::max(0.0, squares / static_cast<double>(v.size()) - mean * mean));
    std::printf("pacing: %zu frame intervals; renderer %s, vsync %s; display refresh %.2f Hz (%.3f ms)\n",
                v.size(), renderer, vsync ? "on" : "off", refreshHz, refreshHz > 0 ? 1e3 / refreshHz : 0.0);
    std::printf("  interval ms: mean %.3f  sd %.3f  min %.3f  p1 %.3f  median %.3f  p99 %.3f  max %.3f\n",
                mean * 1e3, sd * 1e3, Percentile(v, 0) * 1e3, Percentile(v, 0.01) * 1e3,
                Percentile(v, 0.5) * 1e3, Percentile(v, 0.99) * 1e3, Percentile(v, 1) * 1e3);
    // At 60 Hz the period is 16.67 ms, so intervals over 25 ms count as late and under 8.33 ms as
    // early. This is skipped when the refresh rate is unknown (0).
    if (refreshHz > 0) {
        const double period = 1.0 / refreshHz;
        size_t late = 0, early = 0;
        // The comparisons are bools added as 0 or 1.
        for (double d : v) late += d > 1.5 * period, early += d < 0.5 * period;
        std::printf("  intervals over 1.5 refresh periods (a picture held): %zu; under 0.5 (not on vsync): %zu\n",
                    late, early);
    }
    const std::vector<double>& o = pacing.offsets;
    // The offsets line prints only if at least one new mark was seen.
    if (!o.empty()) {
        double s = 0;
        for (double d : o) s += d;
        std::printf("  sync marks: %zu; first frame showing a mark after its sound, ms: mean %.2f  min %.2f  "
                    "median %.2f  max %.2f\n",
                    o.size(), s / static_cast<double>(o.size()) * 1e3, Percentile(o, 0) * 1e3,
                    Percentile(o, 0.5) * 1e3, Percentile(o, 1) * 1e3);
    }
    std::fflush(stdout);
}

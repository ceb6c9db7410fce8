// One frame of each tube, tunnel and ray part (stills, bending tube in both phases, desert),
// the desert's tracing and smoothing alone, beside memcpy of one frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/part_bench.h"
#include "parts/bent_tube.h"
#include "parts/desert.h"
#include "parts/stills.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// The start-up these parts rely on, once.
void StartUp() {
    static bool done = false;
    if (done) return;
    done = true;
    StartPartsForBench();
    PrecalcBentTube();
    PrecalcStills();
    PrecalcDesert(160, 100);
}

BENCHMARK(MemcpyFrame)->MeasureProcessCPUTime()->UseRealTime();

void StillsFrame(benchmark::State& state) {
    StartUp();
    StillsState s;
    StartStills(s, 40.0, 0);
    double clock = 40.0;
    int frame = 0;
    for (auto _ : state) {
        clock += kFrame;
        ShowClock = clock;
        MusicPosition = (++frame / 29) % 5 + 1;  // a new mark about twice a second
        DrawStillsFrame(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(StillsFrame)->MeasureProcessCPUTime()->UseRealTime();

void BentTubeFrame(benchmark::State& state, int32_t mark) {
    StartUp();
    BentTubeState s;
    double clock = 60.0;
    StartBentTube(s, clock);
    MusicPosition = mark;
    for (auto _ : state) {
        ClearForBentTubeFrame(mark);
        clock += kFrame;
        ShowClock = clock;
        DrawBentTubeFrame(s);
        if (s.fade < 200) s.phaseTwoStart = true;  // keep the fading tube in the tunnel frames
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BentTubeFrame, tube, 0)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BentTubeFrame, tunnel_with_fading_tube, 254)->MeasureProcessCPUTime()->UseRealTime();

void DesertFrame(benchmark::State& state) {
    StartUp();
    std::vector<uint32_t> colours(160 * 100);
    double t = 3.0;
    for (auto _ : state) {
        t += kFrame;
        DrawDesertFrame(t, colours.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DesertFrame)->MeasureProcessCPUTime()->UseRealTime();

void DesertSmoothing(benchmark::State& state, void (*smooth)(const uint32_t*, uint32_t*)) {
    std::vector<uint32_t> a(320 * 200), b(320 * 200);
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint32_t(i * 2654435761u);
    for (auto _ : state) {
        smooth(a.data(), b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(DesertSmoothing, packed, SmoothToWork)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(DesertSmoothing, byte_by_byte, SmoothToWorkReference)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

// One frame of each metaball part (sphere blobs, model over blobs, bouncing blobs, greetings)
// on the forged data, with the plain and the approximate metaball variants, beside memcpy of
// one frame. The clock steps 1/60 s per frame through a stretch of each part.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/part_bench.h"
#include "parts/bouncing_blobs.h"
#include "parts/greets.h"
#include "parts/model_balls.h"
#include "parts/sphere_blobs.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"

namespace {

// The start-up the parts rely on, once, and every precalc here.
bool Prepared() {
    static const bool ready = [] {
        StartPartsForBench();
        PrecalcSphereBlobs();
        PrecalcBouncingBlobs();
        PrecalcGreets();
        PrecalcModelBalls();
        return true;
    }();
    return ready;
}

// Show clock of frame `frame` of a stretch starting at `start` seconds and lasting `seconds`.
double ClockAt(double start, double seconds, int64_t frame) {
    const int64_t frames = int64_t(seconds * 60);
    return start + double(frame % frames) / 60;
}

void Report(benchmark::State& state, int64_t triangles) {
    state.counters["triangles"] = benchmark::Counter(double(triangles) / double(state.iterations()));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void SphereBlobsFrame(benchmark::State& state) {
    Prepared();
    Has3DNow = uint8_t(state.range(0));
    SphereBlobsState part;
    ShowClock = 86.4;
    MusicPosition = 17;  // the caption too
    StartSphereBlobs(part, ShowClock);
    int64_t frame = 0, triangles = 0;
    for (auto _ : state) {
        DrawSphereBlobsBackdrop(part);
        ShowClock = ClockAt(86.4, 25, frame++);
        DrawSphereBlobsScene(part);
        triangles += part.lastTriangles;
        benchmark::ClobberMemory();
    }
    StopSphereBlobs(part);
    Report(state, triangles);
}
BENCHMARK(SphereBlobsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void ModelBallsFrame(benchmark::State& state) {
    Prepared();
    Has3DNow = uint8_t(state.range(0));
    PrecalcModelBalls();  // takes its own copy of the flag
    ModelBallsState part;
    ShowClock = 161.4;
    MusicPosition = 0;
    StartModelBalls(part, ShowClock);
    int64_t frame = 0, triangles = 0;
    for (auto _ : state) {
        ShowClock = ClockAt(161.4, 20, frame++);
        DrawModelBallsFrame(part);
        triangles += part.lastTriangles;
        benchmark::ClobberMemory();
    }
    StopModelBalls(part);
    Report(state, triangles);
}
BENCHMARK(ModelBallsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BouncingBlobsFrame(benchmark::State& state) {
    Prepared();
    Has3DNow = uint8_t(state.range(0));
    BouncingBlobsState part;
    ShowClock = 24.9;
    MusicPosition = 0;
    StartBouncingBlobs(part);
    int64_t frame = 0, triangles = 0;
    for (auto _ : state) {
        DrawBouncingBackdrop(part);
        // Past the first seconds, when the balls are bouncing.
        ShowClock = ClockAt(34.9, 15, frame++);
        DrawBouncingScene(part);
        triangles += part.lastTriangles;
        benchmark::ClobberMemory();
    }
    StopBouncingBlobs(part);
    Report(state, triangles);
}
BENCHMARK(BouncingBlobsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void GreetsFrame(benchmark::State& state) {
    Prepared();
    Has3DNow = uint8_t(state.range(0));
    GreetsState part;
    ShowClock = 49.7;
    MusicPosition = 0;
    StartGreets(part, ShowClock);
    int64_t frame = 0, triangles = 0;
    for (auto _ : state) {
        DrawGreetsBackdrop(part);
        MusicPosition = int32_t(frame / 120 % 2);  // a new mark every two seconds: the object re-zooms
        ShowClock = ClockAt(49.7, 25, frame++);
        DrawGreetsObject(part);
        triangles += part.lastTriangles;
        benchmark::ClobberMemory();
    }
    StopGreets(part);
    Report(state, triangles);
}
BENCHMARK(GreetsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK(MemcpyFrame)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

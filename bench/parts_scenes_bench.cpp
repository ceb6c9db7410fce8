// One frame of each scene part (opening walk, fly scenes, credits with its ripple backdrop, poem
// walk and its caption), the credits' ripple field alone, beside memcpy of one frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/part_bench.h"
#include "parts/credits.h"
#include "parts/fly_scenes.h"
#include "parts/opening_walk.h"
#include "parts/poem_walk.h"
#include "runtime/clock.h"
#include "runtime/showstate.h"
#include "screenops/grid.h"

namespace {

// One sixtieth of a second: the show clock advances by this each iteration, so 60 iterations cover
// one second of show time.
constexpr double kFrame = 1.0 / 60;

// The start-up these parts rely on, once.
void StartUp() {
    // Every benchmark here calls this first; the static flag makes the display start-up and the
    // four precalculations run once per process, however many benchmarks or repetitions follow.
    static bool done = false;
    if (done) return;
    done = true;
    StartPartsForBench();
    PrecalcOpeningWalk();
    PrecalcFlyScenes();
    PrecalcCredits();
    PrecalcPoemWalk();
}

// MemcpyFrame is an inline function in the shared header, so each benchmark file registers its own
// copy of the reference.
BENCHMARK(MemcpyFrame)->MeasureProcessCPUTime()->UseRealTime();

// Frames cycle through the middle of the scene so every iteration draws figures.
void OpeningWalkFrame(benchmark::State& state) {
    StartUp();
    OpeningRun run;
    // Both clocks start at 2.0 s; ShowClock then rises by one kFrame per iteration.
    run.previous = ShowClock = 2.0;
    for (auto _ : state) {
        // The comma puts both the restart and the reset to 20 under the if. Whenever the run's
        // frame count leaves 20..60, including a fresh run that starts outside that window, the
        // scene restarts.
        if (run.frame > 60 || run.frame < 20) StartOpeningScene(run, 1), run.frame = 20;
        ShowClock += kFrame;
        DrawOpeningFrame(run);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(OpeningWalkFrame)->MeasureProcessCPUTime()->UseRealTime();

// The scene number comes from each BENCHMARK_CAPTURE line below and goes to StartFlyScene on every
// restart.
void FlyScenesFrame(benchmark::State& state, int scene) {
    StartUp();
    FlyRun run;
    run.previous = ShowClock = 2.0;
    for (auto _ : state) {
        if (run.frame > 60 || run.frame < 20) StartFlyScene(run, scene), run.frame = 20;
        ShowClock += kFrame;
        DrawFlyFrame(run);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(FlyScenesFrame, fluga0, 0)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(FlyScenesFrame, fluga3, 3)->MeasureProcessCPUTime()->UseRealTime();

void CreditsFrame(benchmark::State& state) {
    StartUp();
    CreditsRun run;
    ShowClock = 2.0;
    // The credits start only once. Leaving the 20..60 window just pins the frame count back to 20;
    // StartCredits is not called again.
    StartCredits(run);
    for (auto _ : state) {
        if (run.frame > 60 || run.frame < 20) run.frame = 20;
        // The backdrop is drawn before the clock step and the scene after it, the same order the
        // blobs benchmarks use.
        DrawCreditsBackdrop(run);
        ShowClock += kFrame;
        DrawCreditsScene(run);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CreditsFrame)->MeasureProcessCPUTime()->UseRealTime();

// This needs no StartUp: it times only the ripple fill and its grid conversion, on its own clock
// variable rather than ShowClock.
void CreditsRipples(benchmark::State& state) {
    auto field = std::make_unique<RippleField>();
    auto grid = std::make_unique<TextureGrid>();
    double clock = 2.0;
    for (auto _ : state) {
        clock += kFrame;
        // The field is filled for the new clock first, and the grid is then built from that field.
        FillRipples(*field, clock);
        FillRippleGrid(*field, *grid);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CreditsRipples)->MeasureProcessCPUTime()->UseRealTime();

void PoemWalkFrame(benchmark::State& state) {
    StartUp();
    PoemRun run;
    run.previous = ShowClock = 2.0;
    for (auto _ : state) {
        if (run.frame > 60 || run.frame < 20) StartPoemScene(run, 3), run.frame = 20;
        ShowClock += kFrame;
        DrawPoemFrame(run);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PoemWalkFrame)->MeasureProcessCPUTime()->UseRealTime();

void CaptionFrame(benchmark::State& state) {
    StartUp();
    ShowClock = 2.0;
    for (auto _ : state) {
        // ShowClock is never advanced and the argument stays fixed at 1.0, so each iteration draws
        // the same caption frame.
        DrawCaptionFrame(1.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CaptionFrame)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

// One frame of the scene parts finished so far (the fly scenes), beside memcpy of one frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/archive.h"
#include "assets/datafiles.h"
#include "parts/fly_scenes.h"
#include "render/driver.h"
#include "screenops/blur.h"
#include "screenops/scaledsprite.h"
#include "show/clock.h"
#include "show/show.h"
#include "video/display.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// The show's start-up as far as these parts need it.
void StartUp() {
    static bool done = false;
    if (done) return;
    done = true;
    DisplayConfig.headless = true;
    DisplayConfig.mode = 1;
    PrepareDisplay();
    SetDisplayMode(320, 200, 32, AskUser, Display);
    FrameBuffer = Display.work;
    SecondBuffer = static_cast<uint32_t*>(std::calloc(320 * 200, 4));
    SetDataFolder(RU99_BENCH_DATA_DIR);
    SelectArchive(DataPath("zrq.dat"));
    Has3DNow = 0;
    InstallRenderDriver(nullptr);
    Driver.open(320, 200, FrameBuffer);
    SetScaledSpriteClip(320, 200);
    SetupBlur(320, 200);  // the opening walk's precalc sets it up in the show
    PrecalcFlyScenes();
}

void Memcpy(benchmark::State& state) {
    std::vector<uint32_t> a(320 * 200, 7), b(320 * 200);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Memcpy);

// Frames cycle through the middle of the scene so every iteration draws its objects.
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
BENCHMARK_CAPTURE(FlyScenesFrame, fluga0, 0);
BENCHMARK_CAPTURE(FlyScenesFrame, fluga3, 3);

}  // namespace

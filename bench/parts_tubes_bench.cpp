// One frame of each tube, tunnel and ray part (stills, bending tube in both phases, desert),
// the desert's tracing and smoothing alone, beside memcpy of one frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/archive.h"
#include "assets/datafiles.h"
#include "parts/bent_tube.h"
#include "parts/desert.h"
#include "parts/stills.h"
#include "render/driver.h"
#include "screenops/scaledsprite.h"
#include "show/clock.h"
#include "show/show.h"
#include "video/display.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// The show's start-up as far as these parts need it: display, second picture, archive, render
// driver, sprite clip and the parts' precalculations.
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
    PrecalcBentTube();
    PrecalcStills();
    PrecalcDesert(160, 100);
}

void Memcpy(benchmark::State& state) {
    std::vector<uint32_t> a(320 * 200, 7), b(320 * 200);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Memcpy);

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
BENCHMARK(StillsFrame);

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
BENCHMARK_CAPTURE(BentTubeFrame, tube, 0);
BENCHMARK_CAPTURE(BentTubeFrame, tunnel_with_fading_tube, 254);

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
BENCHMARK(DesertFrame);

void DesertSmoothing(benchmark::State& state, void (*smooth)(const uint32_t*, uint32_t*)) {
    std::vector<uint32_t> a(320 * 200), b(320 * 200);
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint32_t(i * 2654435761u);
    for (auto _ : state) {
        smooth(a.data(), b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(DesertSmoothing, packed, SmoothToWork);
BENCHMARK_CAPTURE(DesertSmoothing, byte_by_byte, SmoothToWorkReference);

}  // namespace

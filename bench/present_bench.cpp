// PresentFrame for every screen format beside a memcpy of the bytes it writes, and the 24-bit
// packer's SSE2 path beside its scalar twin.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "video/bios.h"
#include "video/display.h"
#include "video/present.h"

namespace {

// Indexed by the mode choice that DenseRange(1, 13) passes in; entry 0 is never used as a label.
const char* const kNames[14] = {"",           "32bpp",      "24bpp",      "16bpp",      "8bpp_cube",
                                "grey",       "red",        "green",      "blue",       "yellow",
                                "fakemode1", "fakemode2", "fakemode3", "32bpp_win"};

// The machine and the settings are reset first, so each mode choice starts from defaults. If
// SetDisplayMode fails, a value-initialised DisplayInfo is returned, and BM_PresentFrame checks
// its work pointer.
DisplayInfo SetUp(int choice) {
    video::ResetMachine();
    DisplayConfig = DisplaySettings{};
    DisplayConfig.headless = true;
    DisplayConfig.mode = choice;
    PrepareDisplay();
    DisplayInfo info;
    if (!SetDisplayMode(320, 200, 32, AskUser, info)) return {};
    std::mt19937 rng(5);
    // 64000 = 320 x 200 pixels of seeded random values, so the source is varied yet the same on
    // every run.
    for (int i = 0; i < 64000; ++i) info.work[i] = rng();
    return info;
}

void BM_PresentFrame(benchmark::State& state) {
    int choice = static_cast<int>(state.range(0));
    DisplayInfo info = SetUp(choice);
    if (!info.work) {
        state.SkipWithError("mode not available");
        return;
    }
    state.SetLabel(kNames[choice]);
    for (auto _ : state) {
        PresentFrame(info, 0);
        benchmark::ClobberMemory();
    }
    // The bytes reported are info.workBytes per frame, the same measure BM_Memcpy reports for its
    // argument.
    state.SetBytesProcessed(int64_t(state.iterations()) * info.workBytes);
}
BENCHMARK(BM_PresentFrame)->DenseRange(1, 13)->MeasureProcessCPUTime()->UseRealTime();

// The reference: copying as many bytes as the format writes.
void BM_Memcpy(benchmark::State& state) {
    size_t bytes = static_cast<size_t>(state.range(0));
    // 256000 = 320 x 200 x 4, the largest argument. The four arguments are 4, 3, 2 and 1 bytes per
    // pixel.
    std::vector<uint8_t> src(256000, 1), dst(256000);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Memcpy)->Arg(256000)->Arg(192000)->Arg(128000)->Arg(64000)->MeasureProcessCPUTime()->UseRealTime();

void BM_Pack24(benchmark::State& state, bool sse2) {
    std::vector<uint32_t> src(64000);
    std::mt19937 rng(3);
    for (auto& p : src) p = rng();
    std::vector<uint8_t> dst(192000);
    for (auto _ : state) {
        if (sse2) video::ConvertTo24Sse2(src.data(), dst.data(), src.size());
        else video::ConvertTo24Scalar(src.data(), dst.data(), src.size());
        benchmark::ClobberMemory();
    }
    // This counts the 256000 source bytes (64000 pixels x 4) per pass, not the 192000 bytes
    // written.
    state.SetBytesProcessed(int64_t(state.iterations()) * 256000);
}
BENCHMARK_CAPTURE(BM_Pack24, scalar, false)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Pack24, sse2, true)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

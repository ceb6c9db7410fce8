// Screen operations on a full 320 x 200 frame, every path (scalar, SSE2, AVX2), beside memcpy of
// the same 256000 bytes. The x_memcpy counter is each routine's CPU time over memcpy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "screenops/blur.h"
#include "screenops/grid.h"
#include "screenops/pixels.h"
#include "screenops/scaledsprite.h"

namespace {

constexpr size_t Pixels = PicturePixels;
constexpr size_t FrameBytes = Pixels * sizeof(uint32_t);

std::vector<uint32_t> RandomPixels(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> out(count);
    for (auto& p : out) p = static_cast<uint32_t>(rng());
    return out;
}

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times `call` with the framework, then sets x_memcpy: the median over 31 rounds of (CPU time of
// 4 calls) / (CPU time of 4 memcpys of a frame), the two measured back to back in each round so
// that a busy machine slows both alike.
template <class Call>
void Measure(benchmark::State& state, Call call) {
    for (auto _ : state) {
        call();
        benchmark::ClobberMemory();
    }
    const auto src = RandomPixels(Pixels, 1);
    std::vector<uint32_t> dst(Pixels);
    std::vector<double> ratios;
    for (int round = 0; round < 31; ++round) {
        const double t0 = ThreadSeconds();
        for (int i = 0; i < 4; ++i) {
            call();
            benchmark::ClobberMemory();
        }
        const double t1 = ThreadSeconds();
        for (int i = 0; i < 4; ++i) {
            std::memcpy(dst.data(), src.data(), FrameBytes);
            benchmark::ClobberMemory();
        }
        ratios.push_back((t1 - t0) / (ThreadSeconds() - t1));
    }
    std::nth_element(ratios.begin(), ratios.begin() + 15, ratios.end());
    state.counters["x_memcpy"] = ratios[15];
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FrameBytes));
}

void BM_Memcpy(benchmark::State& state) {
    const auto src = RandomPixels(Pixels, 3);
    std::vector<uint32_t> dst(Pixels);
    Measure(state, [&] { std::memcpy(dst.data(), src.data(), FrameBytes); });
}
BENCHMARK(BM_Memcpy)->MeasureProcessCPUTime()->UseRealTime();

// A smooth warped grid like the show's tunnels: coordinates change by a few texels per block.
const TextureGrid& BenchGrid() {
    static const TextureGrid grid = [] {
        TextureGrid g{};
        std::mt19937 rng(3);
        for (int gy = 0; gy < GridRows; ++gy)
            for (int gx = 0; gx < GridColumns; ++gx) {
                const int i = gy * GridColumns + gx;
                g.u[i] = static_cast<int32_t>((gx * 9 + gy * 2) * 65536 + rng() % 65536 * 8);
                g.v[i] = static_cast<int32_t>((gy * 7 - gx * 3) * 65536 + rng() % 65536 * 8);
                const uint32_t s = 20 + (gx + gy) % 60;
                g.shade[i] = s | s << 8 | s << 16;
            }
        return g;
    }();
    return grid;
}

template <class Fn>
void RegisterPaths(const std::string& name, const PathTable<Fn>& table,
                   void (*run)(benchmark::State&, Fn)) {
    for (SimdPath path : AllSimdPaths) {
        const Fn fn = table[static_cast<int>(path)];
        if (!fn || !SimdPathRuns(path)) continue;
        benchmark::RegisterBenchmark((name + "/" + SimdPathName(path)).c_str(),
                                     [run, fn](benchmark::State& state) { run(state, fn); })
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
}

void RunFill(benchmark::State& state, FillPixelsFn fn) {
    std::vector<uint32_t> dst(Pixels);
    Measure(state, [&] { fn(0, dst.data(), Pixels); });
}

void RunCrossFade(benchmark::State& state, CrossFadeFn fn) {
    const auto p = RandomPixels(Pixels, 1);
    auto d = RandomPixels(Pixels, 2);
    Measure(state, [&] { fn(170, p.data(), d.data(), d.data(), Pixels); });  // in place, as the show fades
}

void RunAdd(benchmark::State& state, AddPixelsFn fn) {
    const auto s = RandomPixels(Pixels, 1);
    auto d = RandomPixels(Pixels, 2);
    Measure(state, [&] { fn(d.data(), s.data(), Pixels); });
}

void RunGrid(benchmark::State& state, GridTextureFn fn) {
    const auto texture = RandomPixels(256 * 256, 1);
    auto d = RandomPixels(Pixels, 2);
    Measure(state, [&] { fn(BenchGrid(), texture.data(), d.data()); });
}

// A sprite that fills the frame: 306 wide with radius 7, so each row covers 320 pixels.
void RunBlur(benchmark::State& state, BlurSpriteAddFn fn) {
    SetupBlur(320, 200);
    const auto pixels = RandomPixels(306 * 200, 1);
    const BlurSprite sprite{306, 200, 7, pixels.data()};
    auto d = RandomPixels(Pixels, 2);
    Measure(state, [&] { fn(7, 0, sprite, d.data()); });
}

void RunScaledSprite(benchmark::State& state, ScaledSpriteAddFn fn) {
    SetScaledSpriteClip(320, 200);
    const auto source = RandomPixels(128 * 128, 1);
    auto d = RandomPixels(Pixels, 2);
    Measure(state, [&] { fn(0, 0, 320, 200, source.data(), d.data()); });
}

const int registered = [] {
    RegisterPaths("FillPixels", FillPixelsPaths, RunFill);
    RegisterPaths("CrossFade", CrossFadePaths, RunCrossFade);
    RegisterPaths("AddPixelsSaturating", AddPixelsPaths, RunAdd);
    RegisterPaths("GridTextureFlat", GridTextureFlatPaths, RunGrid);
    RegisterPaths("GridTexture", GridTexturePaths, RunGrid);
    RegisterPaths("GridTextureAdd", GridTextureAddPaths, RunGrid);
    RegisterPaths("BlurSpriteAdd", BlurSpriteAddPaths, RunBlur);
    RegisterPaths("ScaledSpriteAdd", ScaledSpriteAddPaths, RunScaledSprite);
    return 0;
}();

}  // namespace

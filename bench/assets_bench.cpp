// Benchmarks of the asset loaders: a 256 x 256 texture decoded from TGA bytes and read whole from an archive,
// each beside a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/archive.h"
#include "assets/image.h"

namespace {

std::vector<uint8_t> TextureTga() {
    std::vector<uint8_t> t(18, 0);
    t[2] = 2, t[12] = 0, t[13] = 1, t[14] = 0, t[15] = 1, t[16] = 24;   // 256 x 256, 24 bits
    uint32_t seed = 1;
    for (int i = 0; i < 256 * 256 * 3; ++i) {
        seed = seed * 1103515245u + 12345u;
        t.push_back(uint8_t((i / 3 % 256) ^ (seed >> 28)));   // gradient with a little noise
    }
    return t;
}

void BM_DecodeTga(benchmark::State& state) {
    const std::vector<uint8_t> tga = TextureTga();
    for (auto _ : state) benchmark::DoNotOptimize(DecodeTga(tga.data(), tga.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tga.size()));
}
BENCHMARK(BM_DecodeTga)->MeasureProcessCPUTime()->UseRealTime();

void BM_MemcpyTgaBytes(benchmark::State& state) {
    const std::vector<uint8_t> tga = TextureTga();
    std::vector<uint8_t> copy(tga.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), tga.data(), tga.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tga.size()));
}
BENCHMARK(BM_MemcpyTgaBytes)->MeasureProcessCPUTime()->UseRealTime();

// Open, read and inflate, close: what every picture load of the precalculation does.
void BM_OpenReadClose(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("assets_bench_" + std::to_string(getpid()) + ".dat")).string();
    const std::vector<uint8_t> tga = TextureTga();
    {
        Archive a;
        OpenArchive(a, path.c_str(), ArchiveMode::ReadWrite);
        for (int i = 0; i < 40; ++i) AddMember(a, tga, ("t" + std::to_string(i) + ".tga").c_str());
    }
    for (auto _ : state) {
        Archive a;
        OpenArchive(a, path.c_str());
        benchmark::DoNotOptimize(ReadMember(a, "T39.TGA"));
        CloseArchive(a);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tga.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenReadClose)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

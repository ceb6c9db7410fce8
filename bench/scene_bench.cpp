// Scene data speed: motion evaluation, object parsing (beside a memcpy of the same bytes) and
// bone weights, on generated data.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "scene/bones.h"
#include "scene/hooks.h"
#include "scene/motion.h"
#include "scene/object.h"
#include "scene/scene.h"
#include "scene/tokens.h"

namespace {

// A 9-channel motion of 30 keys, 10 frames apart.
MotionChannel Walk() {
    // The header "9 30" matches Walk's 9 channels and 30 keys. Each key line holds 9 values, then
    // the key's frame k*10 (0 to 290), then four fixed numbers.
    std::string text = "9 30\n";
    for (int k = 0; k < 30; ++k) {
        // Values stay in 0..10; for example, key 2, channel 1 gives (14 + 3) % 11 = 6.
        for (int c = 0; c < 9; ++c) text += std::to_string((k * 7 + c * 3) % 11) + " ";
        text += std::to_string(k * 10) + " 0 0.2 -0.1 0.3\n";
    }
    text += "EndBehavior 2\n";
    TokenStream stream(text, "bench.lws");
    MotionChannel channel;
    readMotion(stream, channel);
    return channel;
}

void BM_EvaluateMotion(benchmark::State& state) {
    MotionChannel channel = Walk();
    // Stepping by 0.37 puts frames between keys. Running to 600 also evaluates frames past the
    // last key at 290.
    float frame = 0;
    for (auto _ : state) {
        evaluateMotion(channel, frame);
        benchmark::DoNotOptimize(channel.values);
        frame += 0.37f;
        if (frame > 600) frame = 0;
    }
}
BENCHMARK(BM_EvaluateMotion)->MeasureProcessCPUTime()->UseRealTime();

// Writes the low `bytes` bytes of v, most significant first; for example, v = 0x0102 with bytes =
// 2 gives 01 02.
void putBe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// A chunk is a four-byte id, a big-endian 32-bit length, then the data, with no padding added.
// Every chunk GridObject builds already has an even length.
void chunk(std::vector<uint8_t>& file, const char* id, const std::vector<uint8_t>& data) {
    file.insert(file.end(), id, id + 4);
    putBe(file, uint32_t(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
}

// A grid of n × n points in quads on one planar-mapped surface.
std::vector<uint8_t> GridObject(int n) {
    std::vector<uint8_t> points, polygons, names, surf;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            for (float f : {float(x), float(y), float((x * y) % 5) * 0.1f}) putBe(points, std::bit_cast<uint32_t>(f), 4);
    // Builds (n-1)² quads of 10 bytes each. Corner indices run up to n² - 1 and are written in 16
    // bits, so n must stay at most 256. At n = 200 the largest index is 39999.
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            putBe(polygons, 4, 2);
            for (int i : {y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x}) putBe(polygons, uint32_t(i), 2);
            putBe(polygons, 1, 2);
        }
    names = {'S', 0};
    // FLAG carries 2 bytes. CTEX's length of 18 covers the 16 characters of "Planar Image Map",
    // its terminator and one pad byte.
    surf = {'S', 0, 'F', 'L', 'A', 'G', 0, 2, 0, 4, 'C', 'T', 'E', 'X', 0, 18};
    for (char c : std::string("Planar Image Map")) surf.push_back(uint8_t(c));
    surf.push_back(0);  // terminator
    surf.push_back(0);  // padding to even length
    // TSIZ holds 12 bytes: three floats n, n and 1.
    for (const char* id : {"TSIZ"}) {
        surf.insert(surf.end(), id, id + 4);
        putBe(surf, 12, 2);
        for (float f : {float(n), float(n), 1.0f}) putBe(surf, std::bit_cast<uint32_t>(f), 4);
    }
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'L', 'W', 'O', 'B'};
    chunk(file, "PNTS", points);
    chunk(file, "SRFS", names);
    chunk(file, "POLS", polygons);
    chunk(file, "SURF", surf);
    return file;
}

void BM_ParseObject(benchmark::State& state) {
    // Every texture name loads as 0, whatever the surface asks for.
    SetTextureLoader([](std::string_view, uint8_t) -> int16_t { return 0; });
    const std::vector<uint8_t> file = GridObject(int(state.range(0)));
    // The same Mesh is parsed into on every iteration.
    Mesh mesh;
    for (auto _ : state) {
        parseObject(file, "grid.lwo", mesh);
        benchmark::DoNotOptimize(mesh.points.data());
    }
    // Counting the same bytes as the memcpy reference makes the two throughputs directly
    // comparable at each Arg.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ParseObject)->Arg(64)->Arg(200)->MeasureProcessCPUTime()->UseRealTime();

void BM_ParseObjectReferenceMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> file = GridObject(int(state.range(0)));
    std::vector<uint8_t> copy(file.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ParseObjectReferenceMemcpy)->Arg(64)->Arg(200)->MeasureProcessCPUTime()->UseRealTime();

void BM_PrepareBones(benchmark::State& state) {
    SceneObject model;
    model.boneFalloffType = 2;
    // The 2000 points form a 20-wide grid: x runs 0 to 1.9, y runs 0 to 4.95, and z is 0.3.
    for (int i = 0; i < 2000; ++i) model.mesh.points.emplace_back().position = {float(i % 20) * 0.1f, float(i / 20) * 0.05f, 0.3f};
    for (int b = 0; b < int(state.range(0)); ++b) {
        SceneBone& bone = model.bones.emplace_back();
        bone.restPosition = {0, 0, 1};
        bone.restDirection = {float(b * 10), 20, 0};
        bone.restLength = 1;
        bone.strength = 1;
        // Parent b - 1 chains the bones, so the first bone's parent is -1.
        bone.parent = b - 1;
    }
    for (auto _ : state) {
        // Copying the model gives prepareBones unprepared bones each time, and the copy's cost is
        // timed with it.
        SceneObject object = model;
        prepareBones(object);
        benchmark::DoNotOptimize(object.bones.back().weights.data());
    }
}
BENCHMARK(BM_PrepareBones)->Arg(4)->Arg(16)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

// Renderer benchmarks: textured fill rate of modes 3 and 19 on every kernel path beside memcpy
// of the same bytes, small triangles, PolygoniseField on the scene's 24³ grid, and one
// RenderScene frame of a small lit, textured scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "render/driver.h"
#include "render/metaballs.h"
#include "render/raster.h"
#include "render/scenerender.h"
#include "scene/scene.h"

namespace {

// Each benchmark builds its own Target: a 320 x 200 picture, a depth buffer of zeros and a
// 65536-texel texture of seeded random values, which its jobs all point into.
struct Target {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(320 * 200, 0x00204060);
    std::vector<uint32_t> depth = std::vector<uint32_t>(320 * 200, 0);
    std::vector<uint32_t> texture = std::vector<uint32_t>(65536);
    Target() {
        std::mt19937 rng(7);
        for (uint32_t& t : texture) t = rng();
    }
    // This returns a job that points at this Target's buffers. The Target must outlive every job
    // it hands out.
    PolygonJob job(int mode) {
        PolygonJob j;
        j.mode = mode;
        j.width = 320, j.height = 200;
        j.target = pixels.data(), j.depthBuffer = depth.data(), j.texture = texture.data();
        return j;
    }
};

// Appends one vertex at j.count, with position and texture coordinates in 16.16 fixed point; for
// example 319.99 becomes 20970864. Each colour channel is 150 in the same format (150 << 16 =
// 9830400).
void Vertex(PolygonJob& j, double x, double y, double u, double v, uint32_t depth) {
    const int i = j.count++;
    j.x[i] = uint32_t(x * 65536), j.y[i] = uint32_t(y * 65536);
    j.u[i] = int32_t(u * 65536), j.v[i] = int32_t(v * 65536);
    j.depth[i] = depth;
    j.red[i] = j.green[i] = j.blue[i] = 150 << 16;
}

// The pixels the polygon covers (the coverage is the same in every mode: one flat-colour pass
// into an empty picture).
int64_t CoveredPixels(PolygonJob j) {
    // The job is taken by value, so the mode, colour and buffer overrides never reach the caller's
    // job. Only pixels set to the flat colour 1 are counted.
    std::vector<uint32_t> pixels(320 * 200, 0), depth(320 * 200, 0);
    j.mode = 5, j.flatColour = 1, j.target = pixels.data(), j.depthBuffer = depth.data();
    RasterizePolygon(j);
    return std::count(pixels.begin(), pixels.end(), 1u);
}

// A full-screen quad (320 x 200 pixels, a little rotated texture) redrawn with rising depth so
// that every pixel passes the depth test.
void FullScreen(benchmark::State& state, RasterPath path, int mode) {
    // When the chosen kernel path is not available on this machine, the benchmark is skipped
    // rather than timed.
    if (!SelectRasterPath(path)) {
        state.SkipWithError("kernels not available");
        return;
    }
    Target t;
    PolygonJob j = t.job(mode);
    // The corners stop at 319.99 and 199.99, just under the picture's width and height.
    Vertex(j, 0, 0, 3, 7, 0), Vertex(j, 319.99, 0, 250, 30, 0), Vertex(j, 319.99, 199.99, 230, 300, 0), Vertex(j, 0, 199.99, -10, 210, 0);
    uint32_t depth = 1000;
    for (auto _ : state) {
        // All four corners share one depth, so the quad is flat at that depth.
        for (int i = 0; i < 4; ++i) j.depth[i] = depth;
        depth += 1;
        RasterizePolygon(j);
        benchmark::ClobberMemory();
    }
    // Items and bytes are counted as in MemcpyPicture (one pixel, four bytes), so the two rows
    // compare directly.
    state.SetItemsProcessed(state.iterations() * 320 * 200);
    state.SetBytesProcessed(state.iterations() * 320 * 200 * 4);
    // 64000 = 320 x 200.
    state.counters["pixels/s"] = benchmark::Counter(double(state.iterations()) * 64000, benchmark::Counter::kIsRate);
}

// The reference: copying the picture's bytes once.
void MemcpyPicture(benchmark::State& state) {
    std::vector<uint32_t> a(320 * 200, 1), b(320 * 200);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 200);
    state.SetBytesProcessed(state.iterations() * 320 * 200 * 4);
    state.counters["pixels/s"] = benchmark::Counter(double(state.iterations()) * 64000, benchmark::Counter::kIsRate);
}
BENCHMARK(MemcpyPicture)->MeasureProcessCPUTime()->UseRealTime();

// Triangles of area 20 (legs of 6.3 pixels) scattered over the picture, textured, lit, as a
// part draws them: one job refilled per triangle from compact vertex data.
void SmallTriangles(benchmark::State& state, RasterPath path, int mode) {
    if (!SelectRasterPath(path)) {
        state.SkipWithError("kernels not available");
        return;
    }
    Target t;
    std::mt19937 rng(3);
    std::vector<uint32_t> corners;  // x, y per corner, 16.16
    for (int k = 0; k < 1024; ++k) {
        // x lies in 5..304 and y in 5..189, so with legs of 6.3 every corner stays inside the
        // picture. The area is 6.3² / 2 ≈ 19.8.
        const double x = 5 + rng() % 300, y = 5 + rng() % 185, s = 6.3;
        // Six values per triangle: the corners (x, y), (x + s, y) and (x, y + s).
        for (double v : {x, y, x + s, y, x, y + s}) corners.push_back(uint32_t(v * 65536));
    }
    PolygonJob j = t.job(mode);
    // This is a template job: its three positions are overwritten for every triangle, while the
    // texture coordinates 0..6 stay fixed.
    Vertex(j, 0, 0, 0, 0, 0), Vertex(j, 0, 0, 6, 0, 0), Vertex(j, 0, 0, 0, 6, 0);
    // The fragments of one pass, counted: the coverage rule (rows from ceil(top), both span ends
    // included) fills 35 pixels of a triangle of area 20.
    int64_t fragments = 0;
    // Coverage is counted once before timing, on a copy of the job for each triangle, so the count
    // costs nothing inside the timed loop.
    for (size_t c = 0; c < corners.size(); c += 6) {
        PolygonJob one = j;
        one.x[0] = corners[c], one.y[0] = corners[c + 1], one.x[1] = corners[c + 2], one.y[1] = corners[c + 3];
        one.x[2] = corners[c + 4], one.y[2] = corners[c + 5];
        fragments += CoveredPixels(one);
    }
    uint32_t depth = 1000;
    size_t drawn = 0;
    // Each iteration draws all 1024 triangles at one depth, then raises it so the next pass passes
    // the depth test.
    for (auto _ : state) {
        const uint32_t* c = corners.data();
        for (int k = 0; k < 1024; ++k, c += 6) {
            j.x[0] = c[0], j.y[0] = c[1], j.x[1] = c[2], j.y[1] = c[3], j.x[2] = c[4], j.y[2] = c[5];
            j.depth[0] = j.depth[1] = j.depth[2] = depth;
            RasterizePolygon(j);
        }
        ++depth;
        drawn += 1024;
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] = benchmark::Counter(double(drawn), benchmark::Counter::kIsRate);
    // drawn / 1024 is the number of passes, and each pass produces the counted fragments.
    state.counters["fragments/s"] =
        benchmark::Counter(double(drawn / 1024) * double(fragments), benchmark::Counter::kIsRate);
    state.counters["fragments/triangle"] = double(fragments) / 1024;
}

// 3 paths x 3 modes x 2 benchmarks = 18 registrations, named like "FullScreenQuad/<path
// name>/mode3".
void RegisterRaster() {
    for (RasterPath path : {RasterPath::Scalar, RasterPath::Sse2, RasterPath::Avx2}) {
        for (int mode : {3, 19, 2}) {
            const std::string name = std::string(RasterPathName(path)) + "/mode" + std::to_string(mode);
            benchmark::RegisterBenchmark(("FullScreenQuad/" + name).c_str(), FullScreen, path, mode)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
            benchmark::RegisterBenchmark(("Triangles20px/" + name).c_str(), SmallTriangles, path, mode)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        }
    }
}
// A namespace-scope constant set by a comma expression, so RegisterRaster runs during static
// initialisation, before the benchmark runner lists its benchmarks.
const int registered = (RegisterRaster(), 0);

// PolygoniseField on the scene field: 24³ points, a floor and three balls, level 0.8.
void Polygonise24(benchmark::State& state, bool approx) {
    MetaballField field;
    MakeField(24, 24, 24, -12, 1, -12, 1, -12, 1, field);
    SetSurfaceLevel(0.8f);
    const float balls[3][3] = {{-3.1f, 0.2f, 0.5f}, {2.4f, -1.3f, 0.1f}, {0.3f, 3.2f, -2.2f}};
    // The balls are added once, before timing, with the same variant that is then polygonised.
    for (const auto& b : balls) approx ? AddBallApprox(field, b) : AddBall(field, b);
    // The capacity of 4096 is also passed as the triangle limit.
    std::vector<FieldTriangle> triangles(4096);
    int n = 0;
    for (auto _ : state) {
        // Only the count from the last iteration remains in n, and it is reported as "triangles".
        n = approx ? PolygoniseFieldApprox(field, triangles.data(), 4096) : PolygoniseField(field, triangles.data(), 4096);
        benchmark::DoNotOptimize(n);
    }
    state.counters["triangles"] = n;
    // 13824 = 24³, the grid's point count.
    state.counters["cells/s"] = benchmark::Counter(double(state.iterations()) * 13824, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(Polygonise24, plain, false)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(Polygonise24, approx, true)->MeasureProcessCPUTime()->UseRealTime();

void AddBall24(benchmark::State& state, bool approx) {
    MetaballField field;
    MakeField(24, 24, 24, -12, 1, -12, 1, -12, 1, field);
    const float at[3] = {0.3f, 0.2f, 0.1f};
    for (auto _ : state) {
        // Only the field update is timed; no surface level is set and nothing is polygonised.
        approx ? AddBallApprox(field, at) : AddBall(field, at);
        benchmark::ClobberMemory();
    }
    state.counters["cells/s"] = benchmark::Counter(double(state.iterations()) * 13824, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(AddBall24, plain, false)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(AddBall24, approx, true)->MeasureProcessCPUTime()->UseRealTime();

// A small scene: a lit, textured sphere of 32 x 16 quads and a Gouraud torus-ish ring, two
// lights, the camera 5 units back; one frame = clear, depth clear, RenderScene.
MotionChannel Still(Vec3 p, Vec3 hpb = {}) {
    MotionChannel m;
    allocateKeys(m, 2, 100);
    m.channelCount = 9;
    const float v[9] = {p.x, p.y, p.z, hpb.x, hpb.y, hpb.z, 1, 1, 1};
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 9; ++i) m.keys[k].values[i] = v[i];
        m.keys[k].frame = k * 100;
    }
    m.keys[1].values[3] += 360;  // turning
    m.endBehaviour = END_REPEAT;
    return m;
}

void SceneFrame(benchmark::State& state) {
    std::vector<uint32_t> picture(320 * 200);
    ClearTextureTable();
    InstallRenderDriver(nullptr);
    Driver.open(320, 200, picture.data());
    // Static, so the texels outlive this function while Textures.slots[0] points at them.
    static std::vector<uint32_t> texels(65536);
    // Bit 4 XOR bit 12 of the index picks one of two colours, then the top bit of every byte is
    // flipped.
    for (int i = 0; i < 65536; ++i) texels[i] = uint32_t(((i >> 4) ^ (i >> 12)) & 1 ? 0xC0A060 : 0x406080) ^ 0x80808080u;
    Textures.count = 1;
    Textures.slots[0].pixels = texels.data();

    Scene scene;
    scene.camera.motion = Still({0, 0, -5});
    scene.camera.motion.keys[1].values[3] = 0;
    SceneObject& sphere = scene.objects.emplace_back();
    sphere.name = "sphere.lwo";
    sphere.motion = Still({0, 0, 0});
    const int slices = 32, stacks = 16;
    // (16 + 1) rings x 32 = 544 points; every index fits in uint16_t.
    for (int s = 0; s <= stacks; ++s)
        for (int a = 0; a < slices; ++a) {
            const float th = float(M_PI) * s / stacks, ph = 2 * float(M_PI) * a / slices;
            MeshPoint p;
            p.position = {1.5f * std::sin(th) * std::cos(ph), 1.5f * std::cos(th), 1.5f * std::sin(th) * std::sin(ph)};
            p.normal = p.position * (1 / 1.5f);
            sphere.mesh.points.push_back(p);
        }
    for (int s = 0; s < stacks; ++s)
        for (int a = 0; a < slices; ++a) {
            MeshPolygon q;
            q.flags = POLY_TEXTURED | POLY_SMOOTH;
            // On the last slice, b wraps back to 0, which closes each ring of quads.
            const int b = (a + 1) % slices;
            q.vertices = {uint16_t(s * slices + a), uint16_t(s * slices + b), uint16_t((s + 1) * slices + b),
                          uint16_t((s + 1) * slices + a)};
            q.u = {float(a) / slices, float(a + 1) / slices, float(a + 1) / slices, float(a) / slices};
            q.v = {float(s) / stacks, float(s) / stacks, float(s + 1) / stacks, float(s + 1) / stacks};
            sphere.mesh.polygons.push_back(q);
        }
    for (int l = 0; l < 2; ++l) {
        SceneLight& light = scene.lights.emplace_back();
        light.type = l;
        // Light type 0 sits at x 0 with intensity 0.8; type 1 sits at x 3 with intensity 3.0.
        light.motion = Still({l ? 3.0f : 0.0f, 2, -4}, {0, 20, 0});
        light.motion.keys[1].values[3] = 0;
        allocateKeys(light.intensity, 1, 0);
        light.intensity.channelCount = 1;
        light.intensity.keys[0].values[0] = l ? 3.0f : 0.8f;
        light.colour[0] = light.colour[1] = light.colour[2] = 50;
    }
    float frame = 0;
    for (auto _ : state) {
        std::fill(picture.begin(), picture.end(), 0u);
        ClearDepthBuffer();
        RenderScene(scene, frame, View);
        // With 100 frames between keys and a step of 0.5, the sphere's key cycle repeats every 200
        // iterations.
        frame += 0.5f;
        benchmark::ClobberMemory();
    }
    // 16 x 32 = 512 quads.
    state.counters["polygons"] = double(sphere.mesh.polygons.size());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The driver still points at the local picture and the table at the texels, so both are
    // released before returning.
    Driver.close();
    ClearTextureTable();
}
BENCHMARK(SceneFrame)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

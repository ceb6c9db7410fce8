// The rasterizer beside Mesa's llvmpipe (through OSMesa, one thread): the same textured,
// Gouraud-lit, depth-tested triangles with the same 256 x 256 texture and nearest sampling into
// an off-screen 320 x 200 picture, glFinish after each pass. OSMesa is opened at run time
// (dlopen), so this program builds without Mesa and the show never depends on it; without
// libOSMesa.so.8 the Mesa benchmarks report an error and the others still run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <random>
#include <vector>

#include "render/raster.h"

namespace {

// ---- the few OSMesa and OpenGL 1.x entry points used, looked up at run time ----

using GLenum = unsigned int;
using GLint = int;
using GLsizei = int;
using GLuint = unsigned int;
using GLfloat = float;
using GLboolean = unsigned char;
using OSMesaContext = void*;

constexpr GLenum GL_TEXTURE_2D = 0x0DE1, GL_RGBA = 0x1908, GL_BGRA = 0x80E1, GL_UNSIGNED_BYTE = 0x1401;
constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801, GL_TEXTURE_MAG_FILTER = 0x2800, GL_NEAREST = 0x2600;
constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802, GL_TEXTURE_WRAP_T = 0x2803, GL_REPEAT = 0x2901;
constexpr GLenum GL_TEXTURE_ENV = 0x2300, GL_TEXTURE_ENV_MODE = 0x2200, GL_MODULATE = 0x2100;
constexpr GLenum GL_DEPTH_TEST = 0x0B71, GL_LESS = 0x0201, GL_SMOOTH = 0x1D01;
constexpr GLenum GL_PROJECTION = 0x1701, GL_MODELVIEW = 0x1700, GL_TRIANGLES = 0x0004, GL_FLOAT = 0x1406;
constexpr GLenum GL_VERTEX_ARRAY = 0x8074, GL_COLOR_ARRAY = 0x8076, GL_TEXTURE_COORD_ARRAY = 0x8078;
constexpr GLenum GL_COLOR_BUFFER_BIT = 0x4000, GL_DEPTH_BUFFER_BIT = 0x0100, OSMESA_BGRA = 0x1;

struct Gl {
    void* library = nullptr;
    OSMesaContext (*CreateContextExt)(GLenum, GLint, GLint, GLint, OSMesaContext) = nullptr;
    GLboolean (*MakeCurrent)(OSMesaContext, void*, GLenum, GLsizei, GLsizei) = nullptr;
    void (*DestroyContext)(OSMesaContext) = nullptr;
    void (*GenTextures)(GLsizei, GLuint*) = nullptr;
    void (*BindTexture)(GLenum, GLuint) = nullptr;
    void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
    void (*TexParameteri)(GLenum, GLenum, GLint) = nullptr;
    void (*TexEnvi)(GLenum, GLenum, GLint) = nullptr;
    void (*Enable)(GLenum) = nullptr;
    void (*DepthFunc)(GLenum) = nullptr;
    void (*ShadeModel)(GLenum) = nullptr;
    void (*MatrixMode)(GLenum) = nullptr;
    void (*LoadIdentity)() = nullptr;
    void (*Ortho)(double, double, double, double, double, double) = nullptr;
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*EnableClientState)(GLenum) = nullptr;
    void (*VertexPointer)(GLint, GLenum, GLsizei, const void*) = nullptr;
    void (*ColorPointer)(GLint, GLenum, GLsizei, const void*) = nullptr;
    void (*TexCoordPointer)(GLint, GLenum, GLsizei, const void*) = nullptr;
    void (*DrawArrays)(GLenum, GLint, GLsizei) = nullptr;
    void (*Clear)(GLenum) = nullptr;
    void (*ClearDepth)(double) = nullptr;
    void (*Finish)() = nullptr;

    OSMesaContext context = nullptr;
    std::vector<uint32_t> picture = std::vector<uint32_t>(320 * 200);
    std::string error;

    template <class F>
    bool Find(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(library, name));
        if (!f) error = std::string("libOSMesa has no ") + name;
        return f != nullptr;
    }

    bool Open(const std::vector<uint32_t>& texture) {
        setenv("LP_NUM_THREADS", "1", 1);  // llvmpipe on one thread, as the renderer runs
        library = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            error = "libOSMesa.so.8 is not installed (Debian: libosmesa6)";
            return false;
        }
        bool ok = Find(CreateContextExt, "OSMesaCreateContextExt") && Find(MakeCurrent, "OSMesaMakeCurrent") &&
                  Find(DestroyContext, "OSMesaDestroyContext") && Find(GenTextures, "glGenTextures") &&
                  Find(BindTexture, "glBindTexture") && Find(TexImage2D, "glTexImage2D") &&
                  Find(TexParameteri, "glTexParameteri") && Find(TexEnvi, "glTexEnvi") && Find(Enable, "glEnable") &&
                  Find(DepthFunc, "glDepthFunc") && Find(ShadeModel, "glShadeModel") && Find(MatrixMode, "glMatrixMode") &&
                  Find(LoadIdentity, "glLoadIdentity") && Find(Ortho, "glOrtho") && Find(Viewport, "glViewport") &&
                  Find(EnableClientState, "glEnableClientState") && Find(VertexPointer, "glVertexPointer") &&
                  Find(ColorPointer, "glColorPointer") && Find(TexCoordPointer, "glTexCoordPointer") &&
                  Find(DrawArrays, "glDrawArrays") && Find(Clear, "glClear") && Find(ClearDepth, "glClearDepth") &&
                  Find(Finish, "glFinish");
        if (!ok) return false;
        context = CreateContextExt(OSMESA_BGRA, 32, 0, 0, nullptr);
        if (!context || !MakeCurrent(context, picture.data(), GL_UNSIGNED_BYTE, 320, 200)) {
            error = "no OSMesa context";
            return false;
        }
        GLuint name = 0;
        GenTextures(1, &name);
        BindTexture(GL_TEXTURE_2D, name);
        TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, texture.data());
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);  // texture × Gouraud colour
        Enable(GL_TEXTURE_2D);
        Enable(GL_DEPTH_TEST);
        DepthFunc(GL_LESS);
        ShadeModel(GL_SMOOTH);
        Viewport(0, 0, 320, 200);
        MatrixMode(GL_PROJECTION);
        LoadIdentity();
        Ortho(0, 320, 200, 0, -1, 1);  // pixel coordinates, y down
        MatrixMode(GL_MODELVIEW);
        LoadIdentity();
        EnableClientState(GL_VERTEX_ARRAY);
        EnableClientState(GL_COLOR_ARRAY);
        EnableClientState(GL_TEXTURE_COORD_ARRAY);
        return true;
    }
    ~Gl() {
        if (context) DestroyContext(context);
    }
};

// The same triangles for both: screen position, depth 0 ... 1 (nearer = smaller for GL,
// larger for the rasterizer), texture coordinates in texels, colour 0 ... 255.
struct Triangle {
    float x[3], y[3], z, u[3], v[3], shade[3];
};

std::vector<uint32_t> Texture() {
    std::vector<uint32_t> t(65536);
    std::mt19937 rng(11);
    for (uint32_t& texel : t) texel = rng() | 0xFF000000u;
    return t;
}

// Passes of `layers` full-screen quads (two triangles each), each layer nearer than the last
// so that every pixel is drawn; or `count` triangles of about 20 pixels.
std::vector<Triangle> FullScreenLayers(int layers) {
    std::vector<Triangle> out;
    for (int l = 0; l < layers; ++l) {
        const float z = 1.0f - 0.9f * float(l + 1) / float(layers + 1);
        out.push_back({{0, 320, 320}, {0, 0, 200}, z, {3, 250, 230}, {7, 30, 300}, {200, 150, 100}});
        out.push_back({{0, 320, 0}, {0, 200, 200}, z, {3, 230, -10}, {7, 300, 210}, {200, 100, 180}});
    }
    return out;
}

std::vector<Triangle> SmallTriangles(int count) {
    std::mt19937 rng(3);
    std::vector<Triangle> out;
    for (int k = 0; k < count; ++k) {
        const float x = float(5 + rng() % 300), y = float(5 + rng() % 185), s = 6.3f;
        const float z = 0.9f - 0.8f * float(k) / float(count);
        out.push_back({{x, x + s, x}, {y, y, y + s}, z, {0, 6, 0}, {0, 0, 6}, {180, 120, 200}});
    }
    return out;
}

int64_t PixelsOf(const std::vector<Triangle>& triangles) {
    double area = 0;
    for (const Triangle& t : triangles)
        area += 0.5 * std::abs((t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]));
    return int64_t(area);
}

void Report(benchmark::State& state, const std::vector<Triangle>& triangles) {
    const double passes = double(state.iterations());
    state.counters["pixels/s"] = benchmark::Counter(passes * double(PixelsOf(triangles)), benchmark::Counter::kIsRate);
    state.counters["triangles/s"] = benchmark::Counter(passes * double(triangles.size()), benchmark::Counter::kIsRate);
}

void Llvmpipe(benchmark::State& state, const std::vector<Triangle>& triangles) {
    static std::vector<uint32_t> texture = Texture();
    static Gl gl;
    static bool opened = gl.Open(texture);
    if (!opened) {
        state.SkipWithError(gl.error.c_str());
        return;
    }
    std::vector<float> xyz, rgba, uv;
    for (const Triangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            xyz.insert(xyz.end(), {t.x[k], t.y[k], 1 - 2 * t.z});  // window depth = z
            rgba.insert(rgba.end(), {t.shade[k] / 255, t.shade[k] / 255, t.shade[k] / 255, 1});
            uv.insert(uv.end(), {t.u[k] / 256, t.v[k] / 256});
        }
    gl.VertexPointer(3, GL_FLOAT, 0, xyz.data());
    gl.ColorPointer(4, GL_FLOAT, 0, rgba.data());
    gl.TexCoordPointer(2, GL_FLOAT, 0, uv.data());
    for (auto _ : state) {
        state.PauseTiming();
        gl.ClearDepth(1.0);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        gl.Finish();
        state.ResumeTiming();
        gl.DrawArrays(GL_TRIANGLES, 0, GLsizei(3 * triangles.size()));
        gl.Finish();
    }
    Report(state, triangles);
}

// The rasterizer's side as a part drives it: one PolygonJob, refilled for every triangle from
// compact vertex data (16.16 positions and texels, depth larger = nearer, 16.16 colour).
void Rasterizer(benchmark::State& state, const std::vector<Triangle>& triangles, int mode) {
    static std::vector<uint32_t> texture = Texture();
    std::vector<uint32_t> picture(320 * 200), depth(320 * 200);
    struct Vertex {
        uint32_t x, y, depth;
        int32_t u, v, shade;
    };
    std::vector<Vertex> vertices;
    for (const Triangle& t : triangles)
        for (int k = 0; k < 3; ++k)
            vertices.push_back({uint32_t(std::min(t.x[k], 319.99f) * 65536), uint32_t(std::min(t.y[k], 199.99f) * 65536),
                                uint32_t((1 - t.z) * 4e9f), int32_t(t.u[k] * 65536), int32_t(t.v[k] * 65536),
                                int32_t(t.shade[k] * 65536)});
    PolygonJob job;
    job.mode = mode, job.count = 3, job.width = 320, job.height = 200;
    job.target = picture.data(), job.depthBuffer = depth.data(), job.texture = texture.data();
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(depth.begin(), depth.end(), 0u);
        state.ResumeTiming();
        for (size_t t = 0; t < triangles.size(); ++t) {
            for (int k = 0; k < 3; ++k) {
                const Vertex& v = vertices[3 * t + k];
                job.x[k] = v.x, job.y[k] = v.y, job.depth[k] = v.depth, job.u[k] = v.u, job.v[k] = v.v;
                job.red[k] = job.green[k] = job.blue[k] = v.shade;
            }
            RasterizePolygon(job);
        }
        benchmark::ClobberMemory();
    }
    Report(state, triangles);
}

const std::vector<Triangle> kQuads = FullScreenLayers(8);
const std::vector<Triangle> kSmall = SmallTriangles(4096);

void LlvmpipeFullScreenQuads(benchmark::State& s) { Llvmpipe(s, kQuads); }
void LlvmpipeTriangles20px(benchmark::State& s) { Llvmpipe(s, kSmall); }
void RasterizerFullScreenQuads(benchmark::State& s) { Rasterizer(s, kQuads, RASTER_LIT_TEXTURE); }
void RasterizerTriangles20px(benchmark::State& s) { Rasterizer(s, kSmall, RASTER_LIT_TEXTURE); }
BENCHMARK(LlvmpipeFullScreenQuads)->UseRealTime();
BENCHMARK(RasterizerFullScreenQuads)->UseRealTime();
BENCHMARK(LlvmpipeTriangles20px)->UseRealTime();
BENCHMARK(RasterizerTriangles20px)->UseRealTime();

}  // namespace

// The rasterizer beside Mesa's llvmpipe (through OSMesa, in the calling thread): textured,
// Gouraud-lit, depth-tested polygons with the same 256 x 256 texture and nearest sampling into an
// off-screen 320 x 200 picture, glFinish after each pass. Three cases:
//  - full-screen quads and small triangles given in screen coordinates: both sides fill exactly
//    the same pixels (checked before timing: each primitive drawn alone on both sides), so
//    fragments per second compare like with like;
//  - a pipeline case: the same object-space triangles, turned and moved in front of the eye,
//    clipped to the view, projected and drawn by both (each fills by its own coverage rule; the
//    fragments of each are counted).
// Rates are divided by wall time; the CPU column is every thread's processor time.
// OSMesa is opened at run time (dlopen), so this program builds without Mesa and the show never
// depends on it; without libOSMesa.so.8 (or when it is not llvmpipe) the Mesa benchmarks report
// an error and the others still run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "parts/metaball_common.h"
#include "render/clip.h"
#include "render/fixedpoint.h"
#include "render/raster.h"
#include "scene/vecmath.h"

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
constexpr GLenum GL_QUADS = 0x0007, GL_RENDERER = 0x1F01;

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
    void (*LoadMatrixf)(const GLfloat*) = nullptr;
    const unsigned char* (*GetString)(GLenum) = nullptr;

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
        // 0: llvmpipe rasterizes in the calling thread, as the rasterizer does (1 would add a
        // rasterizer thread and a hand-off to it).
        setenv("LP_NUM_THREADS", "0", 1);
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
                  Find(Finish, "glFinish") && Find(LoadMatrixf, "glLoadMatrixf") && Find(GetString, "glGetString");
        if (!ok) return false;
        context = CreateContextExt(OSMESA_BGRA, 32, 0, 0, nullptr);
        if (!context || !MakeCurrent(context, picture.data(), GL_UNSIGNED_BYTE, 320, 200)) {
            error = "no OSMesa context";
            return false;
        }
        const unsigned char* renderer = GetString(GL_RENDERER);
        renderer_ = renderer ? reinterpret_cast<const char*>(renderer) : "";
        if (renderer_.find("llvmpipe") == std::string::npos) {
            error = "OSMesa renders with \"" + renderer_ + "\", not llvmpipe";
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
        ScreenSpace();
        EnableClientState(GL_VERTEX_ARRAY);
        EnableClientState(GL_COLOR_ARRAY);
        EnableClientState(GL_TEXTURE_COORD_ARRAY);
        return true;
    }
    // Positions in pixels, y down (window rows are bottom-up: row r of the picture is screen
    // row 199 - r), z 0 ... 1 the window depth.
    void ScreenSpace() {
        MatrixMode(GL_PROJECTION);
        LoadIdentity();
        Ortho(0, 320, 200, 0, -1, 1);
        MatrixMode(GL_MODELVIEW);
        LoadIdentity();
    }
    // Whether screen pixel (x, y) was written since the colour buffer was cleared to 0 (every
    // drawn fragment has alpha 255).
    bool Drawn(int x, int y) const { return picture[size_t(199 - y) * 320 + size_t(x)] != 0; }
    std::string renderer_;
    ~Gl() {
        if (context) DestroyContext(context);
    }
};

// One primitive of the screen-space cases, with the corners each side is given: GL samples pixel
// centres (x + 0.5, y + 0.5); the rasterizer samples rows at whole y and includes both span ends
// (ceil(left) ... ceil(right)), so its corners are placed to cover the very same pixels.
struct Primitive {
    int corners;                       // 3 or 4
    float x[4], y[4];                  // GL's corners, pixels
    float rx[4], ry[4];                // the rasterizer's
    float z;                           // 0 ... 1, nearer = smaller for GL, larger for the rasterizer
    float u[4], v[4], shade[4];        // texels, colour 0 ... 255
};

std::vector<uint32_t> Texture() {
    std::vector<uint32_t> t(65536);
    std::mt19937 rng(11);
    for (uint32_t& texel : t) texel = rng() | 0xFF000000u;
    return t;
}

Gl& OpenGl(std::string& error) {
    static std::vector<uint32_t> texture = Texture();
    static Gl gl;
    static bool opened = gl.Open(texture);
    if (!opened) error = gl.error;
    return gl;
}

// Passes of `layers` full-screen quads, each layer nearer than the last so that every pixel is
// drawn. The rasterizer's right and bottom ends at 319.99 and 199.99: ceil gives column 320 (cut
// at the picture's edge) and the rows end before 200, so both fill the 64000 pixels once a quad.
std::vector<Primitive> FullScreenLayers(int layers) {
    std::vector<Primitive> out;
    for (int l = 0; l < layers; ++l) {
        const float z = 1.0f - 0.9f * float(l + 1) / float(layers + 1);
        out.push_back({4, {0, 320, 320, 0}, {0, 0, 200, 200}, {0, 319.99f, 319.99f, 0}, {0, 0, 199.99f, 199.99f}, z,
                       {3, 250, 230, -10}, {7, 30, 300, 210}, {200, 150, 100, 180}});
    }
    return out;
}

// Right triangles of legs 6.3 at whole (x, y): GL fills the 21 pixels (x + i, y + k), i + k <= 5.
// The rasterizer fills the same 21 from (x - 0.5, y - 0.5) with legs 5.8.
std::vector<Primitive> SmallTriangles(int count) {
    std::mt19937 rng(3);
    std::vector<Primitive> out;
    for (int k = 0; k < count; ++k) {
        const float x = float(5 + rng() % 300), y = float(5 + rng() % 185), s = 6.3f, r = 5.8f;
        const float z = 0.9f - 0.8f * float(k) / float(count);
        out.push_back({3, {x, x + s, x}, {y, y, y + s}, {x - 0.5f, x - 0.5f + r, x - 0.5f}, {y - 0.5f, y - 0.5f, y - 0.5f + r},
                       z, {0, 6, 0}, {0, 0, 6}, {180, 120, 200}});
    }
    return out;
}

// ---- the rasterizer's side ----

struct RasterVertex {
    uint32_t x, y, depth;
    int32_t u, v, shade;
};

void Load(PolygonJob& job, const RasterVertex* v, int count) {
    job.count = count;
    for (int k = 0; k < count; ++k) {
        job.x[k] = v[k].x, job.y[k] = v[k].y, job.depth[k] = v[k].depth, job.u[k] = v[k].u, job.v[k] = v[k].v;
        job.red[k] = job.green[k] = job.blue[k] = v[k].shade;
    }
}

std::vector<RasterVertex> RasterVertices(const std::vector<Primitive>& list) {
    std::vector<RasterVertex> out;
    for (const Primitive& p : list)
        for (int k = 0; k < p.corners; ++k)
            out.push_back({uint32_t(p.rx[k] * 65536), uint32_t(p.ry[k] * 65536), uint32_t((1 - p.z) * 4e9f),
                           int32_t(p.u[k] * 65536), int32_t(p.v[k] * 65536), int32_t(p.shade[k] * 65536)});
    return out;
}

// The pixels one polygon covers, as a 320 x 200 mask (a flat-colour pass into an empty picture:
// the coverage is the same in every mode).
std::vector<uint8_t> RasterMask(PolygonJob job) {
    std::vector<uint32_t> pixels(320 * 200, 0), depth(320 * 200, 0);
    job.mode = 5, job.flatColour = 1, job.target = pixels.data(), job.depthBuffer = depth.data();
    RasterizePolygon(job);
    std::vector<uint8_t> mask(320 * 200);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = pixels[i] != 0;
    return mask;
}

// ---- llvmpipe's side ----

struct GlArrays {
    std::vector<float> xyz, rgba, uv;
    void Add(float x, float y, float z, float u, float v, float shade) {
        xyz.insert(xyz.end(), {x, y, z});
        rgba.insert(rgba.end(), {shade / 255, shade / 255, shade / 255, 1});
        uv.insert(uv.end(), {u / 256, v / 256});
    }
    void Point(Gl& gl) const {
        gl.VertexPointer(3, GL_FLOAT, 0, xyz.data());
        gl.ColorPointer(4, GL_FLOAT, 0, rgba.data());
        gl.TexCoordPointer(2, GL_FLOAT, 0, uv.data());
    }
};

GlArrays ScreenArrays(const std::vector<Primitive>& list) {
    GlArrays a;
    for (const Primitive& p : list)
        for (int k = 0; k < p.corners; ++k) a.Add(p.x[k], p.y[k], 1 - 2 * p.z, p.u[k], p.v[k], p.shade[k]);  // window depth = z
    return a;
}

std::vector<uint8_t> GlMask(Gl& gl, GLenum mode, int first, int count) {
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.DrawArrays(mode, first, count);
    gl.Finish();
    std::vector<uint8_t> mask(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) mask[size_t(y) * 320 + size_t(x)] = gl.Drawn(x, y);
    return mask;
}

// The fragments of one pass of the list, counted once per list: each primitive drawn alone on
// both sides. Empty error when both fill exactly the same pixels.
struct Coverage {
    int64_t fragments = 0;
    std::string error;
};

const Coverage& ScreenCoverage(const std::vector<Primitive>& list) {
    static std::map<const std::vector<Primitive>*, Coverage> known;
    auto found = known.find(&list);
    if (found != known.end()) return found->second;
    Coverage& c = known[&list];
    Gl& gl = OpenGl(c.error);
    if (!c.error.empty()) return c;
    gl.ScreenSpace();
    const GlArrays arrays = ScreenArrays(list);
    arrays.Point(gl);
    const std::vector<RasterVertex> vertices = RasterVertices(list);
    PolygonJob job;
    job.width = 320, job.height = 200;
    int first = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const int n = list[i].corners;
        Load(job, &vertices[size_t(first)], n);
        const std::vector<uint8_t> ours = RasterMask(job);
        const std::vector<uint8_t> theirs = GlMask(gl, n == 4 ? GL_QUADS : GL_TRIANGLES, first, n);
        const int64_t count = std::count(ours.begin(), ours.end(), 1);
        if (ours != theirs) {
            c.error = "primitive " + std::to_string(i) + ": the rasterizer fills " + std::to_string(count) +
                      " pixels, llvmpipe " + std::to_string(std::count(theirs.begin(), theirs.end(), 1)) +
                      ", not all the same";
            return c;
        }
        c.fragments += count;
        first += n;
    }
    return c;
}

void Report(benchmark::State& state, int64_t primitives, int64_t fragments) {
    const double passes = double(state.iterations());
    state.counters["fragments/s"] = benchmark::Counter(passes * double(fragments), benchmark::Counter::kIsRate);
    state.counters["primitives/s"] = benchmark::Counter(passes * double(primitives), benchmark::Counter::kIsRate);
    state.counters["fragments/pass"] = double(fragments);
}

void Llvmpipe(benchmark::State& state, const std::vector<Primitive>& list) {
    const Coverage& coverage = ScreenCoverage(list);
    if (!coverage.error.empty()) {
        state.SkipWithError(coverage.error.c_str());
        return;
    }
    std::string error;
    Gl& gl = OpenGl(error);
    gl.ScreenSpace();
    const GlArrays arrays = ScreenArrays(list);
    arrays.Point(gl);
    const GLenum mode = list[0].corners == 4 ? GL_QUADS : GL_TRIANGLES;
    const GLsizei vertices = GLsizei(arrays.xyz.size() / 3);
    for (auto _ : state) {
        state.PauseTiming();
        gl.ClearDepth(1.0);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        gl.Finish();
        state.ResumeTiming();
        gl.DrawArrays(mode, 0, vertices);
        gl.Finish();
    }
    Report(state, int64_t(list.size()), coverage.fragments);
}

// The rasterizer's side as a part drives it: one PolygonJob, refilled for every polygon from
// compact vertex data (16.16 positions and texels, depth larger = nearer, 16.16 colour).
void Rasterizer(benchmark::State& state, const std::vector<Primitive>& list, int mode) {
    const Coverage& coverage = ScreenCoverage(list);
    if (!coverage.error.empty()) {
        state.SkipWithError(coverage.error.c_str());
        return;
    }
    static std::vector<uint32_t> texture = Texture();
    std::vector<uint32_t> picture(320 * 200), depth(320 * 200);
    const std::vector<RasterVertex> vertices = RasterVertices(list);
    PolygonJob job;
    job.mode = mode, job.width = 320, job.height = 200;
    job.target = picture.data(), job.depthBuffer = depth.data(), job.texture = texture.data();
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(depth.begin(), depth.end(), 0u);
        state.ResumeTiming();
        const RasterVertex* v = vertices.data();
        for (const Primitive& p : list) {
            Load(job, v, p.corners);
            v += p.corners;
            RasterizePolygon(job);
        }
        benchmark::ClobberMemory();
    }
    Report(state, int64_t(list.size()), coverage.fragments);
}

// ---- the pipeline case: object-space triangles through transform, clip and set-up ----

// A sphere of radius 1.6 (24 x 48 quads, two triangles each) turned a little and placed 3 units
// in front of the eye: wider than the view (x/z in -0.5 ... 0.5, y/z in -0.3125 ... 0.3125), so
// the left, right, top and bottom planes all cut it; no triangle comes near the eye.
struct PipelineVertex {
    float x, y, z, u, v, shade;
};

std::vector<PipelineVertex> Sphere() {
    constexpr int kRings = 24, kSegments = 48;
    constexpr float kRadius = 1.6f, kPi = 3.14159265f;
    auto at = [](int ring, int segment) {
        const float a = kPi * float(ring) / kRings, b = 2 * kPi * float(segment) / kSegments;
        return PipelineVertex{kRadius * std::sin(a) * std::cos(b), kRadius * std::cos(a), kRadius * std::sin(a) * std::sin(b),
                              float(segment) * 256 / kSegments * 4, float(ring) * 256 / kRings * 2,
                              60 + 190 * std::sin(a) * (0.5f + 0.5f * std::cos(b))};
    };
    std::vector<PipelineVertex> out;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const PipelineVertex a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            out.insert(out.end(), {a, b, c, a, c, d});
        }
    return out;
}

const Matrix3 kTurn = hpbMatrix(30, 20, 10);
constexpr float kDistance = 3;
const double kSinA1 = 1 / std::sqrt(1.25), kCosA1 = 0.5 / std::sqrt(1.25);
const double kSinA2 = 1 / std::sqrt(1 + 0.3125 * 0.3125), kCosA2 = 0.3125 / std::sqrt(1 + 0.3125 * 0.3125);

// One triangle as a part draws it: turned and moved (M·p + (0, 0, distance), the dot products in
// extended precision), clipped to the view, projected about column 160 and rasterized.
void PipelineTriangle(const PipelineVertex* t, PolygonJob& job) {
    ClipList<PipelineVertex> list;
    list.count = 3;
    for (int k = 0; k < 3; ++k) {
        const Vec3 q = ViewPoint(kTurn, t[k].x, t[k].y, t[k].z, kDistance);
        list.vertex[k] = {q.x, q.y, q.z, t[k].u, t[k].v, t[k].shade};
    }
    if (ClipToView(kSinA1, kCosA1, kSinA2, kCosA2, list) < 3) return;
    for (int k = 0; k < list.count; ++k) {
        const PipelineVertex& v = list.vertex[k];
        const PartProjection s = ProjectForPart(v.x, v.y, v.z, 160);
        job.x[k] = s.x, job.y[k] = s.y, job.depth[k] = s.depth;
        job.u[k] = TruncToInt32(v.u * 65536), job.v[k] = TruncToInt32(v.v * 65536);
        job.red[k] = job.green[k] = job.blue[k] = TruncToInt32(v.shade * 65536);
    }
    job.count = list.count;
    RasterizePolygon(job);
}

// GL's side of the same: the modelview matrix is M and the move, the projection gives
// x_ndc = 2 x / z and y_ndc = -3.2 y / z (the rasterizer's 320 x / z + 160 and 320 y / z + 100,
// y down), depth from z = 0.1 to 100.
void PipelineMatrices(Gl& gl) {
    const float n = 0.1f, f = 100;
    const float projection[16] = {2, 0, 0, 0, 0, -3.2f, 0, 0, 0, 0, (f + n) / (f - n), 1, 0, 0, -2 * f * n / (f - n), 0};
    const Matrix3& m = kTurn;
    const float modelview[16] = {m.m[0][0], m.m[1][0], m.m[2][0], 0, m.m[0][1], m.m[1][1], m.m[2][1], 0,
                                 m.m[0][2], m.m[1][2], m.m[2][2], 0, 0,         0,         kDistance, 1};
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(projection);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(modelview);
}

GlArrays PipelineArrays(const std::vector<PipelineVertex>& mesh) {
    GlArrays a;
    for (const PipelineVertex& v : mesh) a.Add(v.x, v.y, v.z, v.u, v.v, v.shade);
    return a;
}

// Each side's fragments of one pass: each triangle drawn alone. The two coverage rules differ
// (the rasterizer includes both span ends), so the counts differ; each side is rated by its own.
struct PipelineFragments {
    int64_t ours = 0, theirs = 0;
    std::string error;
};

const PipelineFragments& CountPipeline(const std::vector<PipelineVertex>& mesh) {
    static PipelineFragments counted;
    static bool done = false;
    if (done) return counted;
    done = true;
    Gl& gl = OpenGl(counted.error);
    if (!counted.error.empty()) return counted;
    PipelineMatrices(gl);
    const GlArrays arrays = PipelineArrays(mesh);
    arrays.Point(gl);
    std::vector<uint32_t> pixels(320 * 200), depth(320 * 200);
    PolygonJob job;
    job.mode = 5, job.flatColour = 1, job.width = 320, job.height = 200;
    job.target = pixels.data(), job.depthBuffer = depth.data();
    for (size_t t = 0; t < mesh.size(); t += 3) {
        std::fill(pixels.begin(), pixels.end(), 0u);
        std::fill(depth.begin(), depth.end(), 0u);
        PipelineTriangle(&mesh[t], job);
        counted.ours += std::count(pixels.begin(), pixels.end(), 1u);
        const std::vector<uint8_t> theirs = GlMask(gl, GL_TRIANGLES, GLint(t), 3);
        counted.theirs += std::count(theirs.begin(), theirs.end(), 1);
    }
    return counted;
}

const std::vector<PipelineVertex> kSphere = Sphere();

void LlvmpipePipeline(benchmark::State& state) {
    const PipelineFragments& counted = CountPipeline(kSphere);
    if (!counted.error.empty()) {
        state.SkipWithError(counted.error.c_str());
        return;
    }
    std::string error;
    Gl& gl = OpenGl(error);
    PipelineMatrices(gl);
    const GlArrays arrays = PipelineArrays(kSphere);
    arrays.Point(gl);
    for (auto _ : state) {
        state.PauseTiming();
        gl.ClearDepth(1.0);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        gl.Finish();
        state.ResumeTiming();
        gl.DrawArrays(GL_TRIANGLES, 0, GLsizei(kSphere.size()));
        gl.Finish();
    }
    Report(state, int64_t(kSphere.size() / 3), counted.theirs);
}

void RasterizerPipeline(benchmark::State& state) {
    const PipelineFragments& counted = CountPipeline(kSphere);
    static std::vector<uint32_t> texture = Texture();
    std::vector<uint32_t> picture(320 * 200), depth(320 * 200);
    PolygonJob job;
    job.mode = RASTER_LIT_TEXTURE, job.width = 320, job.height = 200;
    job.target = picture.data(), job.depthBuffer = depth.data(), job.texture = texture.data();
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(depth.begin(), depth.end(), 0u);
        state.ResumeTiming();
        for (size_t t = 0; t < kSphere.size(); t += 3) PipelineTriangle(&kSphere[t], job);
        benchmark::ClobberMemory();
    }
    Report(state, int64_t(kSphere.size() / 3), counted.ours);
}

const std::vector<Primitive> kQuads = FullScreenLayers(8);
const std::vector<Primitive> kSmall = SmallTriangles(4096);

void LlvmpipeFullScreenQuads(benchmark::State& s) { Llvmpipe(s, kQuads); }
void LlvmpipeTriangles21px(benchmark::State& s) { Llvmpipe(s, kSmall); }
void RasterizerFullScreenQuads(benchmark::State& s) { Rasterizer(s, kQuads, RASTER_LIT_TEXTURE); }
void RasterizerTriangles21px(benchmark::State& s) { Rasterizer(s, kSmall, RASTER_LIT_TEXTURE); }
BENCHMARK(LlvmpipeFullScreenQuads)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(RasterizerFullScreenQuads)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(LlvmpipeTriangles21px)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(RasterizerTriangles21px)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(LlvmpipePipeline)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(RasterizerPipeline)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

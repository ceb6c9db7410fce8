// The scene's metaball field and its mesh.
#include "render/scenemetaballs.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "render/driver.h"
#include "render/fixedpoint.h"
#include "scene/scene.h"

SceneMetaballs SceneBalls;

bool ProcessorHas3DNow() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax, ebx, ecx, edx;
    if (unsigned(__get_cpuid_max(0x80000000u, nullptr)) <= 0x80000000u) return false;
    __cpuid(0x80000001u, eax, ebx, ecx, edx);
    return (edx >> 31) & 1;
#else
    return false;
#endif
}

void PrepareSceneMetaballs() {
    SceneMetaballs& s = SceneBalls;
    MakeField(24, 24, 24, -12, 1, -12, 1, -12, 1, s.field);
    MakeField(24, 24, 24, -12, 1, -12, 1, -12, 1, s.base);
    SetSurfaceLevel(0.8f);  // bit pattern 0x3F4CCCCD
    // A value that depends on the height index j only: 1/((ny - j) + 0.000001) + 1/j + 0.000001,
    // +infinity on the lowest layer: a solid floor, and a field rising towards top and bottom.
    const int32_t nx = s.base.nx, ny = s.base.ny, nz = s.base.nz;
    for (int32_t k = 0; k < nz; ++k)
        for (int32_t j = 0; j < ny; ++j) {
            const float value = float(1 / (X87Float(ny - j) + 0.000001f) + 1 / X87Float(j) + 0.000001f);
            for (int32_t i = 0; i < nx; ++i) s.base.cells[size_t(i + nx * j + nx * ny * k)].value = value;
        }
    s.triangles.assign(kSceneBallTriangles, FieldTriangle{});
    allocateMesh(s.mesh, 3 * kSceneBallTriangles, kSceneBallTriangles);
    // One load for all polygons: every one shows the same texture, and loading it once keeps the
    // texture table from spending a slot per polygon on repeats of the name.
    const int16_t texture = Driver.loadTexture ? Driver.loadTexture("mcubes.jpg", 1) : 0;
    for (int i = 0; i < kSceneBallTriangles; ++i) {
        MeshPolygon& p = s.mesh.polygons[i];
        p.flags = POLY_TEXTURED;
        p.vertices = {uint16_t(3 * i), uint16_t(3 * i + 1), uint16_t(3 * i + 2)};
        p.u.assign(3, 0.0f);
        p.v.assign(3, 0.0f);
        p.colourTexture = texture;
    }
    s.approximate = UseApproximateMetaballs(ProcessorHas3DNow());
    s.prepared = true;
}

void AddSceneBall(float x, float y, float z, float /*strength*/) {
    if (!SceneBalls.prepared) return;
    const float at[3] = {x, y, z};
    SceneBalls.approximate ? AddBallApprox(SceneBalls.field, at) : AddBall(SceneBalls.field, at);
}

void RebuildSceneMesh(SceneObject& object) {
    SceneMetaballs& s = SceneBalls;
    if (!s.prepared) return;
    const int count = s.approximate ? PolygoniseFieldApprox(s.field, s.triangles.data(), kSceneBallTriangles)
                                    : PolygoniseField(s.field, s.triangles.data(), kSceneBallTriangles);
    s.field.cells = s.base.cells;
    for (int i = 0; i < count; ++i) {
        MeshPolygon& p = s.mesh.polygons[i];
        for (int k = 0; k < 3; ++k) {
            const FieldVertex& v = s.triangles[i].v[k];
            MeshPoint& point = s.mesh.points[3 * i + k];
            point.position = {v.x, v.y, v.z};
            point.lit[0] = point.lit[1] = point.lit[2] = 128;
            p.u[k] = 0.5f + 2.0f * v.gx;
            p.v[k] = 0.5f + 2.0f * v.gy;
        }
    }
    // The object shows the first 3 × count points and count polygons (normals stay as
    // allocated: zero).
    object.mesh.points.assign(s.mesh.points.begin(), s.mesh.points.begin() + 3 * count);
    std::vector<MeshPolygon>& polygons = object.mesh.polygons;
    if (polygons.size() > size_t(count)) polygons.resize(count);
    for (size_t i = 0; i < polygons.size(); ++i) polygons[i] = s.mesh.polygons[i];  // reuses their storage
    for (size_t i = polygons.size(); i < size_t(count); ++i) polygons.push_back(s.mesh.polygons[i]);
}

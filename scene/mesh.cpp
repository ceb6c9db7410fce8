// Mesh allocation, the shared surface table and point-normal averaging.
#include "scene/mesh.h"

#include <cmath>

// One table shared by every load: parseObject writes SRFS names and SURF settings into it, then
// copies each polygon's surface settings out of it.
SurfaceTable surfaceTable;

// Assigning a value-initialised array resets every entry's strings, flags, vectors and texture
// handles at once.
void ClearSurfaceTable() { surfaceTable = SurfaceTable{}; }

// assign replaces any earlier contents, so positions and normals from a previous load are lost and
// every field starts at its default.
void allocateMesh(Mesh& mesh, uint16_t pointCount, uint16_t polygonCount) {
    mesh.points.assign(pointCount, MeshPoint{});
    mesh.polygons.assign(polygonCount, MeshPolygon{});
}

namespace {

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Unit normal of a polygon; a degenerate one (|n|² = 0) divides by 1 and stays zero.
Vec3 faceNormal(const Mesh& mesh, const MeshPolygon& polygon) {
    const Vec3 a = mesh.points[polygon.vertices.front()].position;
    const Vec3 b = mesh.points[polygon.vertices[1]].position;
    const Vec3 c = mesh.points[polygon.vertices.back()].position;
    const Vec3 n = cross(a - b, a - c);
    const float square = n.x * n.x + n.y * n.y + n.z * n.z;
    const float length = square == 0 ? 1.0f : std::sqrt(square);
    return {n.x / length, n.y / length, n.z / length};
}

}  // namespace

void averageNormals(Mesh& mesh) {
    for (MeshPoint& point : mesh.points) {
        point.normal = {};
        point.polygonCount = 0;
    }
    for (const MeshPolygon& polygon : mesh.polygons) {
        // Lines and single points have no face normal: they add nothing and are not counted.
        if (polygon.vertices.size() < 3) continue;
        const Vec3 n = faceNormal(mesh, polygon);
        for (uint16_t index : polygon.vertices) {
            MeshPoint& point = mesh.points[index];
            point.normal = point.normal + n;
            ++point.polygonCount;
        }
    }
    for (MeshPoint& point : mesh.points) {
        // A point used by no counted polygon keeps its zero normal instead of being divided by
        // zero.
        if (point.polygonCount == 0) continue;
        const float count = static_cast<float>(point.polygonCount);
        // Example: face normals (0,0,1) and (1,0,0) sum to (1,0,1) with a count of 2, giving
        // (0.5,0,0.5).
        point.normal = {point.normal.x / count, point.normal.y / count, point.normal.z / count};
    }
}

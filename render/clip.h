// Clipping against the four planes of the view through the eye (Sutherland-Hodgman, double
// precision dot products), shared by the render driver and the parts that build their own
// polygons; and the projection those parts use.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

inline constexpr int kMaxClipVertices = 32;  // per clip list
inline constexpr int kMaxClipFloats = 16;    // x, y, z and up to 13 attributes

// A polygon of the caller's vertex type: a plain struct of floats starting with x, y, z
// (view space: x right, y as the caller has it, z into the screen); every float of a vertex,
// attributes included, is interpolated where an edge is cut.
// Only the first `count` vertices are meaningful; the rest are left uninitialised, since
// zeroing the whole list for every polygon cost more than clipping it.
template <class Vertex>
struct ClipList {
    int count = 0;
    std::array<Vertex, kMaxClipVertices> vertex;
};

// The clip core on rows of `floats` floats: clips `count` vertices in place (room for
// kMaxClipVertices rows) and returns how many are left, 0 when the polygon is dropped.
int ClipFloatsToView(double sinA1, double cosA1, double sinA2, double cosA2, float* rows, int count, int floats);

// The normals of the four view planes as ClipToView uses them: (sin a1, 0, cos a1),
// (-sin a1, 0, cos a1), (0, sin a2, cos a2), (0, -sin a2, cos a2), each sine and cosine
// rounded to single precision.
struct ViewPlaneNormals {
    double n[4][3];
};
ViewPlaneNormals MakeViewPlaneNormals(double sinA1, double cosA1, double sinA2, double cosA2);

// Clips the polygon against the planes n·(x, y, z) >= 0 with, in this order, n = (sin a1, 0,
// cos a1), (-sin a1, 0, cos a1), (0, sin a2, cos a2), (0, -sin a2, cos a2), each sine and cosine
// rounded to single precision. A vertex is inside at a dot product of 0 or more; an edge that
// changes sides gives q + t·(r - q), t = -d_q / (d_r - d_q). Returns the vertices left (also in
// list.count); 0 when fewer than 3 remain after any plane. A polygon of more than
// kMaxClipVertices vertices, or one whose clipped form would not fit a list, is dropped.
template <class Vertex>
int ClipToView(double sinA1, double cosA1, double sinA2, double cosA2, ClipList<Vertex>& list) {
    static_assert(std::is_trivially_copyable_v<Vertex> && sizeof(Vertex) % sizeof(float) == 0);
    constexpr int floats = int(sizeof(Vertex) / sizeof(float));
    static_assert(floats >= 3 && floats <= kMaxClipFloats);
    if (list.count < 0 || list.count > kMaxClipVertices) return list.count = 0;
    float rows[kMaxClipVertices * floats];
    std::memcpy(rows, list.vertex.data(), sizeof(Vertex) * size_t(list.count));
    list.count = ClipFloatsToView(sinA1, cosA1, sinA2, cosA2, rows, list.count, floats);
    std::memcpy(list.vertex.data(), rows, sizeof(Vertex) * size_t(list.count));
    return list.count;
}

// The projection of the parts that rasterize their own polygons, cx the screen centre column
// (159 or 160): x = trunc(x × 320 × (1/z) × 65536) + cx × 65536,
// y = trunc(y × 320 × (1/z) × 65536) + 100 × 65536, depth = trunc((1/z) × 1000 × 65536).
struct PartProjection {
    uint32_t x, y, depth;  // 16.16, 16.16, larger = nearer
};
PartProjection ProjectForPart(float x, float y, float z, int cx);

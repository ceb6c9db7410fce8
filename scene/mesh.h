// The geometry of a scene object: points with averaged normals, polygons carrying their flags,
// texture handles and per-corner texture coordinates, and the surface table the loaders share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/vecmath.h"

// Polygon flags.
inline constexpr uint8_t POLY_FLAT = 1;
inline constexpr uint8_t POLY_TEXTURED = 2;
inline constexpr uint8_t POLY_SMOOTH = 4;
inline constexpr uint8_t POLY_DOUBLE_SIDED = 8;
inline constexpr uint8_t POLY_TRANSPARENT = 16;
inline constexpr uint8_t POLY_OUTLINE = 32;
inline constexpr uint8_t POLY_REFLECTION = 64;

inline constexpr int kMaxSurfaces = 128;          // entries of the SurfaceTable
inline constexpr int kMaxCompiledSurfaces = 150;  // surfaces of a compiled ".3d" file
// Corners of a loaded polygon: four clip planes add at most one corner each, and the clipper's
// vertex lists hold 32, so larger polygons are rejected when they are loaded.
inline constexpr int kMaxPolygonVertices = 27;
inline constexpr int kMaxMeshCount = 65535;  // point and polygon counts are 16-bit

struct MeshPoint {
    Vec3 position;             // object space, as loaded (rewritten per frame by bones and morphs)
    Vec3 transformedPosition;  // view space, written by the renderer
    // Mean of the unit normals of the polygons of 3 or more corners that use the point; not
    // renormalised, so shorter than 1 where they disagree. Zero when no such polygon uses it.
    Vec3 normal;
    Vec3 transformedNormal;    // written by the renderer
    uint32_t lit[3] = {};      // red, green, blue light accumulators of the renderer, 0 ... 255
    int32_t polygonCount = 0;  // polygons that added to the normal (used while averaging)
};

struct MeshPolygon {
    uint8_t flags = 0;              // POLY_*
    std::vector<float> u, v;        // per corner, 1.0 = once across the texture
    std::vector<uint16_t> vertices; // point indices, file order; 1 ... kMaxPolygonVertices
    int16_t colourTexture = 0;      // texture handles from the texture loader
    int16_t reflectionTexture = 0;
    uint8_t surface = 0;            // 0-based SurfaceTable index (0 in the compiled form)

    uint8_t vertexCount() const { return static_cast<uint8_t>(vertices.size()); }
};

struct Mesh {
    std::vector<MeshPoint> points;
    std::vector<MeshPolygon> polygons;

    uint16_t pointCount() const { return static_cast<uint16_t>(points.size()); }
    uint16_t polygonCount() const { return static_cast<uint16_t>(polygons.size()); }
};

struct Surface {
    std::string name;          // at most 63 characters
    float transparency = 0;
    int16_t flags = 0;         // POLY_* values
    int16_t colourTexture = 0;
    std::string textureType;   // at most 49 characters: "Planar Image Map" and the like
    uint8_t axis = 0;          // projection axis: 0 = x, 1 = y, 2 = z
    Vec3 textureSize;
    Vec3 textureCentre;
    float textureParam0 = 0;   // width wrap count
    float textureParam1 = 0;   // height wrap count
    int16_t reflectionTexture = 0;
};

// One table for every object load. A load changes only what its surfaces mention, so a field an
// object leaves out keeps the value of the previous object loaded into that entry (intended).
using SurfaceTable = std::array<Surface, kMaxSurfaces>;
extern SurfaceTable surfaceTable;
void ClearSurfaceTable();  // back to the zeroed start state

// Makes zeroed point and polygon arrays of the given sizes.
void allocateMesh(Mesh& mesh, uint16_t pointCount, uint16_t polygonCount);
// Point normals: the mean of the face normals n = (a - b) × (a - c) / |n| of the polygons of
// three or more corners (a, b, c their first, second and last corner) that use the point.
void averageNormals(Mesh& mesh);

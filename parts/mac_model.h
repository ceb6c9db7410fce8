// The model file of the model-over-metaballs part ("dovorod.mac"): its records and its loader,
// which checks every count, index and length and ends the show naming the file and the fault.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scene/vecmath.h"

struct MacPoint {
    Vec3 position;
    Vec3 transformed;  // written every frame
    Vec3 normal;       // read from the file, not used
};

struct MacTriangle {
    int32_t point[3] = {};    // indices into the object's points, checked at load
    uint8_t vertexCount = 3;  // always 3
    Vec3 normal;              // unit (a - b) x (a - c), computed at load
    int32_t u[3] = {}, v[3] = {};  // 16.16 texels: file value x scale, truncated
};

struct MacObject {
    std::vector<MacTriangle> triangles;
    std::vector<MacPoint> points;
    int32_t triangleCount = 0;
    int32_t pointCount = 0;
    float a = 0, b = 0, c = 0;  // spin angles, radians
    float x = 0, y = 0, z = 0;  // position
};

struct MacModel {
    std::string fileName;  // looked for in the data folder only
    int32_t uScale = 0;    // the show uses 16711680 (255 x 65536) for both
    int32_t vScale = 0;
    std::vector<MacObject> objects;
    int32_t objectCount = 0;
};

// File layout, little-endian: object count (int32); per object a name length byte and the name
// (skipped), point count P and triangle count T (int32), P points of six floats (x, y, z,
// nx, ny, nz), T triangles of three int32 point indices and six floats (u, v per corner,
// 0 ... 1 across the texture).
inline constexpr size_t kMacPointBytes = 24;
inline constexpr size_t kMacTriangleBytes = 36;

// Parses the bytes into the model (its scales set by the caller): each u and v becomes
// trunc(value x scale) in single precision, and each triangle's normal (a - b) x (a - c) over
// its length (a zero length taken as 0.001). False with a reason when a count is negative or
// larger than the bytes left can hold, an index is outside its object's points, a number is
// not finite, the bytes end inside a record or bytes follow the last object.
bool ParseMacModel(std::span<const uint8_t> bytes, MacModel& model, std::string& error);

// Reads the file named in the model from the data folder and parses it; a missing, unreadable
// or malformed file ends the show (FatalError) with one line naming the file and the fault.
void LoadMacModel(MacModel& model);

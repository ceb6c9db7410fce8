// The model file format ("dovorod.mac"), little-endian: an object count, then per object a
// name (length byte and bytes), point and triangle counts, points (position and normal) and
// triangles (three 0-based point indices and u, v per corner, 0 ... 1 across the texture).
// A writer, and a reader on bytes that checks every count, index and length.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace forge3d {

struct MacFilePoint {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
};

struct MacFileTriangle {
    std::array<int32_t, 3> points{};
    std::array<float, 3> u{}, v{};
};

struct MacFileObject {
    std::string name;  // at most 255 bytes
    std::vector<MacFilePoint> points;
    std::vector<MacFileTriangle> triangles;
};

// Limits the reader holds a file to: more would only be a damaged count.
inline constexpr int32_t kMacMaxObjects = 256;
inline constexpr int32_t kMacMaxPoints = 1 << 20;
inline constexpr int32_t kMacMaxTriangles = 1 << 20;

std::vector<uint8_t> WriteMacFile(const std::vector<MacFileObject>& objects);

// Reads a whole model file. False with a reason naming the object and field when a count is
// negative or too large, the data ends early, an index is outside its object's points, a
// number is not finite, or bytes follow the last object.
bool ParseMacFile(std::span<const uint8_t> bytes, std::vector<MacFileObject>& objects, std::string& error);

}  // namespace forge3d

// The model file loader: read straight through, every field checked before it is used.
#include "parts/mac_model.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/datafiles.h"
#include "assets/readfile.h"
#include "platform/failure.h"
#include "render/fixedpoint.h"

namespace {

using X = X87Float;

// A cursor over the file's bytes. Every read goes through Take, which refuses to step past the end
// and writes the reason into the caller's error string. A failed read therefore returns false with
// the offset unchanged, and callers only pass the false on.
struct MacReader {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
    std::string& error;

    // Cannot wrap below zero: offset only advances after Take has checked that Left() is at least
    // the size taken.
    size_t Left() const { return bytes.size() - offset; }
    bool Fail(const std::string& what) {
        error = what;
        return false;
    }
    bool Take(size_t size, const std::string& what, const uint8_t*& p) {
        if (Left() < size)
            return Fail("the file ends inside " + what + " (byte " + std::to_string(offset) + " of " +
                        std::to_string(bytes.size()) + ")");
        // The pointer aims into the caller's span, so it stays valid only as long as those bytes
        // do.
        p = bytes.data() + offset;
        offset += size;
        return true;
    }
    bool Byte(const std::string& what, uint8_t& value) {
        const uint8_t* p;
        if (!Take(1, what, p)) return false;
        value = *p;
        return true;
    }
    bool Int32(const std::string& what, int32_t& value) {
        const uint8_t* p;
        if (!Take(4, what, p)) return false;
        // Assembled byte by byte, so the host's byte order does not matter; bytes 01 00 00 80 give
        // 0x80000001, which is -2147483647.
        value = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        return true;
    }
    bool Float(const std::string& what, float& value) {
        int32_t bits;
        if (!Int32(what, bits)) return false;
        value = std::bit_cast<float>(bits);
        // Rejecting NaN and infinities here means every position, normal and texture value stored
        // in the model is finite.
        if (!std::isfinite(value)) return Fail(what + " is not a finite number");
        return true;
    }
    bool Vector(const std::string& what, Vec3& v) {
        // The && stops at the first failed component, so the error names the first short or
        // non-finite read.
        return Float(what, v.x) && Float(what, v.y) && Float(what, v.z);
    }
};

// trunc(value x scale), the product rounded to single precision first.
int32_t ScaleTexel(float value, int32_t scale) {
    // With u = 0.5 and the show's scale 16711680, the product 8355840 is exact in single
    // precision: 127.5 texels in 16.16.
    const float product = value * float(scale);
    return TruncToInt32(product);
}

// (a - b) x (a - c) over its length; a zero length is taken as 0.001.
Vec3 TriangleNormal(Vec3 a, Vec3 b, Vec3 c) {
    const X ux = X(a.x) - b.x, uy = X(a.y) - b.y, uz = X(a.z) - b.z;
    const X vx = X(a.x) - c.x, vy = X(a.y) - c.y, vz = X(a.z) - c.z;
    // Each cross-product component is rounded to float before the length is taken from the rounded
    // values.
    const float nx = float(uy * vz - uz * vy), ny = float(uz * vx - ux * vz), nz = float(ux * vy - uy * vx);
    float length = float(Sqrt(X(nx) * nx + X(ny) * ny + X(nz) * nz));
    // A degenerate triangle (repeated or collinear points) gives a zero cross product; dividing by
    // 0.001 keeps the normal (0, 0, 0) instead of NaN.
    if (length == 0) length += 0.001f;
    return {nx / length, ny / length, nz / length};
}

bool ReadObject(MacReader& in, const std::string& what, MacObject& object, int32_t uScale, int32_t vScale) {
    uint8_t nameLength;
    const uint8_t* name;
    // Only the name's length is consumed; a length byte of 0 takes no bytes.
    if (!in.Byte(what + " name length", nameLength) || !in.Take(nameLength, what + " name", name)) return false;
    int32_t points, triangles;
    if (!in.Int32(what + " point count", points) || !in.Int32(what + " triangle count", triangles)) return false;
    if (points < 0) return in.Fail(what + " has a negative point count (" + std::to_string(points) + ")");
    if (triangles < 0) return in.Fail(what + " has a negative triangle count (" + std::to_string(triangles) + ")");
    // Nothing is allocated before the counts are known to fit the bytes left.
    const size_t left = in.Left();
    // Written as divisions, so huge counts cannot overflow a size_t product. With 100 bytes left
    // and 3 points (72 bytes), 28 remain, fewer than one 36-byte triangle, so any triangle count
    // above 0 fails.
    if (left / kMacPointBytes < size_t(points) ||
        (left - kMacPointBytes * size_t(points)) / kMacTriangleBytes < size_t(triangles))
        return in.Fail(what + " has " + std::to_string(points) + " points and " + std::to_string(triangles) +
                       " triangles, more than the " + std::to_string(left) + " bytes left can hold");
    // If a later read fails, these sized vectors are dropped with the whole objects vector in
    // ParseMacModel.
    object.points.resize(size_t(points));
    object.triangles.resize(size_t(triangles));
    object.pointCount = points;
    object.triangleCount = triangles;
    for (int32_t i = 0; i < points; ++i) {
        MacPoint& p = object.points[size_t(i)];
        const std::string field = what + " point " + std::to_string(i);
        if (!in.Vector(field + " position", p.position) || !in.Vector(field + " normal", p.normal)) return false;
        // The transformed position starts as the raw position, so it holds a value before the
        // first frame overwrites it.
        p.transformed = p.position;
    }
    for (int32_t i = 0; i < triangles; ++i) {
        MacTriangle& t = object.triangles[size_t(i)];
        const std::string field = what + " triangle " + std::to_string(i);
        for (int32_t& index : t.point) {
            if (!in.Int32(field + " point index", index)) return false;
            // Each index is checked against this object's own point count, so every later
            // object.points[t.point[c]] is in range.
            if (index < 0 || index >= points)
                return in.Fail(field + " uses point " + std::to_string(index) + " of " + std::to_string(points));
        }
        t.vertexCount = 3;
        for (int corner = 0; corner < 3; ++corner) {
            float u, v;
            if (!in.Float(field + " u", u) || !in.Float(field + " v", v)) return false;
            t.u[corner] = ScaleTexel(u, uScale);
            t.v[corner] = ScaleTexel(v, vScale);
        }
    }
    // Normals are computed only after every triangle has been read and its indices checked.
    for (MacTriangle& t : object.triangles)
        t.normal = TriangleNormal(object.points[size_t(t.point[0])].position, object.points[size_t(t.point[1])].position,
                                  object.points[size_t(t.point[2])].position);
    return true;
}

}  // namespace

bool ParseMacModel(std::span<const uint8_t> bytes, MacModel& model, std::string& error) {
    // The model is emptied first and filled only on success, so a failed parse leaves no objects
    // and a count of 0. The scales are the caller's and are read, not reset.
    model.objects.clear();
    model.objectCount = 0;
    MacReader in{bytes, 0, error};
    int32_t count;
    if (!in.Int32("the object count", count)) return false;
    // Every object takes at least 9 bytes (name length, point and triangle counts).
    if (count < 0 || size_t(count) > in.Left() / 9)
        return in.Fail("the object count " + std::to_string(count) + " does not fit the file's " +
                       std::to_string(bytes.size()) + " bytes");
    // The count is at most a ninth of the bytes left, so this allocation is bounded by the file's
    // size.
    std::vector<MacObject> objects(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k)
        if (!ReadObject(in, "object " + std::to_string(k), objects[size_t(k)], model.uScale, model.vScale))
            return false;
    // Trailing bytes are an error, so a file that parses has been consumed exactly.
    if (in.Left() != 0)
        return in.Fail(std::to_string(in.Left()) + " bytes follow the last object (byte " + std::to_string(in.offset) +
                       ")");
    model.objects = std::move(objects);
    model.objectCount = count;
    return true;
}

void LoadMacModel(MacModel& model) {
    const std::string path = DataPath(model.fileName);
    LoadingWhat loading(model.fileName);
    std::vector<uint8_t> bytes;
    std::string why;
    // The missing-file case reports the standard text for ENOENT, and the other failure passes on
    // the reader's reason.
    switch (ReadRegularFile(path, kMaxDataFileSize, bytes, why)) {
    case FileRead::Read: break;
    case FileRead::Missing: FatalError(model.fileName + ": cannot open " + path + " (" + std::strerror(ENOENT) + ")");
    case FileRead::Failed: FatalError(model.fileName + ": " + why);
    }
    std::string error;
    if (!ParseMacModel(bytes, model, error)) FatalError(model.fileName + ": " + error);
}

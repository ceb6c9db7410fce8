// Model file writer and checking reader.
#include "tools/forge/scenes/mac_format.h"

#include <bit>
#include <cmath>

namespace forge3d {

namespace {

// Appends v as four bytes, lowest first. For example, 0x01020304 is written as 04 03 02 01. This
// is the order that Reader::I32 reassembles.
void Le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Writes the float's bit pattern unchanged, so NaN and infinities are written as they are.
// ParseMacFile rejects those when it reads them back.
void LeFloat(std::vector<uint8_t>& out, float v) { Le32(out, std::bit_cast<uint32_t>(v)); }

// Walks the byte span forward from offset. Each read either advances offset past the bytes it
// used, or leaves offset and sets the caller's error string. The error string is held by
// reference, so it must outlive the Reader.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
    std::string& error;

    bool Take(size_t size, const std::string& what, const uint8_t*& p) {
        // The check compares the bytes left with size instead of computing offset + size, so a
        // huge size cannot wrap round. Offset never passes bytes.size(), so the subtraction cannot
        // underflow. A size of 0 always succeeds.
        if (bytes.size() - offset < size) {
            error = "the file ends inside " + what + " (offset " + std::to_string(offset) + ")";
            return false;
        }
        p = bytes.data() + offset;
        offset += size;
        return true;
    }
    bool U8(const std::string& what, uint8_t& v) {
        const uint8_t* p;
        if (!Take(1, what, p)) return false;
        v = *p;
        return true;
    }
    bool I32(const std::string& what, int32_t& v) {
        const uint8_t* p;
        if (!Take(4, what, p)) return false;
        // Rebuilds the value lowest byte first, the inverse of Le32. Bytes with the top bit set in
        // the last byte give a negative result; for example, FF FF FF FF reads as -1, which the
        // count checks then reject.
        v = static_cast<int32_t>(p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
        return true;
    }
    bool Float(const std::string& what, float& v) {
        int32_t bits;
        // Reads the bits through I32, so a short file gets the same "ends inside" message. A NaN
        // or infinity fails with its own message, after the four bytes have already been consumed.
        if (!I32(what, bits)) return false;
        v = std::bit_cast<float>(bits);
        if (!std::isfinite(v)) {
            error = what + " is not a finite number";
            return false;
        }
        return true;
    }
};

}  // namespace

// Lays the data out in exactly the order ParseMacFile reads it: the count; then, per object, the
// name length byte, the name bytes, the point count, the triangle count, 24 bytes per point and 36
// per triangle. Counts and indices are written as given; the kMac limits are checked only by the
// reader.
std::vector<uint8_t> WriteMacFile(const std::vector<MacFileObject>& objects) {
    std::vector<uint8_t> out;
    Le32(out, static_cast<uint32_t>(objects.size()));
    for (const MacFileObject& o : objects) {
        // The name must fit a single length byte, so only its first 255 bytes are written. For
        // example, a 300-byte name is stored as 255 bytes.
        const size_t length = o.name.size() < 256 ? o.name.size() : 255;
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), o.name.begin(), o.name.begin() + static_cast<long>(length));
        Le32(out, static_cast<uint32_t>(o.points.size()));
        Le32(out, static_cast<uint32_t>(o.triangles.size()));
        for (const MacFilePoint& p : o.points) {
            for (float c : p.position) LeFloat(out, c);
            for (float c : p.normal) LeFloat(out, c);
        }
        for (const MacFileTriangle& t : o.triangles) {
            for (int32_t i : t.points) Le32(out, static_cast<uint32_t>(i));
            // Each corner's u is followed by its v (u0 v0 u1 v1 u2 v2), matching the reader's
            // loop.
            for (int k = 0; k < 3; ++k) LeFloat(out, t.u[static_cast<size_t>(k)]), LeFloat(out, t.v[static_cast<size_t>(k)]);
        }
    }
    return out;
}

// Clears objects first. On failure, objects keeps the objects read completely before the failing
// one, and error names the failing object and field.
bool ParseMacFile(std::span<const uint8_t> bytes, std::vector<MacFileObject>& objects, std::string& error) {
    objects.clear();
    Reader in{bytes, 0, error};
    int32_t count;
    if (!in.I32("the object count", count)) return false;
    // The count is read as signed, so a damaged count with the top bit set shows up as negative
    // and is reported instead of being looped over.
    if (count < 0 || count > kMacMaxObjects) {
        error = "object count " + std::to_string(count) + " is outside 0 ... " + std::to_string(kMacMaxObjects);
        return false;
    }
    for (int32_t k = 0; k < count; ++k) {
        // Objects are numbered from 1 in messages, while points and triangles are numbered from 0.
        const std::string what = "object " + std::to_string(k + 1);
        MacFileObject object;
        uint8_t nameLength;
        const uint8_t* name;
        // A zero name length takes no bytes and gives an empty name.
        if (!in.U8(what + " name length", nameLength) || !in.Take(nameLength, what + " name", name)) return false;
        object.name.assign(reinterpret_cast<const char*>(name), nameLength);
        int32_t points, triangles;
        if (!in.I32(what + " point count", points) || !in.I32(what + " triangle count", triangles)) return false;
        if (points < 0 || points > kMacMaxPoints) {
            error = what + " point count " + std::to_string(points) + " is outside 0 ... " + std::to_string(kMacMaxPoints);
            return false;
        }
        if (triangles < 0 || triangles > kMacMaxTriangles) {
            error = what + " triangle count " + std::to_string(triangles) + " is outside 0 ... " +
                    std::to_string(kMacMaxTriangles);
            return false;
        }
        // 24 bytes a point, 36 a triangle: the counts must fit what is left before anything is allocated.
        const size_t left = bytes.size() - in.offset;
        // The first test guarantees that 24 × points does not exceed left, so the subtraction in
        // the second test cannot underflow. For example, with 100 bytes left, 4 points use 96
        // bytes, leaving 4, so any triangle count above 0 fails.
        if (left / 24 < static_cast<size_t>(points) || (left - 24 * size_t(points)) / 36 < static_cast<size_t>(triangles)) {
            error = what + " has " + std::to_string(points) + " points and " + std::to_string(triangles) +
                    " triangles, more than the " + std::to_string(left) + " bytes left hold";
            return false;
        }
        // The resize comes only after the size check, so a damaged count cannot allocate more
        // elements than the remaining bytes could fill.
        object.points.resize(static_cast<size_t>(points));
        for (int32_t i = 0; i < points; ++i) {
            MacFilePoint& p = object.points[static_cast<size_t>(i)];
            const std::string field = what + " point " + std::to_string(i);
            for (float& c : p.position)
                if (!in.Float(field + " position", c)) return false;
            for (float& c : p.normal)
                if (!in.Float(field + " normal", c)) return false;
        }
        object.triangles.resize(static_cast<size_t>(triangles));
        for (int32_t i = 0; i < triangles; ++i) {
            MacFileTriangle& t = object.triangles[static_cast<size_t>(i)];
            const std::string field = what + " triangle " + std::to_string(i);
            for (int32_t& index : t.points) {
                if (!in.I32(field + " index", index)) return false;
                // Indices are 0-based and refer only to this object's points. For example, with 3
                // points the valid indices are 0, 1 and 2.
                if (index < 0 || index >= points) {
                    error = field + " uses point " + std::to_string(index) + " of " + std::to_string(points);
                    return false;
                }
            }
            for (int c = 0; c < 3; ++c)
                if (!in.Float(field + " u", t.u[static_cast<size_t>(c)]) || !in.Float(field + " v", t.v[static_cast<size_t>(c)]))
                    return false;
        }
        // An object is added only once all of its fields have passed their checks.
        objects.push_back(std::move(object));
    }
    // Extra bytes are an error, so the span must hold exactly one file and nothing after it.
    if (in.offset != bytes.size()) {
        error = std::to_string(bytes.size() - in.offset) + " bytes follow the last object";
        return false;
    }
    return true;
}

}  // namespace forge3d

// LWOB and ".3d" writers, in-memory files and capture hooks for the scene tests.
#include "fixtures.h"

#include <bit>

#include "scene/hooks.h"
#include "scene/mesh.h"

// Shared state that SceneTest::SetUp clears: memoryFiles holds what readMemoryFile serves,
// warnings collects each message passed to captureWarning, and filesAsked records every name asked
// of the reader, found or not.
std::map<std::string, Bytes> memoryFiles;
std::vector<std::string> warnings;
std::vector<std::string> filesAsked;

// High byte first, so 0x1234 is written as 12 34.
void putBe16(Bytes& out, uint16_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// Writes the high 16 bits, then the low 16 bits, so 0x01020304 becomes 01 02 03 04.
void putBe32(Bytes& out, uint32_t value) {
    putBe16(out, uint16_t(value >> 16));
    putBe16(out, uint16_t(value));
}

// Copies the float's bit pattern into putBe32 without any numeric conversion, so a reader sees
// exactly these bits.
void putBeFloat(Bytes& out, float value) { putBe32(out, std::bit_cast<uint32_t>(value)); }

// The padding test looks at the size of all of out, not only the text. It keeps out even only if
// out was even before. On an empty out, "ab" gives a b 0 plus one pad byte (4 bytes), while "abc"
// gives a b c 0 with no pad.
void putPaddedText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    if (out.size() % 2) out.push_back(0);
}

SubChunk Flag(uint16_t bits) {
    Bytes b;
    putBe16(b, bits);
    return {"FLAG", b};
}
SubChunk Colr() { return {"COLR", {200, 100, 50, 0}}; }
SubChunk Text(const std::string& id, const std::string& text) {
    Bytes b;
    putPaddedText(b, text);
    return {id, b};
}
SubChunk Tflg(uint16_t bits) {
    Bytes b;
    putBe16(b, bits);
    return {"TFLG", b};
}
// Twelve bytes: x, y and z as big-endian floats.
SubChunk Vec(const std::string& id, Vec3 v) {
    Bytes b;
    putBeFloat(b, v.x);
    putBeFloat(b, v.y);
    putBeFloat(b, v.z);
    return {id, b};
}
SubChunk Number(const std::string& id, float f) {
    Bytes b;
    putBeFloat(b, f);
    return {id, b};
}

// The ID is copied as given, and its length is not checked, so an ID that is not 4 characters
// shifts every later byte. The data gets no pad byte. Tests also call this directly to write
// malformed chunk bodies.
LwoWriter& LwoWriter::chunk(const std::string& id, const Bytes& data) {
    body.insert(body.end(), id.begin(), id.end());
    putBe32(body, uint32_t(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    return *this;
}

// Twelve bytes per point, so the PNTS length is 12 times the point count.
LwoWriter& LwoWriter::points(const std::vector<Vec3>& points) {
    Bytes b;
    for (Vec3 p : points) {
        putBeFloat(b, p.x);
        putBeFloat(b, p.y);
        putBeFloat(b, p.z);
    }
    return chunk("PNTS", b);
}

LwoWriter& LwoWriter::surfaces(const std::vector<std::string>& names) {
    Bytes b;
    for (const std::string& name : names) putPaddedText(b, name);
    return chunk("SRFS", b);
}

// Each polygon is written as a 16-bit corner count, 16-bit indices, then a 16-bit surface number.
// The casts let tests write values a reader must reject: 256 corners still fits, and surface -1 is
// written as FF FF.
LwoWriter& LwoWriter::polygons(const std::vector<LwoPolygon>& polygons) {
    Bytes b;
    for (const LwoPolygon& polygon : polygons) {
        putBe16(b, uint16_t(polygon.corners.size()));
        for (uint16_t c : polygon.corners) putBe16(b, c);
        putBe16(b, uint16_t(polygon.surface));
    }
    return chunk("POLS", b);
}

// SURF data is the padded name followed by each sub-chunk as a 4-byte ID, a 16-bit length and its
// data. Sub-chunk data is not padded.
LwoWriter& LwoWriter::surf(const std::string& name, const std::vector<SubChunk>& subChunks) {
    Bytes b;
    putPaddedText(b, name);
    for (const SubChunk& sub : subChunks) {
        b.insert(b.end(), sub.id.begin(), sub.id.end());
        putBe16(b, uint16_t(sub.data.size()));
        b.insert(b.end(), sub.data.begin(), sub.data.end());
    }
    return chunk("SURF", b);
}

// The FORM length counts the 4 LWOB bytes plus the body, but not FORM or the length field. An
// empty writer yields 12 bytes with length 4.
Bytes LwoWriter::bytes() const {
    Bytes out = {'F', 'O', 'R', 'M'};
    putBe32(out, uint32_t(body.size() + 4));
    out.insert(out.end(), {'L', 'W', 'O', 'B'});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

namespace {

// Little-endian counterparts, low byte first, used only by CompiledFile.
void putLe16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void putLe32(Bytes& out, uint32_t v) {
    putLe16(out, uint16_t(v));
    putLe16(out, uint16_t(v >> 16));
}
void putLeFloat(Bytes& out, float f) { putLe32(out, std::bit_cast<uint32_t>(f)); }

}  // namespace

// The layout is three 32-bit counts, then each surface record, then 12 bytes per point, then the
// polygons. A surface record is a flags byte, three floats of 0.5, and the texture name with one
// zero byte but no padding when flags & 2 is nonzero.
Bytes CompiledFile(const std::vector<CompiledSurfaceSpec>& surfaces, const std::vector<Vec3>& points,
                   const std::vector<CompiledPolygonSpec>& polygons) {
    Bytes out;
    putLe32(out, uint32_t(surfaces.size()));
    putLe32(out, uint32_t(points.size()));
    putLe32(out, uint32_t(polygons.size()));
    for (const CompiledSurfaceSpec& s : surfaces) {
        out.push_back(s.flags);
        for (int i = 0; i < 3; ++i) putLeFloat(out, 0.5f);
        if (s.flags & 2) {
            out.insert(out.end(), s.texture.begin(), s.texture.end());
            out.push_back(0);
        }
    }
    for (Vec3 p : points) {
        putLeFloat(out, p.x);
        putLeFloat(out, p.y);
        putLeFloat(out, p.z);
    }
    // The corner count is stored in one byte, so 256 would be written as 0. The uv floats are
    // written as given, with their length not tied to the corner count.
    for (const CompiledPolygonSpec& p : polygons) {
        out.push_back(uint8_t(p.corners.size()));
        out.push_back(0xEE);
        putLe16(out, uint16_t(p.surface));
        for (uint16_t c : p.corners) putLe16(out, c);
        for (float f : p.uv) putLeFloat(out, f);
    }
    return out;
}

namespace {

// Logs the name before the lookup, so misses are recorded too. A miss sets *error when error is
// non-null and returns nullopt. A hit returns a copy of the stored bytes.
std::optional<Bytes> readMemoryFile(std::string_view name, std::string* error) {
    filesAsked.emplace_back(name);
    auto found = memoryFiles.find(std::string(name));
    if (found == memoryFiles.end()) {
        if (error) *error = "not in the test's files";
        return std::nullopt;
    }
    return found->second;
}

void captureWarning(const std::string& message) { warnings.push_back(message); }

}  // namespace

// Clears all shared state and the surface table before installing the hooks, so nothing from an
// earlier test carries over. The texture loader is set to none.
void SceneTest::SetUp() {
    memoryFiles.clear();
    warnings.clear();
    filesAsked.clear();
    ClearSurfaceTable();
    ClearRecordedTextures();
    SetSceneFileReader(readMemoryFile);
    SetWarningSink(captureWarning);
    SetTextureLoader(nullptr);
}

// Unhooks the reader and the warning sink so they stop pointing at this file's globals once the
// test ends.
void SceneTest::TearDown() {
    SetSceneFileReader(nullptr);
    SetWarningSink(nullptr);
    SetTextureLoader(nullptr);
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Points past the fourth are placed at (i, 2, 0), so SquareObject(6) adds (4,2,0) and (5,2,0),
// which no polygon uses. The resize trims the list when pointCount is below 4.
Bytes SquareObject(int pointCount) {
    std::vector<Vec3> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 4; i < pointCount; ++i) points.push_back({float(i), 2, 0});
    points.resize(pointCount);
    return LwoWriter()
        .points(points)
        .surfaces({"Skin"})
        .polygons({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}})
        .surf("Skin", {Colr(), Flag(4)})
        .bytes();
}

// The model file format: what is written reads back, and damaged files are refused with the
// field that is wrong.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "tools/forge/scenes/mac_format.h"

using namespace forge3d;

namespace {

// Two objects with different counts and one empty name. The first is a 4-point, 2-triangle quad
// and the second a 3-point, 1-triangle object. Each triangle is given as its point indices, its u
// per corner and its v per corner.
std::vector<MacFileObject> TwoObjects() {
    MacFileObject a;
    a.name = "head";
    a.points = {{{0, 0, 0}, {0, 0, -1}}, {{10, 0, 0}, {0, 0, -1}}, {{0, 10, 0}, {0, 0, -1}}, {{10, 10, 0}, {0, 0, -1}}};
    a.triangles = {{{0, 1, 2}, {0, 1, 0}, {0, 0, 1}}, {{1, 3, 2}, {1, 1, 0}, {0, 1, 1}}};
    MacFileObject b;
    b.name = "";
    b.points = {{{1, 2, 3}, {1, 0, 0}}, {{4, 5, 6}, {0, 1, 0}}, {{7, 8, 9}, {0, 0, 1}}};
    b.triangles = {{{2, 1, 0}, {0.25f, 0.5f, 0.75f}, {0.125f, 0.375f, 0.625f}}};
    return {a, b};
}

// Overwrites four bytes little-endian starting at at. It does not grow b, so at + 3 must already
// lie inside it.
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

TEST(MacFormat, WrittenModelReadsBackFieldByField) {
    const auto objects = TwoObjects();
    const std::vector<uint8_t> bytes = WriteMacFile(objects);
    // 4 + (1 + 4 + 4 + 4 * 4 + 4 + 2 * 36 ... ): the layout is packed little-endian.
    EXPECT_EQ(bytes.size(), 4 + (1 + 4 + 4 + 4 + 4 * 24 + 2 * 36) + (1 + 0 + 4 + 4 + 3 * 24 + 1 * 36));
    // Byte 0 is the low byte of the little-endian object count, 2. The count takes bytes 0–3, so
    // the one-byte name length lands at 4. It is followed by "head" at 5–8, the point count at 9
    // and the triangle count at 13.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[4], 4);  // the first name's length
    std::vector<MacFileObject> back;
    std::string error;
    ASSERT_TRUE(ParseMacFile(bytes, back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "head");
    EXPECT_EQ(back[1].name, "");
    for (size_t o = 0; o < 2; ++o) {
        ASSERT_EQ(back[o].points.size(), objects[o].points.size());
        ASSERT_EQ(back[o].triangles.size(), objects[o].triangles.size());
        for (size_t i = 0; i < objects[o].points.size(); ++i) {
            EXPECT_EQ(back[o].points[i].position, objects[o].points[i].position);
            EXPECT_EQ(back[o].points[i].normal, objects[o].points[i].normal);
        }
        for (size_t i = 0; i < objects[o].triangles.size(); ++i) {
            EXPECT_EQ(back[o].triangles[i].points, objects[o].triangles[i].points);
            EXPECT_EQ(back[o].triangles[i].u, objects[o].triangles[i].u);
            EXPECT_EQ(back[o].triangles[i].v, objects[o].triangles[i].v);
        }
    }
    // The triangle's corners come before its six numbers, u and v interleaved per corner.
    const size_t firstTriangle = 4 + 1 + 4 + 4 + 4 + 4 * 24;
    EXPECT_EQ(bytes[firstTriangle + 4], 1);  // second index of the first triangle
    float v0;
    // Corner 0's v sits 4 bytes after u0, and u1 4 bytes after that. The first triangle has u {0,
    // 1, 0} and v {0, 0, 1}, so the layout must give 0 at +16 and 1 at +20. If u and v were stored
    // as two runs of three, +16 would hold u1 = 1 and +20 would hold u2 = 0.
    std::memcpy(&v0, &bytes[firstTriangle + 12 + 4], 4);
    EXPECT_EQ(v0, 0.0f);
    float u1;
    std::memcpy(&u1, &bytes[firstTriangle + 12 + 8], 4);
    EXPECT_EQ(u1, 1.0f);
}

TEST(MacFormat, DamagedFilesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = WriteMacFile(TwoObjects());
    // The good file is 302 bytes. The first object takes 181 of them, 1 + 4 + 4 + 4 + 96 + 72,
    // after the 4-byte count, and the second takes 117. Its first triangle starts at 17 + 96 =
    // 113.
    const size_t firstPoints = 4 + 1 + 4 + 4 + 4;                // object 1's first point
    const size_t firstTriangle = firstPoints + 4 * 24;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    // The offsets follow the layout above: 0 is the object count, 9 the first point count and 13
    // the first triangle count. Read as signed, 0xFFFFFFFF is -1 and 0x80000000 is -2147483648.
    // Resizing to 7 bytes cuts inside "head". Writing 4 into the second index reaches past the
    // quad's points 0–3. Dropping 3 bytes ends the file inside the second object's only triangle.
    // An object count of 3 makes the parser look for a third object after the last byte.
    const Case cases[] = {
        {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, "ends inside the object count"},
        {"negative object count", [](std::vector<uint8_t>& b) { PutLe32(b, 0, 0xFFFFFFFF); }, "object count -1"},
        {"too many objects", [](std::vector<uint8_t>& b) { PutLe32(b, 0, 100000); }, "object count 100000"},
        {"name past the end", [](std::vector<uint8_t>& b) { b.resize(7); }, "object 1 name"},
        {"negative point count", [](std::vector<uint8_t>& b) { PutLe32(b, 9, 0x80000000); }, "point count -2147483648"},
        {"counts larger than the file", [](std::vector<uint8_t>& b) { PutLe32(b, 9, 1000); }, "more than the"},
        {"negative triangle count", [](std::vector<uint8_t>& b) { PutLe32(b, 13, uint32_t(-5)); }, "triangle count -5"},
        {"index past the points", [=](std::vector<uint8_t>& b) { PutLe32(b, firstTriangle + 4, 4); }, "uses point 4 of 4"},
        {"negative index", [=](std::vector<uint8_t>& b) { PutLe32(b, firstTriangle, uint32_t(-1)); }, "uses point -1"},
        {"position not a number",
         [=](std::vector<uint8_t>& b) { PutLe32(b, firstPoints + 4, std::bit_cast<uint32_t>(NAN)); },
         "object 1 point 0 position is not a finite number"},
        {"infinite texture coordinate",
         [=](std::vector<uint8_t>& b) { PutLe32(b, firstTriangle + 12, std::bit_cast<uint32_t>(INFINITY)); },
         "triangle 0 u is not a finite"},
        {"cut inside a triangle", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }, "object 2 has 3 points and 1 triangles"},
        {"bytes after the last object", [](std::vector<uint8_t>& b) { b.push_back(0); }, "1 bytes follow"},
        {"second object missing", [](std::vector<uint8_t>& b) { PutLe32(b, 0, 3); }, "ends inside object 3"},
    };
    std::vector<MacFileObject> objects;
    std::string error;
    // Parsing the intact file first shows that each refusal below comes from its damage alone.
    // Each case damages a fresh copy, so the damages never add up.
    ASSERT_TRUE(ParseMacFile(good, objects, error));
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        EXPECT_FALSE(ParseMacFile(bad, objects, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": \"" << error << "\"";
    }
}

TEST(MacFormat, EveryTruncationIsRefused) {
    const std::vector<uint8_t> good = WriteMacFile(TwoObjects());
    std::vector<MacFileObject> objects;
    std::string error;
    // Covers every proper prefix, from 0 bytes up to one short of the whole file. The full length
    // is left out because it parses.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(ParseMacFile(cut, objects, error)) << n << " bytes";
    }
}

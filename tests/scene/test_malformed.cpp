// Malformed objects, compiled meshes and scenes: each is rejected with a message naming the
// file and the reason, never read outside its data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "platform/failure.h"
#include "scene/object.h"
#include "scene/scene.h"

namespace {

using ::testing::HasSubstr;

// A case passes only if load throws ShowFailure and its message contains both file and reason as
// substrings.
struct RejectCase {
    const char* what;
    std::function<void()> load;
    std::string file;    // named in the message
    std::string reason;  // part of the message
};

// Each builder captures its input by value, so the case array can be built before anything runs
// and every load starts from a fresh Mesh or Scene.
std::function<void()> Object(Bytes bytes) {
    return [bytes] {
        Mesh mesh;
        parseObject(bytes, "bad.lwo", mesh);
    };
}

std::function<void()> Compiled(Bytes bytes) {
    return [bytes] {
        Mesh mesh;
        parseCompiledMesh(bytes, "bad.3d", mesh);
    };
}

// Parsed under the name "bad.lws", which every scene case then expects in its message.
std::function<void()> SceneText(std::string text) {
    return [text] {
        Scene scene;
        parseScene(scene, text, "bad.lws");
    };
}

// drop must not exceed the size, because size - drop is unsigned. Cut(SquareObject(), 3) leaves
// the final SURF chunk 3 bytes short of its stated length.
Bytes Cut(Bytes bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// A square with the given polygons on surface "S".
Bytes WithPolygons(const std::vector<LwoPolygon>& polygons) {
    // Four points and the single name "S", so point indices 0 to 3 and surface 1 are the only
    // valid values.
    return LwoWriter().points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).surfaces({"S"}).polygons(polygons).bytes();
}

// One point and SRFS "S" come before the raw SURF chunk, so only the SURF content is malformed.
Bytes WithSurf(const Bytes& surfData) {
    return LwoWriter().points({{0, 0, 0}}).surfaces({"S"}).chunk("SURF", surfData).bytes();
}

// Starts with "S" and its terminator, already an even 2 bytes. The stated length is independent of
// the data, so RawSurf("FLAG", 8, {0, 4}) claims 8 bytes but supplies only 2.
Bytes RawSurf(const std::string& id, uint16_t length, const Bytes& data) {
    Bytes b = {'S', 0};
    for (char c : id) b.push_back(uint8_t(c));
    putBe16(b, length);
    for (uint8_t byte : data) b.push_back(byte);
    return b;
}

// Only the 12-byte header, with each count little-endian. Negative counts go through uint32_t, so
// -1 is written as FF FF FF FF.
Bytes Compiled3d(int32_t surfaces, int32_t points, int32_t polygons) {
    Bytes b;
    for (int32_t v : {surfaces, points, polygons})
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return b;
}

// kTriangle has 3 points, so index 3 is one past the end. kKey supplies the five zero fields that
// complete a six-value key line after "0 ".
const std::vector<Vec3> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::string kKey = "0 0 0 0 0\n";

// The block starts right after "ObjectMotion (unnamed)" on a null object, so its first line gives
// the channel and key counts, e.g. "10 1".
std::string Motion(const std::string& block) { return "AddNullObject\nObjectMotion (unnamed)\n" + block; }

// Object i (for i of 2 or more) is parented to object i-1, so in Chain(n) the last object has n-1
// ancestors. Chain(34) gives 33, one past the 32 allowed. In Chain(33), object 33 has 32, so a
// light parented to it has 33.
std::string Chain(int objects) {
    std::string text = "AddNullObject\n";
    for (int i = 2; i <= objects; ++i) text += "AddNullObject\nParentObject " + std::to_string(i - 1) + "\n";
    return text;
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

class Malformed : public SceneTest {};

TEST_F(Malformed, InputsAreRejectedWithTheirReason) {
    // tooMany has 256 corners, one past the allowed 1 to 255. names holds 129 distinct names, n0
    // to n128, one past 128.
    std::vector<LwoPolygon> tooMany = {{std::vector<uint16_t>(256, 0), 1}};
    std::vector<std::string> names(129, "n");
    for (size_t i = 0; i < names.size(); ++i) names[i] += std::to_string(i);
    // The y field is written as raw bits with putBe32 rather than putBeFloat, so the reader sees
    // exactly that pattern.
    Bytes nanPoint;
    putBeFloat(nanPoint, 0);
    putBe32(nanPoint, 0x7FC00000);
    putBeFloat(nanPoint, 0);

    // six.lwo and four.lwo form a morph pair where the target has fewer points. big.lwo has 60000
    // points: 9 loads make 540000, over 524288, where 8 would make 480000. 18 bones times 60000 is
    // 1080000, over 1048576, where 17 would give 1020000.
    memoryFiles["four.lwo"] = SquareObject(4);
    memoryFiles["six.lwo"] = SquareObject(6);
    memoryFiles["big.lwo"] = SquareObject(60000);

    // One example case: "polygon past the POLS end" writes count 3 but only indices 0 and 1 before
    // the chunk ends. In "POLS ends inside a count", the chunk holds a single byte, less than one
    // 16-bit count.
    const RejectCase cases[] = {
        // LightWave objects
        {"shorter than the form header", Object({'F', 'O', 'R', 'M', 0, 0}), "bad.lwo", "too short"},
        {"chunk past the end", Object(Cut(SquareObject(), 3)), "bad.lwo", "past the end of the file"},
        {"two PNTS chunks", Object(LwoWriter().points(kTriangle).points(kTriangle).bytes()), "bad.lwo", "more than one PNTS"},
        {"two POLS chunks", Object(LwoWriter().polygons({}).polygons({}).bytes()), "bad.lwo", "more than one POLS"},
        {"two SRFS chunks", Object(LwoWriter().surfaces({"a"}).surfaces({"b"}).bytes()), "bad.lwo", "more than one SRFS"},
        {"polygon past the POLS end", Object(LwoWriter().points(kTriangle).chunk("POLS", {0, 3, 0, 0, 0, 1}).bytes()), "bad.lwo", "past the end of the POLS"},
        {"POLS ends inside a count", Object(LwoWriter().points(kTriangle).chunk("POLS", {0}).bytes()), "bad.lwo", "ends inside polygon 1"},
        {"polygon without corners", Object(WithPolygons({{{}, 1}})), "bad.lwo", "0 corners"},
        {"polygon of 256 corners", Object(WithPolygons(tooMany)), "bad.lwo", "256 corners; 1 to 255"},
        {"point index past the points", Object(WithPolygons({{{0, 1, 4}, 1}})), "bad.lwo", "uses point 4 of 4"},
        {"surface number 0", Object(WithPolygons({{{0, 1, 2}, 0}})), "bad.lwo", "has surface 0"},
        {"surface number past the names", Object(WithPolygons({{{0, 1, 2}, 2}})), "bad.lwo", "has surface 2"},
        {"negative (detail) surface number", Object(WithPolygons({{{0, 1, 2}, -1}})), "bad.lwo", "has surface -1"},
        {"polygons without SRFS", Object(LwoWriter().points(kTriangle).polygons({{{0, 1, 2}, 1}}).bytes()), "bad.lwo", "has surface 1"},
        {"more than 128 surfaces", Object(LwoWriter().surfaces(names).bytes()), "bad.lwo", "more than 128 surfaces"},
        {"unterminated SRFS name", Object(LwoWriter().chunk("SRFS", {'a', 'b'}).bytes()), "bad.lwo", "not terminated"},
        {"SURF name not in SRFS", Object(LwoWriter().surfaces({"S"}).surf("T", {Flag(4)}).bytes()), "bad.lwo", "not among the SRFS"},
        {"SURF before SRFS", Object(LwoWriter().surf("S", {Flag(4)}).surfaces({"S"}).bytes()), "bad.lwo", "not among the SRFS"},
        {"unterminated SURF name", Object(WithSurf({'S'})), "bad.lwo", "not terminated"},
        {"sub-chunk past the SURF end", Object(WithSurf(RawSurf("FLAG", 8, {0, 4}))), "bad.lwo", "runs past the end of its SURF"},
        {"sub-chunk header cut", Object(WithSurf({'S', 0, 'F', 'L'})), "bad.lwo", "inside a sub-chunk header"},
        {"TSIZ too short", Object(WithSurf(RawSurf("TSIZ", 4, {0, 0, 0, 0}))), "bad.lwo", "needs 12"},
        {"FLAG too short", Object(WithSurf(RawSurf("FLAG", 0, {}))), "bad.lwo", "needs 2"},
        {"unterminated CTEX text", Object(WithSurf(RawSurf("CTEX", 2, {'a', 'b'}))), "bad.lwo", "not terminated"},
        {"point that is not a number", Object(LwoWriter().chunk("PNTS", nanPoint).bytes()), "bad.lwo", "not a finite"},
        // Compiled meshes
        {"header cut", Compiled({1, 0, 0, 0, 0}), "bad.3d", "ends inside the header"},
        {"151 surfaces", Compiled(Compiled3d(151, 0, 0)), "bad.3d", "151 surfaces"},
        {"negative surface count", Compiled(Compiled3d(-1, 0, 0)), "bad.3d", "-1 surfaces"},
        {"negative point count", Compiled(Compiled3d(0, -5, 0)), "bad.3d", "-5 points"},
        {"65536 points", Compiled(Compiled3d(0, 65536, 0)), "bad.3d", "65536 points"},
        {"more polygons than data", Compiled(Compiled3d(0, 0, 1000)), "bad.3d", "too short"},
        {"surface record cut", Compiled(Cut(CompiledFile({{1, ""}}, {}, {}), 2)), "bad.3d", "ends inside a surface record"},
        {"unterminated texture name", Compiled(Cut(CompiledFile({{2, "wood"}}, {}, {}), 1)), "bad.3d", "texture name"},
        {"polygon surface 0", Compiled(CompiledFile({{1, ""}}, kTriangle, {{{0, 1, 2}, {0, 0, 0, 0, 0, 0}, 0}})), "bad.3d", "has surface 0"},
        {"polygon surface past the count", Compiled(CompiledFile({{1, ""}}, kTriangle, {{{0, 1, 2}, {0, 0, 0, 0, 0, 0}, 2}})), "bad.3d", "has surface 2"},
        {"compiled index past the points", Compiled(CompiledFile({{1, ""}}, kTriangle, {{{0, 1, 3}, {0, 0, 0, 0, 0, 0}, 1}})), "bad.3d", "uses point 3 of 3"},
        {"compiled polygon without corners", Compiled(CompiledFile({{1, ""}}, kTriangle, {{{}, {}, 1}, {{0, 1, 2}, {0, 0, 0, 0, 0, 0}, 1}})), "bad.3d", "0 corners"},
        {"compiled polygon cut", Compiled(Cut(CompiledFile({{1, ""}}, kTriangle, {{{0, 1, 2}, {0, 0, 0, 0, 0, 0}, 1}}), 4)), "bad.3d", "ends inside a polygon record"},
        // Motions
        {"10 channels", SceneText(Motion("10 1\n")), "bad.lws", "10 channels"},
        {"0 channels", SceneText(Motion("0 1\n")), "bad.lws", "0 channels"},
        {"more keys than the text holds", SceneText(Motion("1 1000000\n0 0 0 0 0 0\nEndBehavior 1\n")), "bad.lws", "more than the file holds"},
        {"text ends inside the keys", SceneText(Motion("1 2\n0 " + kKey + "1 0 0" + std::string(30, ' '))), "bad.lws", "line 5: the file ends"},
        {"key frames not increasing", SceneText(Motion("1 2\n0 5 0 0 0 0\n1 5 0 0 0 0\nEndBehavior 1\n")), "bad.lws", "key frame 5 does not follow frame 5"},
        {"key frames decreasing", SceneText(Motion("1 2\n0 5 0 0 0 0\n1 2 0 0 0 0\nEndBehavior 1\n")), "bad.lws", "key frame 2 does not follow frame 5"},
        {"repeat ending at frame 0", SceneText(Motion("1 2\n0 -5 0 0 0 0\n1 0 0 0 0 0\nEndBehavior 2\n")), "bad.lws", "ends at frame 0"},
        {"end behaviour 3", SceneText(Motion("1 1\n0 0 0 0 0 0\nEndBehavior 3\n")), "bad.lws", "end behaviour 3"},
        {"no EndBehavior", SceneText(Motion("1 1\n0 0 0 0 0 0\n")), "bad.lws", "no EndBehavior"},
        {"negative key count", SceneText(Motion("1 -1\nEndBehavior 1\n")), "bad.lws", "-1 keys"},
        // A motion without its EndBehavior does not read on into the next item's motion.
        {"no EndBehavior before the next motion",
         SceneText(Motion("1 1\n0 0 0 0 0 0\n") + Motion("1 1\n0 0 0 0 0 0\nEndBehavior 1\n")), "bad.lws",
         "no EndBehavior before AddNullObject"},
        {"no EndBehavior before an envelope",
         SceneText(Motion("1 1\n0 0 0 0 0 0\nObjDissolve (envelope)\n1 1\n0 0 0 0 0 0\nEndBehavior 1\n")), "bad.lws",
         "no EndBehavior before ObjDissolve"},
        {"number overflowing a float", SceneText(Motion("1 1\n1e39 0 0 0 0 0\nEndBehavior 1\n")), "bad.lws", "\"1e39\""},
        // What a scene may ask: its length, loaded objects, bones times points.
        {"PreviewLastFrame -1", SceneText("PreviewFirstFrame 0\nPreviewLastFrame -1\n"), "bad.lws", "PreviewLastFrame -1 is not 0 to 65535"},
        {"PreviewLastFrame 65536", SceneText("PreviewFirstFrame 0\nPreviewLastFrame 65536\n"), "bad.lws", "65536"},
        {"objects of too many points", SceneText(Repeat("LoadObject big.lwo\n", 9)), "bad.lws", "objects hold more than 524288 points"},
        {"bones times points", SceneText("LoadObject big.lwo\n" + Repeat("AddBone\n", 18)), "bad.lws", "bones weigh more than 1048576"},
        {"word for a number", SceneText(Motion("1 1\n0 zero 0 0 0 0\nEndBehavior 1\n")), "bad.lws", "\"zero\""},
        {"number past 32 bits", SceneText(Motion("1 1\n0 4294967296 0 0 0 0\nEndBehavior 1\n")), "bad.lws", "4294967296"},
        {"infinite value", SceneText(Motion("1 1\ninf 0 0 0 0 0\nEndBehavior 1\n")), "bad.lws", "\"inf\""},
        {"envelope cut", SceneText("AddNullObject\nObjDissolve"), "bad.lws", "the file ends"},
        // Scene structure
        {"parent past the objects", SceneText("AddNullObject\nParentObject 2\n"), "bad.lws", "refers to object 2 of 1"},
        {"negative parent", SceneText("AddNullObject\nParentObject -1\n"), "bad.lws", "refers to object -1"},
        {"object is its own parent", SceneText("AddNullObject\nParentObject 1\n"), "bad.lws", "form a cycle"},
        {"two objects parent each other", SceneText("AddNullObject\nParentObject 2\nAddNullObject\nParentObject 1\n"), "bad.lws", "form a cycle"},
        {"object chain too deep", SceneText(Chain(34)), "bad.lws", "more than 32 ancestors"},
        {"light under too deep a chain", SceneText(Chain(33) + "AddLight\nParentObject 33\n"), "bad.lws", "light 1 has more than 32"},
        {"light parent past the objects", SceneText("AddNullObject\nAddLight\nParentObject 3\n"), "bad.lws", "refers to object 3 of 1"},
        {"bone parent past the bones", SceneText("AddNullObject\nAddBone\nParentObject 2\n"), "bad.lws", "refers to bone 2 of 1"},
        {"bones parent each other", SceneText("AddNullObject\nAddBone\nParentObject 2\nAddBone\nParentObject 1\n"), "bad.lws", "form a cycle"},
        {"bone before any object", SceneText("AddBone\n"), "bad.lws", "AddBone comes before any object"},
        {"falloff type 5", SceneText("AddNullObject\nBoneFalloffType 5\n"), "bad.lws", "falloff type 5"},
        {"morph target past the objects", SceneText("AddNullObject\nMorphTarget 4\n"), "bad.lws", "refers to object 4 of 1"},
        {"morph target with fewer points", SceneText("LoadObject six.lwo\nMorphTarget 2\nLoadObject four.lwo\n"), "bad.lws", "has fewer points"},
        {"light colour cut", SceneText("AddLight\nLightColor 255 255"), "bad.lws", "LightColor"},
        {"object path missing", SceneText("LoadObject"), "bad.lws", "the object path"},
    };
    // The surface table is cleared before each case, as SetUp does once per test, so surfaces
    // loaded by one case cannot affect the next.
    for (const RejectCase& c : cases) {
        ClearSurfaceTable();
        try {
            c.load();
            // Reached only when load returns normally. An exception other than ShowFailure is not
            // caught here and fails the test instead.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ShowFailure& failure) {
            // Matching is by substring, so file and reason need only appear somewhere in the
            // message.
            EXPECT_THAT(failure.what(), HasSubstr(c.file)) << c.what;
            EXPECT_THAT(failure.what(), HasSubstr(c.reason)) << c.what;
        }
    }
}

// Cut by 5 bytes, the last chunk runs past the end of the file. Only the substring "broken.lwo" is
// checked, so a message that also carries the directory part still matches.
TEST_F(Malformed, ObjectErrorsInsideASceneNameTheObjectFile) {
    memoryFiles["broken.lwo"] = Cut(SquareObject(), 5);
    Scene scene;
    try {
        parseScene(scene, "LoadObject Objects\\broken.lwo\n", "s.lws");
        FAIL() << "accepted";
    } catch (const ShowFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("broken.lwo"));
    }
}

// A polygon of more corners than the clipper holds (28 to 255) is left out with one warning;
// the rest of the object loads. In both forms.
TEST_F(Malformed, PolygonsOverTheClipLimitAreLeftOutWithAWarning) {
    // The second polygon has 28 corners, all point 1, and the fourth has 255, both over 27. The
    // first and third survive in order, giving two polygons and one warning that counts 2.
    const std::vector<LwoPolygon> polygons = {
        {{0, 1, 2}, 1}, {std::vector<uint16_t>(28, 1), 1}, {{0, 2, 3}, 1}, {std::vector<uint16_t>(255, 0), 1}};
    Mesh mesh;
    parseObject(WithPolygons(polygons), "wide.lwo", mesh);
    ASSERT_EQ(mesh.polygons.size(), 2u);
    EXPECT_EQ(mesh.polygons[0].vertices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(mesh.polygons[1].vertices, (std::vector<uint16_t>{0, 2, 3}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("wide.lwo: 2 polygons have more than 27 corners and are left out"));

    // Cleared so the compiled check counts only its own warning.
    warnings.clear();
    Mesh compiled;
    // The 28-corner polygon carries 56 uv floats, two per corner. It alone is dropped, so the
    // third polygon becomes index 1 and the warning uses the singular wording.
    parseCompiledMesh(CompiledFile({{1, ""}}, kTriangle,
                                   {{{0, 1, 2}, {0, 0, 0, 0, 0, 0}, 1},
                                    {std::vector<uint16_t>(28, 0), std::vector<float>(56, 0), 1},
                                    {{2, 1, 0}, {0, 0, 0, 0, 0, 0}, 1}}),
                      "wide.3d", compiled);
    ASSERT_EQ(compiled.polygons.size(), 2u);
    EXPECT_EQ(compiled.polygons[1].vertices, (std::vector<uint16_t>{2, 1, 0}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("wide.3d: 1 polygon has more than 27 corners and is left out"));
}

// A motion or envelope of 0 keys is read (last frame 0) and sets nothing; an underflowing
// number reads as C's conversion reads it.
TEST_F(Malformed, ZeroKeysAndUnderflowingNumbersAreRead) {
    // The first object has a motion of 9 channels, 0 keys and EndBehavior 2, which is accepted
    // even though a repeat ending at frame 0 with keys is rejected. It also has a dissolve
    // envelope of 1 channel and 0 keys. The second object's values underflow: 1e-400 becomes 0 and
    // -2e-45 stays a negative subnormal.
    Scene scene;
    parseScene(scene,
               "AddNullObject\nObjectMotion (unnamed)\n9\n0\nEndBehavior 2\n"
               "ObjDissolve (envelope)\n1\n0\nEndBehavior 1\n"
               "AddNullObject\nObjDissolve 1e-46\nPivotPoint -2e-45 1e-400 0\n",
               "zero.lws");
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_TRUE(scene.objects[0].motion.keys.empty());
    EXPECT_EQ(scene.objects[0].motion.lastFrame, 0);
    EXPECT_TRUE(scene.objects[0].dissolve.keys.empty());
    // The comparison is against strtof of the same text, so it holds whatever that conversion
    // yields on underflow.
    EXPECT_EQ(scene.objects[1].dissolve.keys[0].values[0], std::strtof("1e-46", nullptr));
    EXPECT_EQ(scene.objects[1].pivotPoint.x, std::strtof("-2e-45", nullptr));
    EXPECT_LT(scene.objects[1].pivotPoint.x, 0.0f);   // a subnormal, not zero
    EXPECT_EQ(scene.objects[1].pivotPoint.y, 0.0f);
    // There is no expectation here; the call shows that evaluating an empty motion at frame 10
    // completes.
    evaluateMotion(scene.objects[0].motion, 10.0f);   // nothing to evaluate, nothing read
}

// Three extra bytes are fewer than an 8-byte chunk header, a 4-byte ID plus a 32-bit length. The
// FORM length written by bytes() does not count them.
TEST_F(Malformed, TrailingBytesShorterThanAChunkHeaderAreIgnored) {
    Bytes file = SquareObject();
    file.insert(file.end(), {0, 0, 0});
    Mesh mesh;
    parseObject(file, "tail.lwo", mesh);
    EXPECT_EQ(mesh.polygons.size(), 2u);
}

}  // namespace

// LightWave object and compiled mesh loading: surface flags, textures, normals, the compiled
// form's flags and coordinates, and finding files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures.h"
#include "scene/hooks.h"
#include "scene/object.h"
#include "scene/scene.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One triangle on surface "Skin" with the given sub-chunks.
Mesh Triangle(const std::vector<SubChunk>& subChunks) {
    // The polygon's surface index 1 refers to the first name in the surface list, and it is stored
    // on the polygon as surface 0.
    const Bytes file = LwoWriter()
                           .points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                           .surfaces({"Skin"})
                           .polygons({{{0, 1, 2}, 1}})
                           .surf("Skin", subChunks)
                           .bytes();
    // The second argument is a name only; the bytes are parsed directly, without a file lookup.
    Mesh mesh;
    parseObject(file, "tri.lwo", mesh);
    return mesh;
}

struct FlagCase {
    const char* what;
    std::vector<SubChunk> subChunks;
    uint8_t flags;
};

// The SceneTest fixture supplies memoryFiles, filesAsked, warnings and the recorded texture names
// used below.
class ObjectTest : public SceneTest {};

// Flag bit 4 gives smooth and 256 double-sided. Without bit 4 the polygon is flat, and bit 2 adds
// outline; bits 1, 8 and 512 add nothing. VTRN must be above 0.5 to mark transparency, and COLR
// after it clears it. CTEX adds textured and RIMG adds reflection, but a later FLAG replaces the
// flags gathered so far.
TEST_F(ObjectTest, SurfaceSubChunksSetPolygonFlags) {
    const FlagCase cases[] = {
        {"smooth, double-sided", {Flag(4 | 256)}, POLY_SMOOTH | POLY_DOUBLE_SIDED},
        {"luminous only", {Flag(1)}, POLY_FLAT},
        {"outline", {Flag(2)}, POLY_FLAT | POLY_OUTLINE},
        {"smooth outline, other bits ignored", {Flag(4 | 2 | 8 | 512)}, POLY_SMOOTH | POLY_OUTLINE},
        {"VTRN 0.5 is not transparent", {Flag(4), Number("VTRN", 0.5f)}, POLY_SMOOTH},
        {"VTRN 0.51 is transparent", {Flag(4), Number("VTRN", 0.51f)}, POLY_SMOOTH | POLY_TRANSPARENT},
        {"COLR clears transparency", {Flag(4), Number("VTRN", 0.9f), Colr()}, POLY_SMOOTH},
        {"CTEX adds textured", {Flag(4), Text("CTEX", "Planar Image Map")}, POLY_SMOOTH | POLY_TEXTURED},
        {"FLAG after CTEX replaces it", {Text("CTEX", "Planar Image Map"), Flag(4)}, POLY_SMOOTH},
        {"RIMG adds reflection", {Flag(4), Text("RIMG", "chrome.tga")}, POLY_SMOOTH | POLY_REFLECTION},
        {"unknown sub-chunks are skipped", {Flag(4), Text("LUMI", "xyz"), Number("SPEC", 1)}, POLY_SMOOTH},
    };
    for (const FlagCase& c : cases) {
        // Surface entries survive from one parse to the next, so each case starts with a cleared
        // table to avoid inheriting the previous case's flags.
        ClearSurfaceTable();
        const Mesh mesh = Triangle(c.subChunks);
        ASSERT_EQ(mesh.polygons.size(), 1u);
        EXPECT_EQ(mesh.polygons[0].flags, c.flags) << c.what;
        EXPECT_EQ(mesh.polygons[0].surface, 0) << c.what;
    }
}

// Only the part after the last backslash is passed to the loader. A TIMG that follows RIMG loads
// nothing, while one after CTEX loads into the colour handle. Handles follow load order:
// chrome.tga gets 0 and skin.jpg gets 1. Without a FLAG sub-chunk the flat bit is never set.
TEST_F(ObjectTest, TextureImagesAreLoadedByFileNameInTheirContext) {
    const Mesh mesh = Triangle({Text("RIMG", "C:\\Images\\chrome.tga"), Text("TIMG", "C:\\Images\\ignored.tga"),
                                Text("CTEX", "Planar Image Map"), Text("TIMG", "Images\\skin.jpg")});
    EXPECT_THAT(RecordedTextureNames(), ElementsAre("chrome.tga", "skin.jpg"));
    EXPECT_EQ(mesh.polygons[0].reflectionTexture, 0);
    EXPECT_EQ(mesh.polygons[0].colourTexture, 1);
    EXPECT_EQ(mesh.polygons[0].flags, POLY_TEXTURED | POLY_REFLECTION);
}

// The second polygon uses surface index 2, the second surface "B". Handles follow load order, so
// a.tga gets 0 and b.tga gets 1.
TEST_F(ObjectTest, TextureContextCarriesAcrossSurfaces) {
    // "A" sets the colour context; "B"'s TIMG still loads into B's colour handle.
    const Bytes file = LwoWriter()
                           .points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                           .surfaces({"A", "B"})
                           .polygons({{{0, 1, 2}, 1}, {{0, 2, 1}, 2}})
                           .surf("A", {Flag(4), Text("CTEX", "Planar Image Map"), Text("TIMG", "a.tga")})
                           .surf("B", {Flag(4), Text("TIMG", "b.tga")})
                           .bytes();
    Mesh mesh;
    parseObject(file, "two.lwo", mesh);
    EXPECT_EQ(mesh.polygons[1].colourTexture, 1);
    EXPECT_EQ(mesh.polygons[1].flags, POLY_SMOOTH);  // textured only through CTEX
    EXPECT_EQ(mesh.polygons[1].surface, 1);
}

// TFLG bits 1, 2 and 4 select axis 0, 1 and 2. When several are set the higher bit wins, and bit 8
// alone leaves axis 0.
TEST_F(ObjectTest, ProjectionAxisLaterBitWins) {
    const std::pair<uint16_t, uint8_t> cases[] = {{1, 0}, {2, 1}, {4, 2}, {1 | 4, 2}, {1 | 2, 1}, {8, 0}};
    for (auto [bits, axis] : cases) {
        ClearSurfaceTable();
        Triangle({Tflg(bits)});
        // surfaceTable is the shared table the parser fills; entry 0 belongs to "Skin".
        EXPECT_EQ(surfaceTable[0].axis, axis) << bits;
    }
}

// The second parse has no cleared table and no VTRN or TSIZ of its own, so it keeps the first
// object's transparency and texture size.
TEST_F(ObjectTest, SurfaceTableKeepsWhatTheNextObjectLeavesOut) {
    Triangle({Flag(4), Number("VTRN", 0.8f), Vec("TSIZ", {2, 3, 4})});
    const Mesh second = Triangle({Flag(4)});
    EXPECT_EQ(second.polygons[0].flags, POLY_SMOOTH | POLY_TRANSPARENT);
    EXPECT_EQ(surfaceTable[0].textureSize, (Vec3{2, 3, 4}));
}

// Axis 2 projects onto x and y, with size 2 and centre 0, as u = x / 2 + 0.5 and v = y / 2 + 0.5.
// Points (0,0), (1,0) and (0,1) give u 0.5, 1, 0.5 and v 0.5, 0.5, 1.
TEST_F(ObjectTest, TexturedPolygonsGetProjectedCoordinates) {
    const Mesh mesh = Triangle({Flag(4), Text("CTEX", "Planar Image Map"), Tflg(4), Vec("TSIZ", {2, 2, 2}),
                                Vec("TCTR", {0, 0, 0})});
    EXPECT_THAT(mesh.polygons[0].u, ElementsAre(0.5f, 1.0f, 0.5f));
    EXPECT_THAT(mesh.polygons[0].v, ElementsAre(0.5f, 0.5f, 1.0f));
}

// CTEX comes after TCTR here, yet the centre reads zero, so CTEX overwrites any centre set before
// it.
TEST_F(ObjectTest, CtexResetsTheTextureCentre) {
    Triangle({Vec("TCTR", {5, 5, 5}), Text("CTEX", "Planar Image Map")});
    EXPECT_EQ(surfaceTable[0].textureCentre, (Vec3{0, 0, 0}));
    EXPECT_EQ(surfaceTable[0].textureType, "Planar Image Map");
}

// Point 1 sums +z and +x and divides by its polygon count 2, giving (0.5, 0, 0.5) with length
// below 1. The two-point line adds no normal to point 5. The degenerate triangle counts point 6
// three times, each time adding a zero normal.
TEST_F(ObjectTest, NormalsAreAveragedNotRenormalised) {
    // Triangle 0-1-2 in the z = 0 plane (normal +z), triangle 1-3-4 in the x = 1 plane (+x),
    // sharing point 1; point 5 is used only by a two-point line; a degenerate triangle adds zero.
    const Bytes file = LwoWriter()
                           .points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 0}, {3, 3, 3}, {9, 9, 9}})
                           .surfaces({"S"})
                           .polygons({{{0, 1, 2}, 1}, {{1, 4, 3}, 1}, {{5, 0}, 1}, {{6, 6, 6}, 1}})
                           .surf("S", {Flag(4)})
                           .bytes();
    Mesh mesh;
    parseObject(file, "n.lwo", mesh);
    const auto& p = mesh.points;
    EXPECT_EQ(p[0].normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(p[2].normal, (Vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(p[1].normal.x, 0.5f);
    EXPECT_FLOAT_EQ(p[1].normal.y, 0);
    EXPECT_FLOAT_EQ(p[1].normal.z, 0.5f);
    EXPECT_EQ(p[1].polygonCount, 2);
    EXPECT_EQ(p[5].normal, (Vec3{0, 0, 0}));
    EXPECT_EQ(p[6].normal, (Vec3{0, 0, 0}));
    EXPECT_EQ(p[6].polygonCount, 3);  // counted three times, each time with the zero normal
}

// The 24-byte BBOX chunk is skipped without harm. The one-vertex polygon {2} is kept, and the
// flags from the later SURF still reach the triangle.
TEST_F(ObjectTest, ChunksAfterPolygonsAndUnknownChunksAreHandled) {
    // SURF after POLS still sets the polygons' flags; an unknown chunk is skipped.
    const Bytes file = LwoWriter()
                           .chunk("BBOX", Bytes(24, 7))
                           .points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                           .surfaces({"S"})
                           .polygons({{{0, 1, 2}, 1}, {{2}, 1}})
                           .surf("S", {Flag(4 | 256)})
                           .bytes();
    Mesh mesh;
    parseObject(file, "late.lwo", mesh);
    ASSERT_EQ(mesh.polygons.size(), 2u);
    EXPECT_EQ(mesh.polygons[0].flags, POLY_SMOOTH | POLY_DOUBLE_SIDED);
    EXPECT_THAT(mesh.polygons[1].vertices, ElementsAre(2));
}

// Each compiled surface is a flag value and a texture name, and each polygon is vertices, six UV
// floats and a surface index. Non-empty names get ".jpg" appended and are loaded in order, wood
// then metal. The UV floats are read as u0 v0 u1 v1 u2 v2, with v stored as 1 - v: 0.25, 0, 1
// become 0.75, 1, 0.
TEST_F(ObjectTest, CompiledFormFlagsAndCoordinates) {
    const Bytes file = CompiledFile({{3, "wood"}, {5, ""}, {2 | 8 | 16 | 64, "metal"}, {0, ""}},
                                    {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                    {{{0, 1, 2}, {0.25f, 0.25f, 1, 0, 0, 1}, 1},
                                     {{0, 1, 2}, {0, 0, 0, 0, 0, 0}, 2},
                                     {{0, 1, 2}, {0, 0, 0, 0, 0, 0}, 3},
                                     {{0, 1, 2}, {0, 0, 0, 0, 0, 0}, 4}});
    Mesh mesh;
    parseCompiledMesh(file, "thing.3d", mesh);
    ASSERT_EQ(mesh.polygons.size(), 4u);
    EXPECT_THAT(RecordedTextureNames(), ElementsAre("wood.jpg", "metal.jpg"));
    EXPECT_EQ(mesh.polygons[0].flags, POLY_TEXTURED);
    EXPECT_EQ(mesh.polygons[0].colourTexture, 0);
    EXPECT_THAT(mesh.polygons[0].u, ElementsAre(0.25f, 1.0f, 0.0f));
    EXPECT_THAT(mesh.polygons[0].v, ElementsAre(0.75f, 1.0f, 0.0f));  // stored as 1 - v
    // Surface flag 5 gives flat and smooth together, and with an empty name the colour handle
    // stays 0.
    EXPECT_EQ(mesh.polygons[1].flags, POLY_FLAT | POLY_SMOOTH);
    EXPECT_EQ(mesh.polygons[1].colourTexture, 0);
    EXPECT_EQ(mesh.polygons[2].flags, POLY_TEXTURED | POLY_DOUBLE_SIDED | POLY_TRANSPARENT);
    EXPECT_EQ(mesh.polygons[2].colourTexture, 1);
    EXPECT_EQ(mesh.polygons[3].flags, 0);
    // The compiled form never sets a reflection texture or a surface index.
    for (const MeshPolygon& polygon : mesh.polygons) {
        EXPECT_EQ(polygon.reflectionTexture, 0);
        EXPECT_EQ(polygon.surface, 0);
    }
    // The normal is still computed from the winding: four +z triangles over the same points
    // average to (0, 0, 1).
    EXPECT_EQ(mesh.points[0].normal, (Vec3{0, 0, 1}));
}

// Only the .3d file exists. loadObject tries the .lwo first, then the same base name with .3d, and
// the fallback raises no warning.
TEST_F(ObjectTest, LoadObjectFallsBackToTheCompiledForm) {
    memoryFiles["Walker.3d"] = CompiledFile({{1, ""}}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, {0, 0, 0, 0, 0, 0}, 1}});
    SceneObject object;
    loadObject("Walker.lwo", object);
    EXPECT_THAT(filesAsked, ElementsAre("Walker.lwo", "Walker.3d"));
    EXPECT_EQ(object.mesh.points.size(), 3u);
    EXPECT_TRUE(warnings.empty());
}

// When neither file exists the mesh is left empty, and a single warning names both paths tried.
TEST_F(ObjectTest, MissingObjectStaysEmptyWithAWarning) {
    SceneObject object;
    loadObject("Ghost.lwo", object);
    EXPECT_TRUE(object.mesh.points.empty());
    EXPECT_TRUE(object.mesh.polygons.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("Ghost.lwo"));
    EXPECT_THAT(warnings[0], HasSubstr("Ghost.3d"));
}

// A points-only object still keeps its points; the missing polygons cause one warning.
TEST_F(ObjectTest, ObjectWithoutPolygonsLoadsWithAWarning) {
    memoryFiles["dots.lwo"] = LwoWriter().points({{1, 2, 3}}).bytes();
    SceneObject object;
    loadObject("dots.lwo", object);
    EXPECT_EQ(object.mesh.points.size(), 1u);
    EXPECT_TRUE(object.mesh.polygons.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("dots.lwo"));
}

TEST_F(ObjectTest, TextureLoaderHookReceivesNameAndFlag) {
    // The vector is static so the capture-free lambda can reach it.
    static std::vector<std::pair<std::string, int>> calls;
    calls.clear();
    // The hook's return value is stored as the polygon's handle; 42 shows it is used as given, not
    // renumbered.
    SetTextureLoader([](std::string_view name, uint8_t flag) -> int16_t {
        calls.emplace_back(std::string(name), flag);
        return 42;
    });
    const Mesh mesh = Triangle({Text("CTEX", "Planar Image Map"), Text("TIMG", "x.tga")});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "x.tga");
    // Flag 1 is what the hook receives for a TIMG loaded in the colour (CTEX) context.
    EXPECT_EQ(calls[0].second, 1);
    EXPECT_EQ(mesh.polygons[0].colourTexture, 42);
}

}  // namespace

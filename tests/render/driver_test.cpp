// The render driver: installation, the view, the texture table and the default drawPolygon.
#include "render/driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fixtures.h"
#include "platform/failure.h"
#include "render/fixedpoint.h"
#include "scene/hooks.h"

namespace {

using namespace render_test;

// Two distinct functions whose addresses mark a slot as set by the test, so a later comparison
// shows whether InstallRenderDriver overwrote that slot.
void Sentinel() {}
bool SentinelReady() { return false; }

// With a non-null custom pointer, the installer only records the pointer. Every slot keeps what
// the test put there, including the null open and the drawPolygon that was never set.
TEST(InstallRenderDriver, ACustomDriverKeepsEverySlot) {
    // The whole table is reset first, so any slot that is non-null afterwards was either set here
    // or filled by the installer.
    Driver = RenderDriver{};
    Driver.open = nullptr;
    Driver.close = Sentinel;
    Driver.isReady = SentinelReady;
    int custom = 0;
    InstallRenderDriver(&custom);
    EXPECT_EQ(Driver.custom, &custom);
    EXPECT_EQ(Driver.open, nullptr);
    EXPECT_EQ(Driver.close, &Sentinel);
    EXPECT_EQ(Driver.isReady, &SentinelReady);
    EXPECT_EQ(Driver.drawPolygon, nullptr);
}

// With a null custom pointer the defaults fill the table, but slot8 still holds the test's
// sentinel afterwards, so the default install leaves that one slot untouched.
TEST(InstallRenderDriver, TheDefaultFillsEverySlotButTheEighth) {
    Driver = RenderDriver{};
    Driver.slot8 = Sentinel;
    InstallRenderDriver(nullptr);
    EXPECT_EQ(Driver.custom, nullptr);
    EXPECT_EQ(Driver.slot8, &Sentinel);
    EXPECT_EQ(Driver.open, &DefaultOpen);
    EXPECT_EQ(Driver.loadTexture, &DefaultLoadTexture);
    EXPECT_EQ(Driver.drawPolygon, &DefaultDrawPolygon);
    for (auto slot : {Driver.close, Driver.spare3, Driver.spare4, Driver.spare11, Driver.spare12, Driver.spare14,
                      Driver.spare15, Driver.beginFrame, Driver.endFrame})
        EXPECT_NE(slot, nullptr);
    EXPECT_NE(Driver.setPass, nullptr);
    EXPECT_NE(Driver.drawPointFlare, nullptr);
    EXPECT_NE(Driver.drawSpotFlare, nullptr);
    // The default isReady reports true, while the custom test's SentinelReady reports false.
    EXPECT_TRUE(Driver.isReady());
}

// DriverFixture has already opened the default driver on a 320 x 200 picture. This test checks the
// view it set up, closes it, and reopens it.
TEST(DefaultOpen, SetsUpTheViewDepthBufferAndCentres) {
    DriverFixture f;
    EXPECT_EQ(View.width, 320);
    EXPECT_EQ(View.height, 200);
    EXPECT_EQ(View.target, f.picture.data());
    ASSERT_NE(View.depthBuffer, nullptr);
    // The expected angles are the focal scale 320 over the distance from the centre to the edge.
    // That distance is 159 columns across and 99.5 rows down, so atan(320/159) is about 1.11 rad.
    EXPECT_NEAR(View.sinA1, std::sin(std::atan(320.0 / 159.0)), 1e-15);
    EXPECT_NEAR(View.cosA1, std::cos(std::atan(320.0 / 159.0)), 1e-15);
    EXPECT_NEAR(View.sinA2, std::sin(std::atan(320.0 / 99.5)), 1e-15);
    EXPECT_NEAR(View.cosA2, std::cos(std::atan(320.0 / 99.5)), 1e-15);
    // Polygon centres are in 16.16 fixed point, so 159 << 16 is 10420224, while points use the
    // whole-pixel centre (160, 100) checked below.
    EXPECT_EQ(DriverState.xCentre, 159 << 16);
    EXPECT_EQ(DriverState.yCentre, 100 << 16);
    EXPECT_EQ(DriverState.pointXCentre, 160);
    EXPECT_EQ(DriverState.pointYCentre, 100);
    EXPECT_EQ(DriverState.focalScale, 320.0f);
    EXPECT_EQ(DriverState.job.depthBuffer, View.depthBuffer);
    // Closing clears the view's size and depth buffer.
    Driver.close();
    EXPECT_EQ(View.width, 0);
    EXPECT_EQ(View.height, 0);
    EXPECT_EQ(View.depthBuffer, nullptr);
    // The driver is reopened so that the fixture's destructor, which calls close, finds an open
    // driver.
    Driver.open(320, 200, f.picture.data());  // the fixture closes it again
}

// ---- textures ----

std::vector<uint8_t> Plain(uint32_t colour, int size = 256) {
    // A one-colour square TGA. The default side is 256, the only size the loader accepts: the
    // failure test shows 128 is rejected with a message naming "256 x 256".
    return Tga(size, size, [colour](int, int) { return colour; });
}

TEST(TextureTable, RenamesJpgToTga) {
    struct Case { const char* name; const char* member; };
    const Case cases[] = {
        {"wood.jpg", "wood.tga"}, {"wood.tga", "wood.tga"}, {"wood.JPG", "wood.JPG"},
        {"a.b.jpg", "a.b.jpg"},   {"x.jpgx", "x.tgax"},     {"jpg", "jpg"},
        {"x.jp", "x.jp"},         {"dir.jpg/y.jpg", "dir.tga/y.jpg"},
    };
    // As the cases require, only the three lowercase letters right after the first dot are
    // compared and replaced. So "a.b.jpg" and "wood.JPG" stay as they are, "x.jpgx" becomes
    // "x.tgax", and in "dir.jpg/y.jpg" only the folder part changes.
    for (const Case& c : cases) EXPECT_EQ(TextureMemberName(c.name), c.member) << c.name;
}

// Each generated texel of wood.tga is x in blue, y in green and 0x7F in red, with y counted from
// the top as Tga promises.
TEST(TextureTable, LoadsBiasedTexelsAndRepeatsAHandleWhileUsingUpASlot) {
    TempArchive archive({{"wood.tga", Tga(256, 256, [](int x, int y) { return uint32_t(x | y << 8 | 0x7F0000); })},
                         {"stone.tga", Plain(0x00102030)}});
    DriverFixture f;
    // The slot keeps the name as asked ("wood.jpg") while the bytes come from the member wood.tga.
    EXPECT_EQ(Driver.loadTexture("wood.jpg", 1), 0);
    EXPECT_STREQ(Textures.slots[0].name, "wood.jpg");
    EXPECT_EQ(Textures.slots[0].width, 256);
    EXPECT_EQ(Textures.slots[0].height, 256);
    EXPECT_EQ(Textures.slots[0].depth, 32);
    const uint32_t* texels = TexturePixels(0);
    ASSERT_NE(texels, nullptr);
    // Each of the four bytes gains 0x80, so the zero alpha becomes 0x80. At row 3, column 200 the
    // source is 0x7F03C8, which becomes 0x80FF8348.
    EXPECT_EQ(texels[0], 0x80FF8080u);                 // 0x007F0000 + 0x80 in every byte
    EXPECT_EQ(texels[3 * 256 + 200], 0x80FF8348u);     // 0x007F03C8 + 0x80 in every byte
    // Loading the same name again returns the first handle, yet the count still advances to 2.
    EXPECT_EQ(Driver.loadTexture("wood.jpg", 0), 0);
    EXPECT_EQ(Textures.count, 2);
    EXPECT_EQ(TexturePixels(1), nullptr);  // the slot the repeat used up stays empty
    // Because of the used-up slot, the next new texture gets handle 2, not 1. Its plain colour
    // 0x00102030 becomes 0x8090A0B0.
    EXPECT_EQ(Driver.loadTexture("stone.tga", 0), 2);
    EXPECT_EQ(TexturePixels(2)[100], 0x8090A0B0u);
    // The scene loaders reach the same table through their hook.
    EXPECT_EQ(loadSurfaceTexture("stone.tga", 0), 2);
    // The hook's repeat of "stone.tga" also returns the existing handle and uses up a fourth slot.
    EXPECT_EQ(Textures.count, 4);
}

// Each bad load throws ShowFailure, and its message names both the requested name and the specific
// problem. The problems are: a missing member (named by its .tga name), a 128-pixel square, three
// bytes that are no TGA, and a 36-character name over the 35-character limit.
TEST(TextureTable, MissingOrWronglySizedTexturesEndTheProgramAtLoadTime) {
    TempArchive archive({{"small.tga", Plain(0, 128)}, {"broken.tga", {1, 2, 3}}});
    DriverFixture f;
    struct Case { const char* name; const char* mentions; };
    const Case cases[] = {
        {"absent.jpg", "absent.tga"},
        {"small.jpg", "256 x 256"},
        {"broken.tga", "broken.tga"},
        {"a-name-of-thirty-six-characters1.jpg", "35 characters"},
    };
    for (const Case& c : cases) {
        try {
            Driver.loadTexture(c.name, 0);
            // Reaching this line means the load returned instead of throwing.
            ADD_FAILURE() << c.name << " loaded";
        } catch (const ShowFailure& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.mentions << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
}

// ---- drawPolygon ----

// A view-space point that projects to screen pixel (px, py) at depth z.
ViewPoint Screen(double px, double py, double z, uint32_t lit = 128) {
    // This inverts the projection x = 159 + 320·x/z, y = 100 − 320·y/z. The sign of y flips
    // because screen rows grow downward. For example, px = 100 at z = 10 gives x = −59·10/320 =
    // −1.84375.
    return {float((px - 159) * z / 320), float(-(py - 100) * z / 320), float(z), 0, 0, -1, lit};
}

// Members are built after the DriverFixture base, which empties the texture table. The archive is
// declared before the two loads so they find its members, and so colour gets handle 0 and shine
// gets handle 1.
struct DrawFixture : DriverFixture {
    TempArchive archive{{{"colour.tga", Plain(0x00204060)}, {"shine.tga", Plain(0x00A08070)}}};
    int16_t colour = Driver.loadTexture("colour.jpg", 1);
    int16_t shine = Driver.loadTexture("shine.jpg", 1);
    Scene scene;

    void draw(const SceneObject& object) {
        for (const MeshPolygon& p : object.mesh.polygons) Driver.drawPolygon(object, p, View, scene);
    }
    // Counts the pixels that differ from the background. The default 0 matches the fixture's
    // zeroed picture.
    int drawn(uint32_t background = 0) {
        int n = 0;
        for (uint32_t p : picture) n += p != background;
        return n;
    }
};

// A one-corner polygon draws a single white pixel. Since the depth buffer is preset to 0xFFFFFFFF,
// the pixel is not hidden by depth. At x = −5 and z = 10 the column is 160 − 5·320/10 = 0, and at
// y = 3.125 the row is 100 − 100 = 0; neither is drawn. At −4.97 the column is 0.96, which lands
// in column 1. A textured one-corner polygon draws nothing.
TEST(DrawPolygon, PointsAreWhiteOverEverythingButNeverInColumnOrRowZero) {
    struct Case { const char* name; float x, y; uint8_t flags; int px, py; };
    const Case cases[] = {
        {"inside", 0, 0, 0, 160, 100},
        {"column 0", -5, 0, 0, -1, -1},
        {"row 0", 0, 3.125f, 0, -1, -1},
        {"column 1", -4.97f, 0, 0, 1, 100},
        {"textured", 0, 0, POLY_TEXTURED, -1, -1},
    };
    for (const Case& c : cases) {
        DriverFixture f;
        std::fill(f.picture.begin(), f.picture.end(), 0x00FF0000);
        std::fill(View.depthBuffer, View.depthBuffer + 64000, 0xFFFFFFFF);
        SceneObject object = ObjectInView({{c.x, c.y, 10}});
        AddPolygon(object, c.flags, {0});
        Scene scene;
        Driver.drawPolygon(object, object.mesh.polygons[0], View, scene);
        int white = 0;
        for (uint32_t p : f.picture) white += p == 0x00FFFFFF;
        EXPECT_EQ(white, c.px < 0 ? 0 : 1) << c.name;
        if (c.px >= 0) {
            EXPECT_EQ(f.at(c.px, c.py), 0x00FFFFFFu) << c.name;
        }
        // A point never writes the depth buffer.
        EXPECT_EQ(View.depthBuffer[100 * 320 + 160], 0xFFFFFFFFu) << c.name;
    }
}

// The corners (100,50) → (200,50) → (100,150) turn clockwise on a screen whose rows grow downward.
// Their half-square covers about 5000 pixels, hence the 4000 threshold.
TEST(DrawPolygon, DropsTrianglesRunningCounterClockwiseUnlessDoubleSided) {
    struct Case { const char* name; bool clockwise; uint8_t extra; bool drawn; };
    const Case cases[] = {
        {"clockwise on screen", true, 0, true},
        {"counter-clockwise", false, 0, false},
        {"counter-clockwise, double-sided", false, POLY_DOUBLE_SIDED, true},
    };
    for (const Case& c : cases) {
        DrawFixture f;
        SceneObject object = ObjectInView({Screen(100, 50, 10), Screen(200, 50, 10), Screen(100, 150, 10)});
        AddPolygon(object, POLY_SMOOTH | c.extra, c.clockwise ? std::vector<uint16_t>{0, 1, 2} : std::vector<uint16_t>{0, 2, 1});
        f.draw(object);
        EXPECT_EQ(f.drawn() > 4000, c.drawn) << c.name;
        if (c.drawn) {
            // In smooth mode a lit value of 128 in every channel gives grey 0x808080.
            EXPECT_EQ(f.at(120, 70), 0x00808080u) << c.name;
        }
    }
}

TEST(DrawPolygon, ClipsToTheView) {
    DrawFixture f;
    // Entirely right of the view: nothing. Reaching past the right edge: cut at column 318.
    SceneObject outside = ObjectInView({{30, 0, 10}, {40, 0, 10}, {35, -2, 10}});
    // Both polygons are double-sided so that winding cannot be the reason for anything not being
    // drawn. The first lies about 1120 columns from the left, wholly outside the view.
    AddPolygon(outside, POLY_SMOOTH | POLY_DOUBLE_SIDED, {0, 1, 2});
    f.draw(outside);
    EXPECT_EQ(f.drawn(), 0);
    SceneObject crossing = ObjectInView({Screen(250, 50, 10), Screen(400, 100, 10), Screen(250, 150, 10)});
    AddPolygon(crossing, POLY_SMOOTH | POLY_DOUBLE_SIDED, {0, 1, 2});
    f.draw(crossing);
    EXPECT_GT(f.drawn(), 1000);
    // Column 319 stays empty even where the triangle crosses it, so clipping stops at column 318.
    for (int y = 0; y < 200; ++y) EXPECT_EQ(f.at(319, y), 0u) << y;
    EXPECT_NE(f.at(318, 100), 0u);
}

// The expected values are traced per channel. Lit 200 gives 0xC8 in each channel. Transparent adds
// the colour texture: 0x10 + (0x20, 0x40, 0x60) gives 0x305070. Reflection adds the shine texel
// minus 0x80 as a signed value: (0x20, 0x00, −0x10) on 0x10 gives 0x301000. POLY_FLAT alone leaves
// the background.
TEST(DrawPolygon, ChoosesTheModeFromTheFlags) {
    struct Case { const char* name; uint8_t flags; uint32_t lit; uint32_t before; uint32_t expect; };
    const Case cases[] = {
        {"smooth: lit colour", POLY_SMOOTH, 200, 0x00101010, 0x00C8C8C8},
        {"textured, lit 128: the texture", POLY_TEXTURED, 128, 0x00101010, 0x00204060},
        {"textured, lit 0: darker", POLY_TEXTURED | POLY_SMOOTH, 0, 0x00101010, 0x00000000},
        {"transparent: added", POLY_TEXTURED | POLY_TRANSPARENT, 128, 0x00101010, 0x00305070},
        {"transparent without texture: still the colour texture", POLY_SMOOTH | POLY_TRANSPARENT, 128, 0x00101010,
         0x00305070},
        {"reflection only: signed add of the reflection texture", POLY_SMOOTH | POLY_REFLECTION, 128, 0x00101010,
         0x00301000},
        {"flat only: nothing", POLY_FLAT, 128, 0x00101010, 0x00101010},
    };
    for (const Case& c : cases) {
        DrawFixture f;
        std::fill(f.picture.begin(), f.picture.end(), c.before);
        SceneObject object = ObjectInView({Screen(100, 50, 10, c.lit), Screen(200, 50, 10, c.lit), Screen(100, 150, 10, c.lit)});
        AddPolygon(object, c.flags, {0, 1, 2}, {}, {}, f.colour, f.shine);
        f.draw(object);
        EXPECT_EQ(f.at(120, 70), c.expect) << c.name;
    }
}

TEST(DrawPolygon, AReflectiveTexturedPolygonGetsASecondLayerOneDepthNearer) {
    DrawFixture f;
    SceneObject object = ObjectInView({Screen(100, 50, 10), Screen(200, 50, 10), Screen(100, 150, 10)});
    AddPolygon(object, POLY_TEXTURED | POLY_REFLECTION, {0, 1, 2}, {}, {}, f.colour, f.shine);
    f.draw(object);
    // Mode 3 leaves the texture (lit 128); mode 21 adds the reflection texel minus 128.
    EXPECT_EQ(f.at(120, 70), 0x00404050u);
    // 4200000000/11 truncates to 381818181, and the second layer writes one more. A larger value
    // is nearer, since depth falls as z grows.
    EXPECT_EQ(View.depthBuffer[70 * 320 + 120], uint32_t(4200000000.0 / 11) + 1);
}

TEST(DrawPolygon, DepthIsFortyTwoHundredMillionOverOnePlusZ) {
    struct Case { float z; uint32_t depth; };
    // At z = 10 the quotient 381818181.8 truncates. At z = 0.5 the quotient 2.8e9 is past the
    // 32-bit signed range, so the truncation gives the integer indefinite 0x80000000. At z = 4199
    // it is exactly 1000000.
    const Case cases[] = {{10, 381818181}, {1, 2100000000}, {0.5f, 0x80000000u}, {4199, 1000000}};
    for (const Case& c : cases) {
        DrawFixture f;
        SceneObject object = ObjectInView({Screen(100, 50, c.z), Screen(200, 50, c.z), Screen(100, 150, c.z)});
        AddPolygon(object, POLY_SMOOTH, {0, 1, 2});
        f.draw(object);
        EXPECT_EQ(View.depthBuffer[70 * 320 + 120], c.depth) << c.z;
    }
}

// The whole clip, projection and facing test with no rejection before it: what drawPolygon must
// draw for a Gouraud polygon (mode 1), on its own picture and depth buffer.
void DrawWithoutPretest(const SceneObject& object, const MeshPolygon& polygon, uint32_t* target, uint32_t* depth) {
    ClipList<ClipVertex> list;
    list.count = int(polygon.vertices.size());
    for (int i = 0; i < list.count; ++i) {
        const MeshPoint& p = object.mesh.points[polygon.vertices[size_t(i)]];
        // y is negated here, as in Screen, so that clip-space y grows downward like screen rows.
        list.vertex[size_t(i)] = {p.transformedPosition.x, -p.transformedPosition.y, p.transformedPosition.z, 0, 0,
                                  float(p.lit[0]), float(p.lit[1]), float(p.lit[2]), 0, 0};
    }
    const int clipped = ClipToView(View, list);
    if (clipped < 3 || clipped > kMaxJobVertices) return;
    PolygonJob job = DriverState.job;
    job.target = target, job.depthBuffer = depth;
    for (int i = 0; i < clipped; ++i) {
        const ClipVertex& c = list.vertex[size_t(i)];
        const X87Float inverse = X87Float(1) / c.z;
        // Screen coordinates are 16.16 fixed point, added unsigned to the centre. For the corner x
        // = −1.84375, z = 10: −59 · 65536 = −3866624, and 10420224 − 3866624 = 6553600, which is
        // 100 << 16.
        job.x[i] = uint32_t(DriverState.xCentre) + uint32_t(TruncToInt32(c.x * X87Float(DriverState.focalScale) * inverse * 65536));
        job.y[i] = uint32_t(DriverState.yCentre) + uint32_t(TruncToInt32(c.y * X87Float(DriverState.focalScale) * inverse * 65536));
        // Depth follows the same 4200000000/(1+z) rule the depth test checks, so out-of-range
        // quotients become 0x80000000.
        job.depth[i] = uint32_t(TruncToInt32(X87Float(4200000000.0) / (1 + X87Float(c.z))));
        job.u[i] = job.v[i] = 0;
        job.red[i] = TruncToInt32(double(c.red) * 65536);
        job.green[i] = TruncToInt32(double(c.green) * 65536);
        job.blue[i] = TruncToInt32(double(c.blue) * 65536);
    }
    // The unsigned differences are cast to int32_t so that a corner left of or above the first
    // gives a negative delta.
    const double ax = int32_t(job.x[1] - job.x[0]), ay = int32_t(job.y[1] - job.y[0]);
    const double bx = int32_t(job.x[2] - job.x[0]), by = int32_t(job.y[2] - job.y[0]);
    // The cross product of the first two edges is positive for clockwise screen order. For
    // (100,50), (200,50), (100,150) it is 100·100 − 0·0 > 0, so that polygon is kept.
    if (!(polygon.flags & POLY_DOUBLE_SIDED) && ax * by - ay * bx < 0) return;
    job.count = clipped;
    job.mode = RASTER_COLOUR;
    job.texture = nullptr;
    RasterizePolygon(job);
}

// drawPolygon rejects polygons outside the view or facing away before it clips them; the
// rejection must never drop a polygon the full path draws. Polygons made to sit on the edge of
// that test: corners a hair outside or inside a view plane (a few units in the last place),
// tiny and nearly edge-on triangles whose facing the projection's truncation decides, non-planar
// quads, corners behind the eye, both windings. Every picture and depth value must equal the
// full path's.
TEST(DrawPolygon, RejectsBeforeClippingOnlyWhatTheFullPathDropsToo) {
    DrawFixture f;
    std::vector<uint32_t> picture(64000), depth(64000);
    // A fixed seed makes a failing round repeat exactly.
    std::mt19937 random(23);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    // These reduce to 159/320 and 99.5/320. For example, at z = 10 the side plane lies at |x| =
    // 4.96875.
    const double edgeX = View.cosA1 / View.sinA1, edgeY = View.cosA2 / View.sinA2;  // |x| / z, |y| / z on the planes
    // A corner at depth z near the view's edge: on a plane scaled by (1 + e), e a few ulps either way.
    auto nearEdge = [&](double z) {
        // e is within ±4e-7, a few single-precision ulps of 1 (about 1.2e-7 each). Corners fall on
        // either side of a view plane by less than the float rounding of the test itself.
        const double e = uniform(-40, 40) * 1e-8;
        const double side = random() % 2 ? 1 : -1;
        if (random() % 2) return ViewPoint{float(side * z * edgeX * (1 + e)), float(uniform(-1, 1) * z * edgeY), float(z)};
        return ViewPoint{float(uniform(-1, 1) * z * edgeX), float(side * z * edgeY * (1 + e)), float(z)};
    };
    auto anywhere = [&](double z) {
        // The ±1.3 range reaches past the view planes, so some corners of ordinary polygons lie
        // outside.
        return ViewPoint{float(uniform(-1.3, 1.3) * z * edgeX), float(uniform(-1.3, 1.3) * z * edgeY), float(z)};
    };
    int drawnPolygons = 0, droppedPolygons = 0;
    for (int round = 0; round < 60; ++round) {
        std::fill(f.picture.begin(), f.picture.end(), 0u);
        std::fill(View.depthBuffer, View.depthBuffer + 64000, 0u);
        std::fill(picture.begin(), picture.end(), 0u);
        std::fill(depth.begin(), depth.end(), 0u);
        for (int k = 0; k < 60; ++k) {
            std::vector<ViewPoint> corners;
            // The kinds are 0 near an edge, 1 tiny, 2 nearly edge-on, 3 with a last corner behind
            // the eye, and 4 anywhere.
            const int kind = int(random() % 5);
            const int n = 3 + int(random() % 2);
            const double z = uniform(0.2, 60);
            for (int i = 0; i < n; ++i) {
                ViewPoint p = kind == 0 ? nearEdge(z * uniform(0.9, 1.1)) : anywhere(z * uniform(0.5, 1.5));
                if (kind == 1 && i > 0) {  // tiny: a fraction of a pixel to a few pixels across
                    const ViewPoint& a = corners[0];
                    const double size = z / 320 * std::pow(10.0, uniform(-2, 1));
                    p = {float(a.x + uniform(-1, 1) * size), float(a.y + uniform(-1, 1) * size), float(a.z + uniform(-1, 1) * size)};
                }
                if (kind == 2 && i == 2) {  // nearly edge-on: the third corner close to the line of the first two
                    const ViewPoint &a = corners[0], &b = corners[1];
                    const double t = uniform(-0.5, 1.5), off = uniform(-1, 1) * 1e-4 * z;
                    p = {float(a.x + t * (b.x - a.x) + off), float(a.y + t * (b.y - a.y) - off), float(a.z + t * (b.z - a.z))};
                }
                if (kind == 3 && i == n - 1) p.z = float(-uniform(0, z));  // behind the eye
                p.lit = 40 + uint32_t(random() % 200);
                corners.push_back(p);
            }
            SceneObject object = ObjectInView(corners);
            const bool reversed = random() % 2;  // either winding
            std::vector<uint16_t> order;
            for (int i = 0; i < n; ++i) order.push_back(uint16_t(reversed ? n - 1 - i : i));
            MeshPolygon& polygon = AddPolygon(object, POLY_SMOOTH | (random() % 4 == 0 ? POLY_DOUBLE_SIDED : 0), order);
            const std::vector<uint32_t> before = picture;
            // A polygon counts as dropped when the full path changed no pixel of its picture.
            DrawWithoutPretest(object, polygon, picture.data(), depth.data());
            (picture == before ? droppedPolygons : drawnPolygons)++;
            // Both paths draw the same polygons in the same order into their own buffers, so
            // overlaps resolve the same way in each.
            f.draw(object);
        }
        // The buffers are compared at the end of each round of 60 polygons and cleared at the
        // start of the next.
        ASSERT_EQ(f.picture, picture) << "round " << round;
        ASSERT_TRUE(std::equal(depth.begin(), depth.end(), View.depthBuffer)) << "round " << round;
    }
    // Both outcomes are well represented, so the comparison says something about each.
    EXPECT_GT(drawnPolygons, 600);
    EXPECT_GT(droppedPolygons, 600);
}

TEST(DrawPolygon, IgnoresPolygonsNamingMissingPointsOrTextures) {
    DrawFixture f;
    SceneObject object = ObjectInView({Screen(100, 50, 10), Screen(200, 50, 10), Screen(100, 150, 10)});
    // These cover a corner index 7 on a three-point object, texture handle 55 that was never
    // loaded, and a two-corner polygon. None of them draws a pixel, and none throws.
    AddPolygon(object, POLY_SMOOTH, {0, 1, 7});
    AddPolygon(object, POLY_TEXTURED, {0, 1, 2}, {}, {}, 55);
    AddPolygon(object, POLY_SMOOTH, {0, 1});
    f.draw(object);
    EXPECT_EQ(f.drawn(), 0);
}

}  // namespace

// The scene viewer end to end: a spinning textured, reflective cube and a particle, lit by a
// point light, loaded by the scene loaders from a data folder and its archive, rendered
// through the driver and saved as PNG.
#include "tools/zrqview/viewer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fixtures.h"
#include "render/driver.h"
#include "render/raster.h"

namespace {

using namespace render_test;
using Bytes = std::vector<uint8_t>;

// High byte first: 0x1234 is written as 0x12 then 0x34.
void Be16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
void Be32(Bytes& b, uint32_t v) { Be16(b, uint16_t(v >> 16)), Be16(b, uint16_t(v)); }
// A float is written as its bit pattern in big-endian order.
void BeFloat(Bytes& b, float f) { Be32(b, std::bit_cast<uint32_t>(f)); }
// The string is terminated with a zero and padded to an even length: "Box" takes 4 bytes, and the
// 18-character checker path takes 19 plus one pad byte.
void Text(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    if (b.size() % 2) b.push_back(0);
}
// A chunk has a four-letter id and a 32-bit size; a sub-chunk uses a 16-bit size. Neither size
// counts the id or the size field itself.
void Chunk(Bytes& out, const char* id, const Bytes& data) {
    out.insert(out.end(), id, id + 4);
    Be32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}
void Sub(Bytes& out, const char* id, const Bytes& data) {
    out.insert(out.end(), id, id + 4);
    Be16(out, uint16_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// A unit cube (8 points, 6 quads) with one smooth, textured, reflective surface, and a lone
// point polygon above it.
Bytes CubeObject() {
    Bytes pnts, pols, srfs, surf, form;
    const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (const auto& p : c) BeFloat(pnts, p[0]), BeFloat(pnts, p[1]), BeFloat(pnts, p[2]);
    // This ninth point, index 8, is the lone point at height 1.5.
    BeFloat(pnts, 0), BeFloat(pnts, 1.5f), BeFloat(pnts, 0);
    const uint16_t quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& q : quads) {
        Be16(pols, 4);
        for (uint16_t i : q) Be16(pols, i);
        // Surface 1 is the first name in SRFS, "Box".
        Be16(pols, 1);
    }
    // One vertex, index 8, on surface 2, "Spark".
    Be16(pols, 1), Be16(pols, 8), Be16(pols, 2);
    Text(srfs, "Box");
    Text(srfs, "Spark");
    Text(surf, "Box");
    Bytes flag, ctex, timg, tflg, tsiz, rimg;
    Be16(flag, 4);  // smooth
    Sub(surf, "FLAG", flag);
    Text(ctex, "Planar Image Map");
    Sub(surf, "CTEX", ctex);
    Text(timg, "Images\\checker.jpg");
    Sub(surf, "TIMG", timg);
    Be16(tflg, 4);  // along z
    Sub(surf, "TFLG", tflg);
    BeFloat(tsiz, 2), BeFloat(tsiz, 2), BeFloat(tsiz, 2);
    Sub(surf, "TSIZ", tsiz);
    Text(rimg, "Images\\shine.jpg");
    Sub(surf, "RIMG", rimg);
    Bytes spark;
    Text(spark, "Spark");
    // The body opens with the four-byte LWOB tag, so the FORM size counts the tag as well as the
    // chunks.
    Bytes body(4);
    std::memcpy(body.data(), "LWOB", 4);
    Chunk(body, "PNTS", pnts);
    Chunk(body, "SRFS", srfs);
    Chunk(body, "POLS", pols);
    Chunk(body, "SURF", surf);
    // The Spark surface carries only its name, with no sub-chunks.
    Chunk(body, "SURF", spark);
    Chunk(form, "FORM", body);
    return form;
}

// The test expects the viewer's range 0 to 30 in steps of 10, which matches the Preview lines
// rather than FirstFrame 1 and LastFrame 60. The object has two keys: at rest at frame 0, and
// heading 360, pitch 45 at frame 30.
const char* kScene =
    "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\nFrameStep 1\n"
    "PreviewFirstFrame 0\nPreviewLastFrame 30\nPreviewFrameStep 10\nFramesPerSecond 30\n\n"
    "LoadObject Objects\\cube.lwo\n"
    "ObjectMotion (unnamed)\n9\n2\n"
    "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n"
    "0 0 0 360 45 0 1 1 1\n30 0 0 0 0\n"
    "EndBehavior 2\n\n"
    "AddLight\nLightName Lamp\nLightMotion (unnamed)\n9\n1\n"
    "0 0 -5 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n"
    "LightColor 255 240 200\nLgtIntensity 6.0\nLightType 1\n\n"
    "CameraMotion (unnamed)\n9\n1\n0 0 -6 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n";

struct ViewerFixture : ::testing::Test {
    TempArchive archive{{{"checker.tga", Tga(256, 256, [](int x, int y) { return ((x / 32 + y / 32) % 2) ? 0x00E0C040u : 0x00304080u; })},
                         {"shine.tga", Tga(256, 256, [](int x, int y) { return uint32_t(0x808080 + ((x * 31 / 256) << 16)); })},
                         {"spin.lws", Bytes(kScene, kScene + std::strlen(kScene))}}};
    ViewerFixture() {
        const Bytes cube = CubeObject();
        // cube.lwo is written loose into the folder beside the archive, so the scene is loaded
        // from both places.
        std::ofstream(archive.folder() + "/cube.lwo", std::ios::binary).write(reinterpret_cast<const char*>(cube.data()), std::streamsize(cube.size()));
    }
    // The driver and the texture table outlive a single viewer, so each test closes the driver and
    // empties the table.
    ~ViewerFixture() override {
        if (Driver.close) Driver.close();
        ClearTextureTable();
    }
};

TEST_F(ViewerFixture, ListsTheScenesOfTheFolderAndTheArchive) {
    std::ofstream(archive.folder() + "/loose.lws") << "LWSC\n1\n";
    EXPECT_EQ(zrqview::ListScenes(archive.folder()), (std::vector<std::string>{"loose.lws", "spin.lws"}));
}

TEST_F(ViewerFixture, RendersTheSceneFromTheArchiveAndSavesPng) {
    zrqview::SceneViewer viewer;
    std::string error;
    ASSERT_TRUE(viewer.Load(archive.folder(), "spin.lws", error)) << error;
    EXPECT_EQ(viewer.FirstFrame(), 0.0f);
    EXPECT_EQ(viewer.LastFrame(), 30.0f);
    EXPECT_EQ(viewer.FrameStep(), 10.0f);
    EXPECT_EQ(Textures.count, 2) << "checker and shine through the driver's table";

    std::vector<std::vector<uint32_t>> frames;
    for (float frame : {0.0f, 7.5f}) {
        viewer.Render(frame);
        frames.push_back(viewer.Picture());
        int lit = 0;
        // The picture is 320 × 200; any non-zero pixel counts as lit.
        for (uint32_t p : viewer.Picture()) lit += p != 0;
        EXPECT_GT(lit, 3000) << "the cube fills a good part of the view at frame " << frame;
        EXPECT_LT(lit, 320 * 200 / 2);
        EXPECT_EQ(viewer.Picture()[100 * 320 + 2], 0u) << "the background stays black";
    }
    EXPECT_NE(frames[0], frames[1]) << "the cube turns";
    // The lone point above the cube: a white pixel at (160, 100 - 320 × 1.5 / 6).
    viewer.Render(0);
    bool white = false;
    for (int y = 18; y < 23; ++y)
        for (int x = 150; x < 170; ++x) white |= viewer.Picture()[y * 320 + x] == 0x00FFFFFF;
    EXPECT_TRUE(white);

    const std::string png = archive.folder() + "/frame.png";
    ASSERT_TRUE(viewer.SavePng(png, error)) << error;
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    // Setting RU99_KEEP_FRAMES to a folder keeps a copy of the saved frame there.
    if (const char* keep = std::getenv("RU99_KEEP_FRAMES")) std::filesystem::copy_file(png, std::string(keep) + "/zrqview_spin.png", std::filesystem::copy_options::overwrite_existing);
}

TEST_F(ViewerFixture, EveryKernelPathRendersTheSameFrame) {
    zrqview::SceneViewer viewer;
    std::string error;
    ASSERT_TRUE(viewer.Load(archive.folder(), "spin.lws", error)) << error;
    // The current path is restored at the end. Paths the machine cannot run are skipped, and the
    // first path that renders sets the reference.
    const RasterPath chosen = SelectedRasterPath();
    std::vector<uint32_t> reference;
    for (RasterPath path : {RasterPath::Scalar, RasterPath::Sse2, RasterPath::Avx2}) {
        if (!SelectRasterPath(path)) continue;
        // Frame 12.25 falls between the two keys, so it exercises interpolated rotation.
        viewer.Render(12.25f);
        if (reference.empty()) reference = viewer.Picture();
        EXPECT_EQ(viewer.Picture(), reference) << RasterPathName(path);
    }
    SelectRasterPath(chosen);
}

TEST_F(ViewerFixture, AMissingSceneIsReported) {
    zrqview::SceneViewer viewer;
    std::string error;
    // The error message must name the scene that was asked for.
    EXPECT_FALSE(viewer.Load(archive.folder(), "absent.lws", error));
    EXPECT_NE(error.find("absent.lws"), std::string::npos);
}

// Frame options: numbers only, finite and within what a file name holds; a range counted, not
// stepped, so a step too small to move a float cannot loop for ever, and a bounded count.
TEST(ZrqviewOptions, FrameNumbersAndRangesAreCheckedAndCounted) {
    float frame = 0, first = 0, last = 0, step = 0;
    std::string error;
    for (const char* bad : {"abc", "", "12abc", "1e30", "-2000000", "nan", "inf", " 5"})
        EXPECT_FALSE(zrqview::ParseFrameNumber(bad, frame, error)) << bad;
    ASSERT_TRUE(zrqview::ParseFrameNumber("12.25", frame, error));
    EXPECT_EQ(frame, 12.25f);
    for (const char* bad : {"5", "1:abc", "0:5:0", "0:5:-1", "0:1000000:1e-30", "0:5:1:2", "a:b"})
        EXPECT_FALSE(zrqview::ParseFrameRange(bad, first, last, step, error)) << bad;
    ASSERT_TRUE(zrqview::ParseFrameRange("2:8", first, last, step, error)) << error;
    // Counts include both ends: 2 to 8 gives 7 frames, and 0 to 1 in steps of 0.25 gives 0, 0.25,
    // 0.5, 0.75 and 1, which is 5.
    EXPECT_EQ(zrqview::FrameCount(first, last, step), 7);
    ASSERT_TRUE(zrqview::ParseFrameRange("0:1:0.25", first, last, step, error)) << error;
    EXPECT_EQ(zrqview::FrameCount(first, last, step), 5);
    // A last frame before the first gives no frames at all, not a negative count.
    EXPECT_EQ(zrqview::FrameCount(5, 2, 1), 0);
    // A step that cannot move 1e6 in single precision still gives a finite count (or a refusal).
    EXPECT_EQ(zrqview::FrameCount(1e6f, 1e6f, 1e-3f), 1);
    // 1e6 ÷ 1e-3 would be 1e9 frames, and the count comes back as −1 instead.
    EXPECT_EQ(zrqview::FrameCount(0, 1e6f, 1e-3f), -1);
}

}  // namespace

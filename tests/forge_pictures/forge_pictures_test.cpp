// Tests of the forged pictures: every picture of the table loads from the archive at its size,
// two runs give the same bytes, and each picture keeps the rule of its use.
#include "tools/forge/pictures/forge_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <unistd.h>

#include "assets/archive.h"
#include "assets/image.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A stream that failed to open yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Forges the show's pictures into a fresh archive; returns the error ("" on success).
std::string ForgeInto(const fs::path& archivePath) {
    // Removed first, so the archive starts empty rather than holding an earlier run's members.
    fs::remove(archivePath);
    Archive archive;
    OpenArchive(archive, archivePath.string().c_str(), ArchiveMode::ReadWrite);
    // A null file marks a failed open, and the archive's own error is passed on.
    if (!archive.file) return "cannot open " + archivePath.string() + ": " + archive.error;
    std::string error;
    const bool ok = ForgePictures(std::string(RU99_SOURCE_DIR) + "/data", archive, error);
    // The archive is closed on both paths before the result is returned.
    CloseArchive(archive);
    return ok ? "" : error;
}

class ForgedArchive : public ::testing::Test {
protected:
    // Pictures are forged once per suite into a temp directory named after the process id, so
    // concurrent runs do not share it. A failure is kept in error_, and each test reports it in
    // SetUp.
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("ru99_forge_pictures_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        error_ = ForgeInto(dir_ / "zrq.dat");
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // SelectArchive points LoadImage at the forged archive, so the tests read what the forge
    // wrote.
    void SetUp() override {
        ASSERT_EQ(error_, "");
        SelectArchive((dir_ / "zrq.dat").string());
    }
    // On failure the EXPECT records the reason and a null pointer comes back, so callers still
    // ASSERT on it.
    static std::unique_ptr<Image> Load(std::string_view name) {
        std::string why;
        auto image = LoadImage(std::string(name) + ".tga", &why);
        EXPECT_TRUE(image) << name << ": " << why;
        return image;
    }
    // Pixels are row-major, width per row. Each uint32_t holds the colour in its low 24 bits, red
    // highest and blue lowest, as the tests below read them.
    static uint32_t Pixel(const Image& im, int x, int y) { return im.pixels[size_t(y) * size_t(im.width) + size_t(x)]; }

    static fs::path dir_;
    static std::string error_;
};
fs::path ForgedArchive::dir_;
std::string ForgedArchive::error_;

TEST_F(ForgedArchive, EveryPictureOfTheTableLoadsAtItsSize) {
    Archive archive;
    OpenArchive(archive, (dir_ / "zrq.dat").string().c_str());
    ASSERT_TRUE(archive.file);
    // The archive holds exactly one member per table entry.
    EXPECT_EQ(size_t(archive.count), ShowPictures().size());
    for (const PictureEntry& entry : ShowPictures()) {
        auto image = Load(entry.name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, entry.width) << entry.name;
        EXPECT_EQ(image->height, entry.height) << entry.name;
        // Stored as an uncompressed 24-bit true-colour TGA, bottom-up, no ID, no colour map.
        auto bytes = ReadMember(archive, std::string(entry.name) + ".tga");
        ASSERT_TRUE(bytes);
        // 18 header bytes plus 3 bytes per pixel: a 320 × 200 picture is 18 + 192000 = 192018
        // bytes.
        ASSERT_EQ(bytes->size(), 18 + size_t(entry.width) * size_t(entry.height) * 3) << entry.name;
        // Bytes 0 and 1 are the ID length and the colour map type, both 0.
        EXPECT_EQ((*bytes)[0], 0);
        EXPECT_EQ((*bytes)[1], 0);
        // Byte 2 is the image type (2, uncompressed true colour), byte 16 the bits per pixel, and
        // bit 0x20 of byte 17 the top-down origin.
        EXPECT_EQ((*bytes)[2], 2);
        EXPECT_EQ((*bytes)[16], 24);
        EXPECT_EQ((*bytes)[17] & 0x20, 0) << entry.name << " must be stored bottom-up";
    }
}

TEST_F(ForgedArchive, TwoRunsGiveTheSameBytes) {
    ASSERT_EQ(ForgeInto(dir_ / "again.dat"), "");
    const std::vector<uint8_t> a = FileBytes(dir_ / "zrq.dat"), b = FileBytes(dir_ / "again.dat");
    // Guards against both files being empty or tiny and so trivially equal.
    ASSERT_GT(a.size(), 100000u);
    EXPECT_TRUE(a == b) << "the forge is not deterministic";
}

TEST_F(ForgedArchive, OverlaysAreZeroExactlyWhereTheFrameShows) {
    // screen04: letterbox bars; screen05: a frame round a rounded window.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> solid, clear;
    };
    const Case cases[] = {
        {"screen04", {{0, 0}, {160, 5}, {319, 21}, {160, 190}, {0, 199}}, {{160, 100}, {40, 30}, {280, 170}}},
        {"screen05", {{0, 0}, {319, 0}, {160, 3}, {0, 100}, {319, 199}}, {{160, 100}, {20, 100}, {160, 185}, {60, 40}}},
    };
    for (const Case& c : cases) {
        auto im = Load(c.name);
        ASSERT_TRUE(im);
        // A pixel of 0 is where the picture beneath shows. Sampled points on the frame must be
        // non-zero, and points in the opening must be zero.
        for (auto [x, y] : c.solid) EXPECT_NE(Pixel(*im, x, y), 0u) << c.name << " at " << x << ", " << y;
        for (auto [x, y] : c.clear) EXPECT_EQ(Pixel(*im, x, y), 0u) << c.name << " at " << x << ", " << y;
        size_t zeros = 0;
        for (uint32_t v : im->pixels) zeros += v == 0;
        EXPECT_GT(zeros, im->pixels.size() / 2) << c.name << ": most of the picture must show through";
        EXPECT_LT(zeros, im->pixels.size()) << c.name;
    }
}

TEST_F(ForgedArchive, AddedPicturesHaveBlackBordersAndSomethingToShow) {
    for (const PictureEntry& entry : ShowPictures()) {
        if (entry.use != PictureUse::Added && entry.use != PictureUse::BlurSprite) continue;
        auto im = Load(entry.name);
        ASSERT_TRUE(im);
        // border and inside keep the brightest channel seen on the one-pixel edge and within it.
        uint32_t border = 0, inside = 0;
        for (int y = 0; y < im->height; ++y)
            for (int x = 0; x < im->width; ++x) {
                const uint32_t v = Pixel(*im, x, y);
                const uint32_t m = std::max({v >> 16 & 255, v >> 8 & 255, v & 255});
                const bool edge = x == 0 || y == 0 || x == im->width - 1 || y == im->height - 1;
                (edge ? border : inside) = std::max(edge ? border : inside, m);
            }
        // At most 4 on the edge, so adding leaves no visible rectangle, and at least 200 inside.
        EXPECT_LE(border, 4u) << entry.name << " would show its rectangle when added";
        EXPECT_GE(inside, 200u) << entry.name << " is too dark to show when added";
    }
}

TEST_F(ForgedArchive, BackdropsFillTheFrame) {
    for (const PictureEntry& entry : ShowPictures()) {
        if (entry.use != PictureUse::Backdrop) continue;
        auto im = Load(entry.name);
        ASSERT_TRUE(im);
        size_t black = 0;
        double sum = 0;
        for (uint32_t v : im->pixels) {
            // Masking with 0xF0F0F0 counts a pixel as black when every channel is below 16. Fewer
            // than one pixel in 20 may be so, and the mean channel must exceed 30.
            black += (v & 0xF0F0F0) == 0;
            sum += (v >> 16 & 255) + (v >> 8 & 255) + (v & 255);
        }
        EXPECT_LT(black, im->pixels.size() / 20) << entry.name << " has large black areas";
        EXPECT_GT(sum / (3.0 * double(im->pixels.size())), 30.0) << entry.name << " is too dark to fill the frame";
    }
}

// Textures are mapped with wrapping coordinates: the step across the tile's edge must look like
// a step inside the tile.
TEST_F(ForgedArchive, TexturesTileWithoutSeams) {
    // Textures are read as 256 × 256. The wrap step from column 255 to 0, and from row 255 to 0,
    // is compared with steps across columns and rows 63|64, 127|128 and 191|192.
    for (const PictureEntry& entry : ShowPictures()) {
        if (entry.use != PictureUse::Texture) continue;
        auto im = Load(entry.name);
        ASSERT_TRUE(im);
        auto diff = [&](int x0, int y0, int x1, int y1) {
            const uint32_t a = Pixel(*im, x0, y0), b = Pixel(*im, x1, y1);
            double d = 0;
            // Sums the absolute differences of the three 8-bit channels, so d lies in 0..765.
            for (int s = 0; s < 24; s += 8) d += std::abs(int(a >> s & 255) - int(b >> s & 255));
            return d;
        };
        double seamX = 0, seamY = 0, inner = 0;
        for (int i = 0; i < 256; ++i) {
            seamX += diff(255, i, 0, i);
            seamY += diff(i, 255, i, 0);
            for (int x : {63, 127, 191}) inner += diff(x, i, x + 1, i) + diff(i, x, i, x + 1);
        }
        // inner sums six lines of 256 steps, three columns and three rows. Dividing by 6 gives one
        // line's worth, the same measure as one seam. A seam may reach twice that plus 256, one
        // unit per step.
        inner /= 6.0;
        EXPECT_LT(seamX, 2.0 * inner + 256) << entry.name << " has a seam at its left and right edges";
        EXPECT_LT(seamY, 2.0 * inner + 256) << entry.name << " has a seam at its top and bottom edges";
    }
}

// The profile object: field P[y][x] + P[z][x] + P[z][y] of the profile blended as
// (second x counter + first x (256 - counter)) / 256, inside above 2.0, on cells 0 ... 20.
TEST_F(ForgedArchive, ProfilesExtrudeToACubeFrameAndACrossAndMorph) {
    auto frame = Load("nod1"), cross = Load("nod2");
    ASSERT_TRUE(frame && cross);
    auto field = [&](int counter, int x, int y, int z) {
        auto p = [&](int r, int c) {
            // Heights take the 16 bits above blue, red high and green low, and divide by 65536,
            // giving 0 ≤ h < 1. The profiles are 21 × 21, indexed r × 21 + c.
            auto h = [&](const Image& im) { return double(im.pixels[size_t(r * 21 + c)] >> 8 & 0xFFFF) / 65536.0; };
            // Counter 0 is the frame profile alone and 256 the cross alone; at 130 the cross
            // weighs 130/256 ≈ 0.51.
            return (h(*cross) * counter + h(*frame) * (256 - counter)) / 256.0;
        };
        // Each term stays below 1, so the field stays below 3, and passing 2.0 needs the three
        // projections to average above 2/3.
        return p(y, x) + p(z, x) + p(z, y);
    };
    struct Cell {
        int x, y, z;
        bool inside;
    };
    struct Case {
        int counter;
        const char* shape;
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        // The first profile alone: the cube's edges are solid, its centre and faces open.
        {0, "cube frame", {{16, 16, 10, true}, {4, 16, 4, true}, {10, 10, 10, false}, {16, 10, 10, false}, {19, 19, 19, false}}},
        // The second alone: a cross of six arms; the cube's corners and edges empty.
        {256, "cross", {{10, 10, 10, true}, {17, 10, 10, true}, {10, 3, 10, true}, {16, 16, 16, false}, {16, 16, 10, false}}},
        // The morph swings between about 20 and 130: the frame at one end, the cross at the other.
        {20, "frame end of the morph", {{16, 16, 10, true}, {10, 10, 10, false}, {16, 16, 16, true}}},
        {130, "cross end of the morph", {{16, 16, 10, false}, {16, 16, 16, false}, {10, 10, 10, true}, {17, 10, 10, true}}},
    };
    // Each cell must fall on the expected side of 2.0; a failure prints the field's value.
    for (const Case& c : cases)
        for (const Cell& cell : c.cells)
            EXPECT_EQ(field(c.counter, cell.x, cell.y, cell.z) > 2.0, cell.inside)
                << c.shape << " at " << cell.x << ", " << cell.y << ", " << cell.z << ": " << field(c.counter, cell.x, cell.y, cell.z);
    // Heights are carried by red and green; blue stays 0.
    for (const Image* im : {frame.get(), cross.get()})
        for (uint32_t v : im->pixels) EXPECT_EQ(v & 0xFF, 0u);
}

}  // namespace

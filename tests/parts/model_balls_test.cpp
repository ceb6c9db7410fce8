// The model over metaballs: the model file loader and its refusals, the model matrix, the base
// field, the balls' texture coordinates, the back-face test and the random draws per triangle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "assets/datafiles.h"
#include "parts/mac_model.h"
#include "parts/model_balls.h"
#include "platform/failure.h"
#include "render/driver.h"
#include "runtime/showstate.h"

namespace {

// A model file built field by field.
struct MacBytes {
    std::vector<uint8_t> bytes;
    // Each value is written low byte first, through an unsigned cast so that a negative count
    // keeps its two's-complement bits: -1 becomes FF FF FF FF.
    MacBytes& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    // A float is stored as its raw bit pattern, so non-finite values such as NaN and infinity can
    // be planted for the loader to refuse.
    MacBytes& F32(float v) { return I32(std::bit_cast<int32_t>(v)); }
    // A name is one length byte followed by its characters with no terminator, so Name("") writes
    // a single zero byte.
    MacBytes& Name(const std::string& name) {
        bytes.push_back(uint8_t(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        return *this;
    }
    // A point takes 24 bytes: the position, then a normal that is always (0, 0, 1).
    MacBytes& Point(float x, float y, float z) { return F32(x).F32(y).F32(z).F32(0).F32(0).F32(1); }
    // A triangle takes 36 bytes: three point indices, then a (u, v) pair for each corner. The
    // given pair goes to the first corner, (1, 0) to the second and (0, 1) to the third, which is
    // what the loader test checks in u[1] and v[1].
    MacBytes& Triangle(int32_t a, int32_t b, int32_t c, float u = 0.5f, float v = 0.25f) {
        I32(a).I32(b).I32(c);
        return F32(u).F32(v).F32(1).F32(0).F32(0).F32(1);
    }
};

// One object "box" of four points and two triangles, then one empty object.
MacBytes GoodFile() {
    // The whole file is 193 bytes: a 4-byte count, a 12-byte header for "box", 96 bytes of points,
    // 72 bytes of triangles, and 9 bytes for the empty object (a zero name byte and two zero
    // counts).
    MacBytes m;
    m.I32(2).Name("box").I32(4).I32(2);
    m.Point(0, 0, 0).Point(1, 0, 0).Point(0, 1, 0).Point(0, 0, 2);
    m.Triangle(0, 1, 2).Triangle(0, 2, 3, 0.0f, 1.0f);
    m.Name("").I32(0).I32(0);
    return m;
}

// With both scales set this way, the expectations below map a texture coordinate of 1.0 to
// 16711680, which is 255 << 16.
MacModel Scaled() {
    MacModel model;
    model.fileName = "dovorod.mac";
    model.uScale = model.vScale = kMacTexelScale;
    return model;
}

TEST(MacModelLoader, ReadsObjectsPointsTrianglesAndScalesTexels) {
    MacModel model = Scaled();
    std::string error;
    // The loader's error text is printed only when parsing fails.
    ASSERT_TRUE(ParseMacModel(GoodFile().bytes, model, error)) << error;
    ASSERT_EQ(model.objectCount, 2);
    ASSERT_EQ(model.objects.size(), 2u);
    const MacObject& box = model.objects[0];
    EXPECT_EQ(box.pointCount, 4);
    EXPECT_EQ(box.triangleCount, 2);
    EXPECT_EQ(box.points[3].position, (Vec3{0, 0, 2}));
    EXPECT_EQ(box.points[3].normal, (Vec3{0, 0, 1}));
    const MacTriangle& t = box.triangles[0];
    EXPECT_EQ(t.vertexCount, 3);
    EXPECT_EQ(t.point[0], 0);
    EXPECT_EQ(t.point[2], 2);
    // 0.5 x 16711680 = 8355840 (127.5 texels), 0.25 x 16711680 = 4177920, 1 x 16711680.
    EXPECT_EQ(t.u[0], 8355840);
    EXPECT_EQ(t.v[0], 4177920);
    EXPECT_EQ(t.u[1], 16711680);
    EXPECT_EQ(t.v[1], 0);
    EXPECT_EQ(box.triangles[1].u[0], 0);
    EXPECT_EQ(box.triangles[1].v[0], 16711680);
    // (a - b) x (a - c) over its length: (-1, 0, 0) x (0, -1, 0) = (0, 0, 1).
    EXPECT_EQ(t.normal, (Vec3{0, 0, 1}));
    // (0, -1, 0) x (0, 0, -2) = (2, 0, 0), unit (1, 0, 0).
    EXPECT_EQ(box.triangles[1].normal, (Vec3{1, 0, 0}));
    EXPECT_EQ(model.objects[1].pointCount, 0);
    EXPECT_TRUE(model.objects[1].triangles.empty());
}

TEST(MacModelLoader, DegenerateTriangleGetsAZeroNormal) {
    MacBytes m;
    m.I32(1).Name("flat").I32(2).I32(1).Point(1, 2, 3).Point(1, 2, 3).Triangle(0, 1, 1);
    MacModel model = Scaled();
    std::string error;
    ASSERT_TRUE(ParseMacModel(m.bytes, model, error)) << error;
    // A zero length is taken as 0.001: the normal stays (0, 0, 0), no division by zero.
    EXPECT_EQ(model.objects[0].triangles[0].normal, (Vec3{0, 0, 0}));
}

// Every case must fail, give an error containing its expected fragment, and leave no objects and
// an object count of 0, so a refused file never leaves a half-filled model.
TEST(MacModelLoader, RefusesMalformedFiles) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;  // a part of the reason
    };
    const std::vector<uint8_t> good = GoodFile().bytes;
    // Keeps only the first size bytes. For example, cut(20) keeps the 16 header bytes plus 4 bytes
    // of the first point.
    auto cut = [&good](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + long(size)); };
    // Overwrites the four bytes at an offset with a little-endian value. Using at() makes an
    // offset past the end throw rather than write out of bounds.
    auto with = [](std::vector<uint8_t> b, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) b.at(at + size_t(i)) = uint8_t(uint32_t(v) >> (8 * i));
        return b;
    };
    // Offsets in the good file: count 0, name length 4, name 5..7, P 8, T 12, points 16 (24
    // bytes each), triangles 112 (36 bytes each), second object 184.
    auto nan = with(good, 16 + 4, std::bit_cast<int32_t>(std::numeric_limits<float>::quiet_NaN()));
    auto inf = with(good, 112 + 12, std::bit_cast<int32_t>(std::numeric_limits<float>::infinity()));
    auto trailing = good;
    trailing.push_back(0);
    // The object count is 1 and the name claims 200 characters, but only 9 follow.
    std::vector<uint8_t> longName{1, 0, 0, 0, 200, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    // After the name come just two of the four bytes of the point count.
    std::vector<uint8_t> shortCount = MacBytes().I32(1).Name("abcdef").bytes;
    shortCount.insert(shortCount.end(), {3, 0});
    // cut(40) stops inside the point block, which needs 96 bytes from offset 16. cut(190) stops
    // inside the second object's counts, which occupy 185 to 192. Offset 112 + 4 is triangle 0's
    // second index, and 112 + 36 + 8 is triangle 1's third.
    const Case cases[] = {
        {"empty", {}, "ends inside the object count"},
        {"short count", {1, 0}, "ends inside the object count"},
        {"negative object count", with(good, 0, -1), "object count -1"},
        {"object count beyond the bytes", with(good, 0, 0x7FFFFFFF), "object count 2147483647"},
        {"name longer than the file", longName, "ends inside object 0 name"},
        {"cut in the point count", shortCount, "ends inside object 0 point count"},
        {"objects beyond the bytes", cut(20), "object count 2 does not fit"},
        {"negative point count", with(good, 8, -4), "negative point count"},
        {"negative triangle count", with(good, 12, -2), "negative triangle count"},
        {"points beyond the bytes", with(good, 8, 1 << 28), "more than the"},
        {"triangles beyond the bytes", with(good, 12, 1 << 28), "more than the"},
        {"cut inside a point", cut(40), "more than the"},
        {"cut inside the second object", cut(190), "ends inside object 1"},
        {"index past the points", with(good, 112 + 4, 4), "object 0 triangle 0 uses point 4 of 4"},
        {"negative index", with(good, 112 + 36 + 8, -1), "object 0 triangle 1 uses point -1 of 4"},
        {"NaN position", nan, "object 0 point 0 position is not a finite number"},
        {"infinite texture coordinate", inf, "object 0 triangle 0 u is not a finite number"},
        {"bytes after the last object", trailing, "1 bytes follow the last object"},
    };
    // A fresh model per case, so a refusal cannot inherit objects left by the previous case.
    for (const Case& c : cases) {
        MacModel model = Scaled();
        std::string error;
        EXPECT_FALSE(ParseMacModel(c.bytes, model, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(model.objects.empty()) << c.what;
        EXPECT_EQ(model.objectCount, 0) << c.what;
    }
}

// Every corpus file must either load with consistent counts and in-range indices, or be refused
// with a non-empty reason. The test also requires at least three regular files, so an empty folder
// fails.
TEST(MacModelLoader, FuzzCorpusLoadsOrIsRefusedWithAReason) {
    const std::filesystem::path folder = std::filesystem::path(RU99_SOURCE_DIR) / "tests/fuzz/corpus/mac";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::FILE* f = std::fopen(entry.path().string().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> bytes;
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(f);
        MacModel model = Scaled();
        std::string error;
        // For a loaded file, the object list must match the object count and every triangle index
        // must lie in [0, pointCount).
        if (ParseMacModel(bytes, model, error)) {
            EXPECT_EQ(size_t(model.objectCount), model.objects.size()) << entry.path();
            for (const MacObject& o : model.objects)
                for (const MacTriangle& t : o.triangles)
                    for (int32_t p : t.point) EXPECT_TRUE(p >= 0 && p < o.pointCount) << entry.path();
        } else {
            EXPECT_FALSE(error.empty()) << entry.path();
        }
    }
    EXPECT_GE(files, 3);
}

// Points the data folder at a temporary directory for the test, then restores the previous folder
// and deletes the directory afterwards.
class MacFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = DataFolder();
        // The process id in the directory name keeps concurrent test processes from sharing a
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("ru99_mac_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        SetDataFolder(dir_.string());
    }
    void TearDown() override {
        SetDataFolder(saved_);
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::vector<uint8_t>& bytes) {
        // The file takes the name Scaled() gives the model, so LoadMacModel finds it in the data
        // folder.
        std::FILE* f = std::fopen((dir_ / "dovorod.mac").string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string saved_;
    std::filesystem::path dir_;
};

TEST_F(MacFileTest, LoadsFromTheDataFolder) {
    Write(GoodFile().bytes);
    MacModel model = Scaled();
    LoadMacModel(model);
    EXPECT_EQ(model.objectCount, 2);
    EXPECT_EQ(model.objects[0].triangles[0].u[0], 8355840);
}

// LoadMacModel reports failure by throwing ShowFailure, whose message is a single line starting
// with the file name.
TEST_F(MacFileTest, MissingOrDamagedFileEndsWithOneLineNamingIt) {
    MacModel model = Scaled();
    try {
        LoadMacModel(model);
        FAIL() << "a missing file was accepted";
    } catch (const ShowFailure& failure) {
        const std::string line = failure.what();
        EXPECT_EQ(line.rfind("dovorod.mac: cannot open ", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    // This file declares 3 points but supplies none, so the message names that count.
    Write(MacBytes().I32(1).Name("x").I32(3).I32(0).bytes);
    try {
        LoadMacModel(model);
        FAIL() << "a short file was accepted";
    } catch (const ShowFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("dovorod.mac: object 0 has 3 points"), std::string::npos)
            << failure.what();
    }
}

// Checks the matrix for fixed angles to within 1e-5, checks that its rows are orthonormal to
// within 1e-6, and checks that zero angles give the identity.
TEST(ModelMatrix, KnownAnglesAndIdentity) {
    const std::array<float, 9> m = ModelMatrix(0.3f, 0.5f, 0.7f);
    const float expected[9] = {0.82195f, 0.56535f, -0.06903f, -0.50708f, 0.67121f, -0.54069f,
                               -0.25934f, 0.47943f, 0.83839f};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[size_t(i)], expected[i], 1e-5) << i;
    // Rows are orthonormal.
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += double(m[size_t(3 * r + k)]) * m[size_t(3 * s + k)];
            EXPECT_NEAR(dot, r == s ? 1.0 : 0.0, 1e-6);
        }
    const std::array<float, 9> identity = ModelMatrix(0, 0, 0);
    // Indices 0, 4 and 8 (i % 4 == 0) are the diagonal of the row-major 3 x 3 matrix.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(identity[size_t(i)], i % 4 == 0 ? 1.0f : 0.0f) << i;
}

// A cell is filled when its z layer i or its y layer j lies in 2..9. Filled cells hold 1 / (11 -
// |k - 10|) along x: k = 0 gives 1/1, k = 10 gives 1/11, k = 20 gives 1/1 again.
TEST(ModelBallsBase, LayersAlongXWhereZOrYIsInside) {
    MetaballField field;
    MakeField(kModelFieldX, kModelFieldY, kModelFieldZ, -11, 1, -5, 1, -5, 1, field);
    FillModelBallsBase(field);
    for (int i = 0; i < kModelFieldZ; ++i)
        for (int j = 0; j < kModelFieldY; ++j)
            for (int k = 0; k < kModelFieldX; ++k) {
                const float value = field.cells[size_t(k + kModelFieldX * (j + kModelFieldY * i))].value;
                const bool filled = (i >= 2 && i <= 9) || (j >= 2 && j <= 9);
                const float expected = filled ? 1.0f / float(11 - std::abs(k - 10)) : 0.0f;
                ASSERT_EQ(value, expected) << k << "," << j << "," << i;
            }
    // 1 at both ends, 1/11 in the middle.
    EXPECT_EQ(field.cells[size_t(0 + kModelFieldX * 5)].value, 1.0f);
    EXPECT_EQ(field.cells[size_t(10 + kModelFieldX * 5)].value, 1.0f / 11);
    EXPECT_EQ(field.cells[size_t(20 + kModelFieldX * 5)].value, 1.0f);
}

TEST(ModelBallTexel, CentredWrappingAndNonFinite) {
    struct Case {
        float gradient;
        float texel;
    };
    for (const Case& c : {Case{0, 8388608}, Case{-1, 0}, Case{0.5f, 12582912}, Case{1, 0}, Case{1.25f, 2097152},
                          Case{-1.5f, 12582912},
                          // Out of range and infinite: the integer indefinite, -2^31, plus 128 texels.
                          Case{std::numeric_limits<float>::infinity(), 8388608},
                          Case{-std::numeric_limits<float>::infinity(), 8388608}, Case{1e30f, 8388608},
                          Case{std::numeric_limits<float>::quiet_NaN(), 8388608}})
        EXPECT_EQ(ModelBallTexel(c.gradient), c.texel) << c.gradient;
}

// A view and a picture for drawing one object.
class MacObjectDrawTest : public ::testing::Test {
protected:
    // Opens the default driver on a 320 x 200 picture, which is cleared to zero. The job
    // rasterises textured triangles into that picture, using the view's depth buffer.
    void SetUp() override {
        InstallRenderDriver(nullptr);
        DefaultOpen(320, 200, picture_.data());
        // 256 x 256 texels of one non-zero colour, so every drawn pixel differs from the zero
        // background that Drawn() counts against.
        texture_.assign(65536, 0x00406080);
        job_.mode = RASTER_TEXTURE;
        job_.width = 320, job_.height = 200;
        job_.target = picture_.data();
        job_.depthBuffer = View.depthBuffer;
        job_.texture = texture_.data();
        ClearDepthBuffer();
    }
    // A triangle at z = 10 filling the middle of the screen, its normal given.
    MacObject Facing(Vec3 normal) {
        // The three positions span 4 x 4 units and sit at z = 0; the object's z of 10 moves them
        // in front of the eye.
        MacObject o;
        o.points.resize(3);
        o.points[0].position = {-2, -2, 0}, o.points[1].position = {2, -2, 0}, o.points[2].position = {0, 2, 0};
        o.pointCount = 3;
        MacTriangle t;
        t.point[0] = 0, t.point[1] = 1, t.point[2] = 2;
        t.normal = normal;
        o.triangles.push_back(t);
        o.triangleCount = 1;
        o.z = 10;
        return o;
    }
    // Counts the non-zero pixels, which are the ones the triangle covered.
    int Drawn() const {
        int n = 0;
        for (uint32_t p : picture_) n += p != 0;
        return n;
    }
    std::vector<uint32_t> picture_ = std::vector<uint32_t>(320 * 200, 0);
    std::vector<uint32_t> texture_;
    PolygonJob job_;
};

// A triangle is drawn when the z of its rotated normal is at most 0.1.
TEST_F(MacObjectDrawTest, BackFaceTestAtPointOne) {
    // Angles 0: the rotated normal is the normal; z = 0.1 is drawn, 0.1001 is skipped.
    struct Case {
        float nz;
        bool drawn;
    };
    for (const Case& c : {Case{0.1f, true}, Case{0.1001f, false}, Case{-1, true}, Case{0, true}, Case{1, false}}) {
        std::fill(picture_.begin(), picture_.end(), 0);
        ClearDepthBuffer();
        MacObject o = Facing({0, 0, c.nz});
        const uint32_t before = ShowRandomState;
        DrawMacObject(o, job_);
        EXPECT_EQ(Drawn() > 1000, c.drawn) << c.nz;
        EXPECT_EQ(Drawn() == 0, !c.drawn) << c.nz;
        // Two draws from the shared generator for each drawn triangle, none for a skipped one.
        uint32_t expected = before;
        if (c.drawn)
            for (int k = 0; k < 2; ++k) expected = expected * 1103515245u + 12345u;
        EXPECT_EQ(ShowRandomState, expected) << c.nz;
        // With zero angles, a transformed point is its position moved by the object's z: (2, -2,
        // 0) becomes (2, -2, 10). This holds for skipped triangles too.
        EXPECT_EQ(o.points[1].transformed, (Vec3{2, -2, 10}));
    }
}

// Resetting the state to 1 replays the two draws the triangle took; the colour is the first draw
// times 65536 plus the second.
TEST_F(MacObjectDrawTest, ColourTakesTwoDrawsFirstInTheHighHalf) {
    MacObject o = Facing({0, 0, -1});
    ShowRandomState = 1;
    DrawMacObject(o, job_);
    ShowRandomState = 1;
    const uint32_t high = uint32_t(ShowRandom()), low = uint32_t(ShowRandom());
    EXPECT_EQ(job_.flatColour, high * 65536u + low);
}

// At z = -10 every vertex is behind the eye: nothing reaches the picture, and the generator is
// left exactly as it was.
TEST_F(MacObjectDrawTest, TriangleBehindTheEyeIsNotDrawnAndTakesNoDraws) {
    MacObject o = Facing({0, 0, -1});
    o.z = -10;
    const uint32_t before = ShowRandomState;
    DrawMacObject(o, job_);
    EXPECT_EQ(Drawn(), 0);
    EXPECT_EQ(ShowRandomState, before);
}

}  // namespace

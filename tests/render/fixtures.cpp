// Fixtures of the render tests.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "assets/archive.h"
#include "render/driver.h"

namespace render_test {

// Builds the 18-byte TGA header: image type 2, little-endian 16-bit width and height at bytes 12
// to 15, and 24 bits per pixel. Each pixel follows as blue, green, red.
std::vector<uint8_t> Tga(int width, int height, const std::function<uint32_t(int x, int y)>& colour) {
    std::vector<uint8_t> t(18, 0);
    t[2] = 2;  // uncompressed true colour
    t[12] = uint8_t(width), t[13] = uint8_t(width >> 8);
    t[14] = uint8_t(height), t[15] = uint8_t(height >> 8);
    t[16] = 24;
    // With byte 17 left at zero the image origin is the bottom-left, so the top row y = 0 is
    // written last.
    for (int row = height - 1; row >= 0; --row)  // bottom-up
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, row);
            t.push_back(uint8_t(c)), t.push_back(uint8_t(c >> 8)), t.push_back(uint8_t(c >> 16));
        }
    return t;
}

// The current selection is saved before anything changes so the destructor can restore it. mkdtemp
// replaces the six X's with a new folder's name. If it fails, the test is marked failed but
// construction continues.
TempArchive::TempArchive(const std::vector<Member>& members) : previous_(SelectedArchive()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ru99_render_XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
    folder_ = pattern;
    const std::string path = folder_ + "/zrq.dat";
    Archive archive;
    OpenArchive(archive, path.c_str(), ArchiveMode::ReadWrite);
    for (const Member& m : members) {
        std::string error;
        EXPECT_TRUE(AddMember(archive, m.bytes, m.name.c_str(), &error)) << error;
    }
    // The archive is closed, with all members added, before it is selected.
    CloseArchive(archive);
    SelectArchive(path);
}

TempArchive::~TempArchive() {
    SelectArchive(previous_);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ec);
}

DriverFixture::DriverFixture() : picture(320 * 200, 0) {
    // The order is: empty the table, install the defaults, then open on the zeroed picture. Every
    // test therefore starts with no textures, handles starting at 0, and a fresh view.
    ClearTextureTable();
    InstallRenderDriver(nullptr);
    Driver.open(320, 200, picture.data());
}

DriverFixture::~DriverFixture() {
    // Closing, then clearing the table, leaves nothing for the next fixture to inherit.
    Driver.close();
    ClearTextureTable();
}

SceneObject ObjectInView(const std::vector<ViewPoint>& points) {
    SceneObject object;
    object.name = "test.lwo";
    for (const ViewPoint& p : points) {
        MeshPoint m;
        m.transformedPosition = {p.x, p.y, p.z};
        m.transformedNormal = {p.nx, p.ny, p.nz};
        // The same lit value goes into all three channels, so smooth output is a grey of that
        // level.
        m.lit[0] = m.lit[1] = m.lit[2] = p.lit;
        object.mesh.points.push_back(m);
    }
    return object;
}

MeshPolygon& AddPolygon(SceneObject& object, uint8_t flags, std::vector<uint16_t> vertices, std::vector<float> u,
                        std::vector<float> v, int16_t colourTexture, int16_t reflectionTexture) {
    MeshPolygon p;
    p.flags = flags;
    p.vertices = std::move(vertices);
    // Missing texture coordinates become one zero per corner, so u and v always match the corner
    // count.
    p.u = u.empty() ? std::vector<float>(p.vertices.size(), 0.0f) : std::move(u);
    p.v = v.empty() ? std::vector<float>(p.vertices.size(), 0.0f) : std::move(v);
    p.colourTexture = colourTexture;
    p.reflectionTexture = reflectionTexture;
    object.mesh.polygons.push_back(std::move(p));
    // The reference points into the object's polygon vector, so adding another polygon to the same
    // object may invalidate it.
    return object.mesh.polygons.back();
}

}  // namespace render_test

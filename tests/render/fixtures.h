// Fixtures of the render tests: a temporary archive of generated TGA textures selected as the
// default archive, a 320 x 200 picture with the default driver opened on it, and scene-object
// builders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace render_test {

// An uncompressed 24-bit bottom-up TGA of width x height; colour(x, y) gives 0x00RRGGBB for the
// picture's row y counted from the top.
std::vector<uint8_t> Tga(int width, int height, const std::function<uint32_t(int x, int y)>& colour);

// A temporary archive holding the given members, selected as the default archive; removed and
// the previous selection restored when it goes.
class TempArchive {
public:
    struct Member {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    explicit TempArchive(const std::vector<Member>& members);
    ~TempArchive();
    TempArchive(const TempArchive&) = delete;
    TempArchive& operator=(const TempArchive&) = delete;
    const std::string& folder() const { return folder_; }

private:
    std::string folder_, previous_;
};

// The default driver installed and opened on a 320 x 200 picture, with an empty texture table.
struct DriverFixture {
    std::vector<uint32_t> picture;
    DriverFixture();
    ~DriverFixture();
    uint32_t& at(int x, int y) { return picture[size_t(y) * 320 + x]; }
};

// An object whose points are already in view space (transformed position, normal, lit colour).
struct ViewPoint {
    float x, y, z;
    float nx = 0, ny = 0, nz = -1;
    uint32_t lit = 128;
};
SceneObject ObjectInView(const std::vector<ViewPoint>& points);
// Appends a polygon over the given points with texture coordinates (u, v) per corner.
MeshPolygon& AddPolygon(SceneObject& object, uint8_t flags, std::vector<uint16_t> vertices,
                        std::vector<float> u = {}, std::vector<float> v = {}, int16_t colourTexture = 0,
                        int16_t reflectionTexture = 0);

}  // namespace render_test

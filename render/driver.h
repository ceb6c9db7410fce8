// The render driver: the program-wide table of render operations, the view with its depth
// buffer and clip angles, the texture table, and the default software driver that clips,
// projects and rasterizes each polygon of a scene object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render/clip.h"
#include "render/raster.h"

struct Scene;
struct SceneLight;
struct SceneObject;
struct MeshPolygon;

// The view of the default driver; the one instance, View, is also what the parts pass to
// RenderScene and read for their own clipping.
struct RenderView {
    uint16_t width = 0, height = 0;
    uint32_t* target = nullptr;       // width x height pixels, rows top to bottom
    uint32_t* depthBuffer = nullptr;  // the DepthBuffer: width x height, larger = nearer
    // a1 = atan(extent / ((width - 2) / 2)), a2 = atan(extent / ((height - 1) / 2)),
    // extent = the larger of width and height; for 320 x 200 atan(320/159) and atan(320/99.5).
    double sinA1 = 0, cosA1 = 0, sinA2 = 0, cosA2 = 0;
};

// ClipToView with the view's planes.
template <class Vertex>
int ClipToView(const RenderView& view, ClipList<Vertex>& list) {
    return ClipToView(view.sinA1, view.cosA1, view.sinA2, view.cosA2, list);
}

inline constexpr int kTextureSlots = 1024;
inline constexpr int kTextureNameBytes = 36;  // zero-terminated: names of at most 35 characters
inline constexpr int kTextureSize = 256;

struct TextureSlot {
    char name[kTextureNameBytes] = {};
    const uint32_t* pixels = nullptr;  // 256 x 256 texels, index v * 256 + u, every byte + 0x80
    int32_t width = 0, height = 0;     // always 256 once loaded
    uint8_t depth = 0;                 // always 32 once loaded
};

// Filled from the front; a texture handle is a slot index.
struct TextureTable {
    int32_t count = 0;
    TextureSlot slots[kTextureSlots];
};

// One vertex of the driver's clip lists: the view-space position with y negated, the texture
// coordinates with v negated, the lit colour 0 ... 255, and the view-space normal's x and -y.
struct ClipVertex {
    float x, y, z;
    float u, v;
    float red, green, blue;
    float nx, ny;
};

// A custom-driver pointer and 17 operation slots.
struct RenderDriver {
    void* custom = nullptr;                                    // never read
    void (*open)(int width, int height, uint32_t* target) = nullptr;  // 1
    void (*close)() = nullptr;                                 // 2
    void (*spare3)() = nullptr;                                // 3
    void (*spare4)() = nullptr;                                // 4
    int16_t (*loadTexture)(std::string_view name, uint8_t flag) = nullptr;  // 5
    bool (*isReady)() = nullptr;                               // 6
    void (*drawPolygon)(const SceneObject& object, const MeshPolygon& polygon, RenderView& view,
                        const Scene& scene) = nullptr;         // 7
    void (*slot8)() = nullptr;                                 // 8: never set by the installer
    void (*drawPointFlare)(const SceneLight& light, RenderView& view) = nullptr;  // 9
    void (*drawSpotFlare)(const SceneLight& light, RenderView& view) = nullptr;   // 10
    void (*spare11)() = nullptr;                               // 11
    void (*spare12)() = nullptr;                               // 12
    void (*setPass)(int pass) = nullptr;                       // 13: 0 opaque, 1 points and transparent
    void (*spare14)() = nullptr;                               // 14
    void (*spare15)() = nullptr;                               // 15
    void (*beginFrame)() = nullptr;                            // 16
    void (*endFrame)() = nullptr;                              // 17
};

// What the default open sets up for drawPolygon besides the view.
struct DriverContext {
    PolygonJob job;             // target, depth buffer, width, height set by open
    int32_t xCentre = 0;        // 16.16: ((width >> 1) - 1) << 16, 159 for 320
    int32_t yCentre = 0;        // 16.16: (height >> 1) << 16, 100 for 200
    int32_t pointXCentre = 0;   // width >> 1, for points
    int32_t pointYCentre = 0;   // height >> 1
    float focalScale = 0;       // width as a float, both axes
};

// The program-wide render state.
extern RenderDriver Driver;
extern RenderView View;
extern TextureTable Textures;
extern DriverContext DriverState;

// Records custom; with null also fills every slot but 8 with the defaults below, and routes
// the scene loaders' texture loads (scene/hooks.h) through Driver.loadTexture.
void InstallRenderDriver(void* custom);

// The default operations.
// The view for width x height pixels on target (1 ... 65535 each, else FatalError), a new
// depth buffer of width x height zeros, and the projection context.
void DefaultOpen(int width, int height, uint32_t* target);
void DefaultClose();  // frees the depth buffer; the view's width and height become 0
// Handle of the texture: a name loaded before gives its first handle (still using up a slot);
// otherwise the archive member named with ".jpg" turned into ".tga" (the first "." followed
// by "jpg", lower case only) is loaded and every byte of its texels raised by 0x80 (mod 256).
// A missing or damaged picture, one not 256 x 256, a name of 36 characters or more, or a full
// table ends the program (FatalError) naming the texture. The flag is ignored.
int16_t DefaultLoadTexture(std::string_view name, uint8_t flag);
bool DefaultIsReady();
// Clips, projects, culls and rasterizes one polygon of the object (points, lit textures,
// Gouraud colour, transparency, reflection layers); see driver.cpp.
void DefaultDrawPolygon(const SceneObject& object, const MeshPolygon& polygon, RenderView& view, const Scene& scene);

// The texels of a handle, null when it names no loaded texture.
const uint32_t* TexturePixels(int handle);
// Forgets every texture (for tests and tools that load several scenes; the show never does).
void ClearTextureTable();
// Sets every value of the view's depth buffer to 0 (the parts do this before every frame).
void ClearDepthBuffer();
// The ".jpg" to ".tga" renaming of loadTexture.
std::string TextureMemberName(std::string_view name);

// The render driver table, its installation, and the default software driver: view and depth
// buffer, the biased texture table, and clipping, projection, culling and rasterizing of the
// polygons of scene objects.
#include "render/driver.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/image.h"
#include "platform/failure.h"
#include "render/fixedpoint.h"
#include "scene/hooks.h"
#include "scene/scene.h"

RenderDriver Driver;
RenderView View;
TextureTable Textures;
DriverContext DriverState;

namespace {

std::vector<uint32_t> DepthStorage;
std::vector<std::unique_ptr<Image>> TextureImages;  // kept for the whole run

void Nothing() {}
void NoFlare(const SceneLight&, RenderView&) {}
void NoPass(int) {}

// The scene loaders' texture hook: whatever slot 5 holds now.
int16_t LoadThroughDriver(std::string_view name, uint8_t flag) {
    if (!Driver.loadTexture) FatalError("no render driver to load texture \"" + std::string(name) + "\"");
    return Driver.loadTexture(name, flag);
}

// Projects one clipped vertex into slot i of the job (1/z formed once):
// x = x centre + trunc(x × focal × (1/z) × 65536), y likewise with the y centre,
// depth = trunc(4200000000 / (1 + z)) as a signed 32-bit integer (0x80000000 when too large),
// u, v = trunc(· × 16777216), colours = trunc(· × 65536).
void Project(const ClipVertex& c, PolygonJob& job, int i) {
    const DriverContext& d = DriverState;
    const X87Float inverse = X87Float(1) / c.z;
    job.x[i] = uint32_t(d.xCentre) + uint32_t(TruncToInt32(c.x * X87Float(d.focalScale) * inverse * 65536));
    job.y[i] = uint32_t(d.yCentre) + uint32_t(TruncToInt32(c.y * X87Float(d.focalScale) * inverse * 65536));
    job.depth[i] = uint32_t(TruncToInt32(X87Float(4200000000.0) / (1 + X87Float(c.z))));
    // A float times a power of two is exact in double as in extended precision, so these take
    // the faster double conversion with the same results.
    job.u[i] = TruncToInt32(double(c.u) * 16777216);
    job.v[i] = TruncToInt32(double(c.v) * 16777216);
    job.red[i] = TruncToInt32(double(c.red) * 65536);
    job.green[i] = TruncToInt32(double(c.green) * 65536);
    job.blue[i] = TruncToInt32(double(c.blue) * 65536);
}

// Dropped when the first three projected vertices run counter-clockwise on screen (y down).
bool FacesAway(const PolygonJob& job) {
    const double ax = int32_t(job.x[1] - job.x[0]), ay = int32_t(job.y[1] - job.y[0]);
    const double bx = int32_t(job.x[2] - job.x[0]), by = int32_t(job.y[2] - job.y[0]);
    return ax * by - ay * bx < 0;
}

void DrawPoint(const MeshPoint& point) {
    const DriverContext& d = DriverState;
    const Vec3& p = point.transformedPosition;
    const int32_t px = d.pointXCentre + TruncToInt32(X87Float(p.x) * d.focalScale / p.z);
    const int32_t py = d.pointYCentre + TruncToInt32(X87Float(-p.y) * d.focalScale / p.z);
    // Column 0 and row 0 are never drawn; no depth test, no depth write.
    if (px > 0 && px < View.width && py > 0 && py < View.height && View.target)
        View.target[size_t(py) * View.width + px] = 0x00FFFFFF;
}

}  // namespace

void InstallRenderDriver(void* custom) {
    Driver.custom = custom;
    SetTextureLoader(LoadThroughDriver);
    if (custom) return;
    Driver.open = DefaultOpen;
    Driver.close = DefaultClose;
    Driver.spare3 = Driver.spare4 = Nothing;
    Driver.loadTexture = DefaultLoadTexture;
    Driver.isReady = DefaultIsReady;
    Driver.drawPolygon = DefaultDrawPolygon;
    Driver.drawPointFlare = Driver.drawSpotFlare = NoFlare;
    Driver.spare11 = Driver.spare12 = Nothing;
    Driver.setPass = NoPass;
    Driver.spare14 = Driver.spare15 = Nothing;
    Driver.beginFrame = Driver.endFrame = Nothing;
}

void DefaultOpen(int width, int height, uint32_t* target) {
    if (width < 1 || width > 65535 || height < 1 || height > 65535)
        FatalError("render view of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    View.width = uint16_t(width);
    View.height = uint16_t(height);
    const X87Float extent = float(width > height ? width : height);
    const X87Float a1 = Atan(extent / ((width - 2) * 0.5L));
    const X87Float a2 = Atan(extent / ((height - 1) * 0.5L));
    View.sinA1 = double(Sin(a1)), View.cosA1 = double(Cos(a1));
    View.sinA2 = double(Sin(a2)), View.cosA2 = double(Cos(a2));

    DepthStorage.assign(size_t(width) * size_t(height), 0);
    View.depthBuffer = DepthStorage.data();
    View.target = target;

    PolygonJob& job = DriverState.job;
    job.width = width, job.height = height;
    job.target = target;
    job.depthBuffer = View.depthBuffer;
    DriverState.xCentre = ((width >> 1) - 1) * 65536;
    DriverState.yCentre = (height >> 1) * 65536;
    DriverState.pointXCentre = width >> 1;
    DriverState.pointYCentre = height >> 1;
    DriverState.focalScale = float(width);
}

void DefaultClose() {
    DepthStorage.clear();
    DepthStorage.shrink_to_fit();
    View.depthBuffer = nullptr;
    DriverState.job.depthBuffer = nullptr;
    View.width = View.height = 0;
}

std::string TextureMemberName(std::string_view name) {
    std::string member(name);
    const size_t dot = member.find('.');
    if (dot != std::string::npos && member.compare(dot + 1, 3, "jpg") == 0) member.replace(dot + 1, 3, "tga");
    return member;
}

int16_t DefaultLoadTexture(std::string_view name, uint8_t /*flag*/) {
    const std::string quoted = "texture \"" + std::string(name) + "\"";
    if (Textures.count >= kTextureSlots) FatalError(quoted + ": the texture table is full");
    const int n = Textures.count++;
    for (int i = 0; i < n; ++i)
        if (Textures.slots[i].pixels && name == Textures.slots[i].name) return int16_t(i);
    if (name.size() >= size_t(kTextureNameBytes))
        FatalError(quoted + ": names are at most " + std::to_string(kTextureNameBytes - 1) + " characters");

    const std::string member = TextureMemberName(name);
    std::string error;
    std::unique_ptr<Image> image = LoadImage(member, &error);
    if (!image) FatalError(quoted + " (\"" + member + "\"): " + error);
    if (image->width != kTextureSize || image->height != kTextureSize || image->pixels.size() != 65536u)
        FatalError(quoted + " (\"" + member + "\") is " + std::to_string(image->width) + " x " +
                   std::to_string(image->height) + " pixels; textures are 256 x 256");
    for (uint32_t& texel : image->pixels) texel ^= 0x80808080u;  // + 0x80 in every byte, mod 256

    TextureSlot& slot = Textures.slots[n];
    std::memset(slot.name, 0, sizeof slot.name);
    std::memcpy(slot.name, name.data(), name.size());
    slot.pixels = image->pixels.data();
    slot.width = slot.height = kTextureSize;
    slot.depth = 32;
    TextureImages.push_back(std::move(image));
    return int16_t(n);
}

bool DefaultIsReady() { return true; }

const uint32_t* TexturePixels(int handle) {
    if (handle < 0 || handle >= Textures.count || handle >= kTextureSlots) return nullptr;
    return Textures.slots[handle].pixels;
}

void ClearTextureTable() {
    for (TextureSlot& slot : Textures.slots) slot = TextureSlot{};
    Textures.count = 0;
    TextureImages.clear();
}

void ClearDepthBuffer() {
    if (View.depthBuffer) std::memset(View.depthBuffer, 0, size_t(View.width) * View.height * sizeof(uint32_t));
}

// Points: a white pixel at the projected position, unless textured. Lines and polygons that
// are neither textured nor smooth: nothing. Reflection-only polygons (smooth and reflective,
// not textured): mode 21 with the normal as texture coordinates. All others: mode 3 with the
// colour texture (textured) or mode 1, or mode 44 when transparent; then, when reflective, the
// same clipped polygon again in mode 21 with the reflection texture, u and v from the normal
// and every depth raised by 1 so that it passes over the first layer.
void DefaultDrawPolygon(const SceneObject& object, const MeshPolygon& polygon, RenderView& /*view*/,
                        const Scene& /*scene*/) {
    const std::vector<MeshPoint>& points = object.mesh.points;
    const int n = int(polygon.vertices.size());
    for (uint16_t index : polygon.vertices)
        if (index >= points.size()) return;  // a polygon naming a missing point is not drawn
    const uint8_t flags = polygon.flags;
    if (n == 1) {
        if (!(flags & POLY_TEXTURED)) DrawPoint(points[polygon.vertices[0]]);
        return;
    }
    if (n < 3 || !(flags & (POLY_TEXTURED | POLY_SMOOTH))) return;

    const bool reflectionOnly = (flags & POLY_SMOOTH) && (flags & POLY_REFLECTION) && !(flags & POLY_TEXTURED);
    int32_t mode = RASTER_SIGNED_ADD;
    int texture = polygon.reflectionTexture;
    if (!reflectionOnly) {
        mode = (flags & POLY_TEXTURED) ? RASTER_LIT_TEXTURE : RASTER_COLOUR;
        texture = polygon.colourTexture;
        if (flags & POLY_TRANSPARENT) mode = RASTER_TRANSPARENT;
    }
    const uint32_t* texels = TexturePixels(texture);
    if (mode != RASTER_COLOUR && !texels) return;  // a handle no texture was loaded for

    ClipList<ClipVertex> list;
    list.count = n;
    for (int i = 0; i < n; ++i) {
        const MeshPoint& p = points[polygon.vertices[i]];
        ClipVertex& c = list.vertex[i];
        c.x = p.transformedPosition.x, c.y = -p.transformedPosition.y, c.z = p.transformedPosition.z;
        c.nx = p.transformedNormal.x, c.ny = -p.transformedNormal.y;
        if (reflectionOnly) {
            c.u = c.nx, c.v = c.ny;
        } else {
            c.u = i < int(polygon.u.size()) ? polygon.u[i] : 0.0f;
            c.v = i < int(polygon.v.size()) ? -polygon.v[i] : 0.0f;
        }
        c.red = float(p.lit[0]), c.green = float(p.lit[1]), c.blue = float(p.lit[2]);
    }
    const int clipped = ClipToView(View, list);
    if (clipped < 3 || clipped > kMaxJobVertices) return;

    PolygonJob& job = DriverState.job;
    for (int i = 0; i < clipped; ++i) Project(list.vertex[i], job, i);
    if (!(flags & POLY_DOUBLE_SIDED) && FacesAway(job)) return;
    job.count = clipped;
    job.mode = mode;
    job.texture = texels;
    RasterizePolygon(job);

    if (reflectionOnly || !(flags & POLY_REFLECTION)) return;
    const uint32_t* reflection = TexturePixels(polygon.reflectionTexture);
    if (!reflection) return;
    for (int i = 0; i < clipped; ++i) {
        job.u[i] = TruncToInt32(double(list.vertex[i].nx) * 16777216);
        job.v[i] = TruncToInt32(double(list.vertex[i].ny) * 16777216);
        job.depth[i] += 1;
    }
    job.mode = RASTER_SIGNED_ADD;
    job.texture = reflection;
    RasterizePolygon(job);
}

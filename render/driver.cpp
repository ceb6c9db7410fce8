// The render driver table, its installation, and the default software driver: view and depth
// buffer, the biased texture table, and clipping, projection, culling and rasterizing of the
// polygons of scene objects.
#include "render/driver.h"

#include <algorithm>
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

// Where a polygon's corners lie against the four view planes, with the dot products formed
// exactly as ClipToView forms them.
enum class ViewSide {
    Outside,   // every corner outside one plane by a margin: the clipper surely drops it
    Inside,    // every corner inside every plane: the clipper would leave it as it is
    Crossing,  // neither: the clipper decides
};

// The margin covers what the clipper's cut corners can differ from the exact cuts: each is a
// blend of two corners rounded to single precision, so its dot product with a later plane
// errs by a few units in the last place of the polygon's largest coordinates, far below 1e-5
// of them. A polygon rejected here would have been dropped by the clipper.
ViewSide SideOfView(const std::vector<MeshPoint>& points, const std::vector<uint16_t>& corners) {
    const ViewPlaneNormals normals = MakeViewPlaneNormals(View.sinA1, View.cosA1, View.sinA2, View.cosA2);
    double size = 0;
    for (uint16_t index : corners) {
        const Vec3& p = points[index].transformedPosition;
        size = std::max(size, double(std::fabs(p.x)) + std::fabs(p.y) + std::fabs(p.z));
    }
    const double margin = 1e-5 * size;
    bool inside = true;
    for (const auto& n : normals.n) {
        bool outside = true;
        for (uint16_t index : corners) {
            const Vec3& p = points[index].transformedPosition;
            const float x = p.x, y = -p.y, z = p.z;  // the clip vertex's position
            const double d = n[0] * x + n[1] * y + n[2] * z;
            inside &= d >= 0;
            outside &= d < -margin;
        }
        if (outside) return ViewSide::Outside;
    }
    return inside ? ViewSide::Inside : ViewSide::Crossing;
}

// For a polygon the clipper leaves whole (ViewSide::Inside): true only when FacesAway is sure
// to drop it. The first three corners are projected in double precision without truncation;
// the driver's projected corners differ from these by less than one unit (the truncation, and
// the rounding of either precision) in each coordinate, so its cross product differs by less
// than twice the sum of the edge lengths plus 8 (its integer product is exact in double).
bool SurelyFacesAway(const std::vector<MeshPoint>& points, const std::vector<uint16_t>& corners) {
    double px[3], py[3];
    const double scale = double(DriverState.focalScale) * 65536;
    for (int i = 0; i < 3; ++i) {
        const Vec3& p = points[corners[size_t(i)]].transformedPosition;
        if (!(p.z > 0)) return false;
        px[i] = double(p.x) * scale / double(p.z);
        py[i] = double(-p.y) * scale / double(p.z);
    }
    const double ax = px[1] - px[0], ay = py[1] - py[0];
    const double bx = px[2] - px[0], by = py[2] - py[0];
    const double cross = ax * by - ay * bx;
    const double slack = 2.01 * (std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by)) + 10 +
                         1e-9 * (std::fabs(ax * by) + std::fabs(ay * bx));
    return cross < -slack;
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

    // Polygons that cannot be drawn are rejected before the clip list is built: wholly outside
    // one view plane, or (left whole by the clipper) surely facing away.
    if (n > kMaxClipVertices) return;  // more corners than a clip list holds: never drawn
    const ViewSide side = SideOfView(points, polygon.vertices);
    if (side == ViewSide::Outside) return;
    const bool culled = !(flags & POLY_DOUBLE_SIDED);
    if (side == ViewSide::Inside && culled && SurelyFacesAway(points, polygon.vertices)) return;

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
    // Every corner inside every plane: the clipper would return the list unchanged.
    const int clipped = side == ViewSide::Inside ? n : ClipToView(View, list);
    if (clipped < 3 || clipped > kMaxJobVertices) return;

    // The first three corners decide the facing; the others are projected only when it is drawn.
    PolygonJob& job = DriverState.job;
    for (int i = 0; i < 3; ++i) Project(list.vertex[i], job, i);
    if (culled && FacesAway(job)) return;
    for (int i = 3; i < clipped; ++i) Project(list.vertex[i], job, i);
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

// LightWave object (LWOB) and compiled ".3d" mesh loaders: chunk walking, surfaces, polygons,
// normals and texture coordinates, with every size, count and index checked.
#include "scene/object.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "scene/hooks.h"
#include "scene/scene.h"
#include "scene/texproject.h"

namespace {

// SRFS names and SURF names are both cut to this length, so the SURF lookup compares names
// truncated the same way.
constexpr size_t kMaxSurfaceName = 63;
constexpr size_t kMaxTextureType = 49;
const char* const kOutOfMemory = "OUT OF MEMORY!!! (Is that bad eh?)";

// Declared noreturn: callers dereference optionals and index arrays straight after a failing
// check, relying on control never coming back here.
[[noreturn]] void fail(std::string_view name, const std::string& why) {
    FatalError(std::string(name) + ": " + why);
}

// Polygons of up to 255 corners are valid in a file, but the clipper's vertex lists hold
// kMaxPolygonVertices: such a polygon is left out rather than refusing the whole object.
constexpr size_t kMaxFileCorners = 255;

// All left-out polygons of a file produce one warning; the count picks the wording, e.g. 1 gives
// "1 polygon has more than 27 corners and is left out".
void warnDropped(std::string_view name, size_t dropped) {
    sceneWarning(std::string(name) + ": " + std::to_string(dropped) + (dropped == 1 ? " polygon has" : " polygons have") +
                 " more than " + std::to_string(kMaxPolygonVertices) + " corners and " +
                 (dropped == 1 ? "is" : "are") + " left out");
}

// Example: bytes 01 02 give 0x0102 = 258.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
// The 32 bits are reinterpreted as an IEEE float unchecked, so NaN and infinity can come through;
// positions are checked with finite afterwards.
float beFloat(const uint8_t* p) { return std::bit_cast<float>(be32(p)); }
Vec3 beVec3(const uint8_t* p) { return {beFloat(p), beFloat(p + 4), beFloat(p + 8)}; }

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A chunk or sub-chunk ID for messages: four characters, unprintable ones as '?'.
std::string idText(const uint8_t* p) {
    // Reads exactly four bytes; both callers first check that at least 6 or 8 bytes remain.
    std::string id(reinterpret_cast<const char*>(p), 4);
    for (char& c : id)
        if (c < 32 || c > 126) c = '?';
    return id;
}

// Zero-terminated text starting at begin, which must end before end.
std::optional<std::string_view> textIn(std::span<const uint8_t> bytes, size_t begin, size_t end) {
    // An empty range, e.g. a name expected exactly at the end of a chunk, gives no text rather
    // than a read past the range.
    if (begin >= end) return std::nullopt;
    const auto* start = bytes.data() + begin;
    // The terminator must lie inside [begin, end), so a name cannot run on into the next chunk or
    // sub-chunk.
    const void* zero = std::memchr(start, 0, end - begin);
    if (!zero) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(start),
                            static_cast<const uint8_t*>(zero) - start);
}

// Length of a zero-terminated name with its terminator, padded to even.
size_t paddedLength(std::string_view text) { return (text.size() + 2) & ~size_t{1}; }

// The file name of an image path: the text after the last backslash.
std::string_view imageFileName(std::string_view path) {
    // Only backslashes split the path: "a\b\c.iff" gives "c.iff", while a path with forward
    // slashes is returned whole.
    const size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Offsets index the whole file; chunk collection checks that data + length does not pass its end.
struct Chunk {
    std::string id;
    size_t data;    // offset of the data in the file
    size_t length;  // bytes of data
};

// Which texture a following TIMG belongs to. parseObject passes one variable to every SURF chunk,
// so the context carries over from one surface to the next.
enum class TextureContext { None, Colour, Reflection };

// Applies one SURF chunk's sub-chunks to its SurfaceTable entry.
void readSurface(std::span<const uint8_t> bytes, std::string_view name, const Chunk& chunk,
                 int surfaceCount, TextureContext& context) {
    // Within the file, since the chunk's length was checked when chunks were collected.
    const size_t end = chunk.data + chunk.length;
    const auto surfaceName = textIn(bytes, chunk.data, end);
    if (!surfaceName) fail(name, "a SURF chunk's surface name is not terminated");
    // Truncated exactly as the SRFS names were, so long names still match.
    const std::string wanted(surfaceName->substr(0, kMaxSurfaceName));
    // Only the first surfaceCount entries are searched and the first equal name wins; a SURF
    // before the SRFS chunk finds nothing and fails.
    int index = 0;
    while (index < surfaceCount && surfaceTable[index].name != wanted) ++index;
    if (index == surfaceCount)
        fail(name, "surface \"" + wanted + "\" of a SURF chunk is not among the SRFS names");
    Surface& surface = surfaceTable[index];

    // Sub-chunks start after the name, its terminator and a pad to even length: "Wood" takes 6
    // bytes.
    size_t offset = chunk.data + paddedLength(*surfaceName);
    while (offset < end) {
        // Each sub-chunk header is a four-character ID and a 16-bit big-endian length.
        if (end - offset < 6) fail(name, "surface \"" + wanted + "\" ends inside a sub-chunk header");
        const std::string id = idText(bytes.data() + offset);
        const size_t length = be16(bytes.data() + offset + 4);
        const size_t data = offset + 6;
        // Compared with the bytes left in the SURF chunk, so a sub-chunk can never reach into the
        // next chunk.
        if (length > end - data)
            fail(name, "sub-chunk " + id + " of surface \"" + wanted + "\" runs past the end of its SURF chunk");
        const uint8_t* p = bytes.data() + data;
        // Checks the sub-chunk has enough bytes before p is read; fail does not return.
        auto need = [&](size_t size) {
            if (length < size)
                fail(name, "sub-chunk " + id + " of surface \"" + wanted + "\" has " + std::to_string(length) +
                               " bytes; it needs " + std::to_string(size));
        };
        // The sub-chunk's text must be terminated inside the sub-chunk itself.
        auto text = [&]() {
            const auto value = textIn(bytes, data, data + length);
            if (!value) fail(name, "the text of sub-chunk " + id + " of surface \"" + wanted + "\" is not terminated");
            return *value;
        };
        if (id == "COLR") {
            // Transparency goes back to 0; a VTRN later in the same surface sets it again.
            surface.transparency = 0;  // the colour itself plays no part in drawing
        } else if (id == "FLAG") {
            need(2);
            const uint16_t bits = be16(p);
            // Replaces all flags, so a FLAG after CTEX or RIMG clears their textured and
            // reflection bits. Example: bits 0x0106 give smooth, outline and double-sided.
            int16_t flags = (bits & 4) ? POLY_SMOOTH : POLY_FLAT;
            if (bits & 2) flags |= POLY_OUTLINE;
            if (bits & 256) flags |= POLY_DOUBLE_SIDED;
            surface.flags = flags;
        } else if (id == "CTEX") {
            surface.flags |= POLY_TEXTURED;
            // Resetting the centre lets a surface without TCTR project about the origin; size,
            // axis and wrap counts keep their previous values unless given.
            surface.textureType = std::string(text().substr(0, kMaxTextureType));
            surface.textureCentre = {};
            context = TextureContext::Colour;
        } else if (id == "RIMG") {
            const std::string_view path = text();
            surface.flags |= POLY_REFLECTION;
            // Set before the image loads, so a TIMG following a RIMG is ignored rather than taken
            // as a colour image.
            context = TextureContext::Reflection;
            surface.reflectionTexture = loadSurfaceTexture(imageFileName(path), 1);
        } else if (id == "TIMG") {
            const std::string_view path = text();
            // The text is still checked for its terminator even when no CTEX came before and the
            // image is ignored.
            if (context == TextureContext::Colour)
                surface.colourTexture = loadSurfaceTexture(imageFileName(path), 1);
        } else if (id == "TFLG") {
            need(2);
            const uint16_t bits = be16(p);
            // The highest set bit wins: bits 7 give axis 2 (z); none of the three leaves the axis
            // unchanged.
            if (bits & 1) surface.axis = 0;
            if (bits & 2) surface.axis = 1;
            if (bits & 4) surface.axis = 2;
        } else if (id == "TSIZ") {
            need(12);
            surface.textureSize = beVec3(p);
        } else if (id == "TCTR") {
            need(12);
            surface.textureCentre = beVec3(p);
        } else if (id == "TFP0") {
            need(4);
            surface.textureParam0 = beFloat(p);
        } else if (id == "TFP1") {
            need(4);
            surface.textureParam1 = beFloat(p);
        } else if (id == "VTRN") {
            need(4);
            // Above 0.5 this marks every polygon of the surface transparent in the second pass.
            surface.transparency = beFloat(p);
        }
        // Sub-chunks are not padded; unknown IDs are skipped by this same step.
        offset = data + length;
    }
}

}  // namespace

void parseObject(std::span<const uint8_t> bytes, std::string_view name, Mesh& mesh) {
    // Starts from an empty mesh, so nothing from an earlier load survives.
    mesh = Mesh{};
    // The IFF form header (FORM, length, LWOB) is not inspected.
    if (bytes.size() < 12) fail(name, "is too short for an object file (" + std::to_string(bytes.size()) + " bytes)");
    std::vector<Chunk> chunks;
    // Chunks start after the 12-byte form header; fewer than 8 trailing bytes cannot hold a header
    // and are ignored.
    for (size_t offset = 12; bytes.size() - offset >= 8;) {
        Chunk chunk{idText(bytes.data() + offset), offset + 8, be32(bytes.data() + offset + 4)};
        // Compared with the bytes remaining, so data + length cannot pass the end of the file.
        if (chunk.length > bytes.size() - chunk.data)
            fail(name, "chunk " + chunk.id + " at offset " + std::to_string(offset) + " is " +
                           std::to_string(chunk.length) + " bytes long, past the end of the file");
        chunks.push_back(chunk);
        // An odd-length chunk is followed immediately by the next header.
        offset = chunk.data + chunk.length;  // no padding between chunks
    }

    // First pass: counts, surface names and surface settings, in file order.
    const Chunk* points = nullptr;
    // Points into chunks, which is not resized after collection, so the pointer stays valid for
    // both passes.
    const Chunk* polygons = nullptr;
    bool haveNames = false;
    int surfaceCount = 0;
    size_t polygonCount = 0;
    size_t dropped = 0;   // polygons of more corners than the clipper holds
    // One context for the whole file, handed to each SURF chunk in turn.
    TextureContext context = TextureContext::None;
    for (const Chunk& chunk : chunks) {
        if (chunk.id == "PNTS") {
            if (points) fail(name, "has more than one PNTS chunk");
            points = &chunk;
            // Points are 12 bytes each; a remainder is ignored, e.g. a 30-byte chunk holds 2
            // points.
            if (chunk.length / 12 > kMaxMeshCount)
                fail(name, "has " + std::to_string(chunk.length / 12) + " points; at most 65535 are possible");
        } else if (chunk.id == "POLS") {
            if (polygons) fail(name, "has more than one POLS chunk");
            polygons = &chunk;
            // Each record is a 16-bit corner count, 2 bytes per corner and a 16-bit surface
            // number: 4 + 2 × corners, so a triangle takes 10 bytes.
            for (size_t offset = 0; offset < chunk.length; ++polygonCount) {
                if (chunk.length - offset < 2) fail(name, "the POLS chunk ends inside polygon " + std::to_string(polygonCount + 1));
                const size_t corners = be16(bytes.data() + chunk.data + offset);
                if (corners == 0 || corners > kMaxFileCorners)
                    fail(name, "polygon " + std::to_string(polygonCount + 1) + " has " + std::to_string(corners) +
                                   " corners; 1 to " + std::to_string(kMaxFileCorners) + " are possible");
                // An oversize polygon is still checked in full here; only its slot in the mesh is
                // taken away.
                if (corners > kMaxPolygonVertices) ++dropped;
                const size_t size = 4 + 2 * corners;
                if (chunk.length - offset < size)
                    fail(name, "polygon " + std::to_string(polygonCount + 1) + " runs past the end of the POLS chunk");
                offset += size;
            }
            // The limit applies to every polygon of the file, the left-out ones included.
            if (polygonCount > kMaxMeshCount)
                fail(name, "has " + std::to_string(polygonCount) + " polygons; at most 65535 are possible");
        } else if (chunk.id == "SRFS") {
            if (haveNames) fail(name, "has more than one SRFS chunk");
            haveNames = true;
            const size_t end = chunk.data + chunk.length;
            // Names follow one another, each terminated and padded to even length.
            for (size_t offset = chunk.data; offset < end;) {
                const auto surfaceName = textIn(bytes, offset, end);
                if (!surfaceName) fail(name, "surface name " + std::to_string(surfaceCount + 1) + " in SRFS is not terminated");
                // Checked before writing, so the 129th name fails without touching the table.
                if (surfaceCount == kMaxSurfaces) fail(name, "names more than 128 surfaces");
                // Entries beyond surfaceCount keep what earlier loads left in them.
                surfaceTable[surfaceCount++].name = std::string(surfaceName->substr(0, kMaxSurfaceName));
                offset += paddedLength(*surfaceName);
            }
        } else if (chunk.id == "SURF") {
            // Only names already read can be matched, so a SURF counts on an earlier SRFS.
            readSurface(bytes, name, chunk, surfaceCount, context);
        }
    }

    // Both counts fit 16 bits because they were checked against kMaxMeshCount; left-out polygons
    // get no slot.
    allocateMesh(mesh, static_cast<uint16_t>(points ? points->length / 12 : 0),
                 static_cast<uint16_t>(polygonCount - dropped));
    const size_t pointCount = mesh.points.size();
    for (size_t i = 0; i < pointCount; ++i) {
        // Without a PNTS chunk pointCount is 0, so points is never dereferenced.
        const Vec3 position = beVec3(bytes.data() + points->data + 12 * i);
        // Non-finite positions would spoil the face normals averaged below.
        if (!finite(position)) fail(name, "point " + std::to_string(i) + " is not a finite position");
        mesh.points[i].position = position;
    }

    // Second pass: the polygons, with their surfaces' settings.
    size_t offset = polygons ? polygons->data : 0;
    // i numbers polygons as the file does for messages; kept fills the mesh's slots in order.
    for (size_t i = 0, kept = 0; i < polygonCount; ++i) {
        // Every record was bounds-checked in the first pass, so these reads stay inside the POLS
        // chunk.
        const size_t corners = be16(bytes.data() + offset);
        offset += 2;
        if (corners > kMaxPolygonVertices) {   // left out whole, with a warning below
            // Skips the corner indices and the surface number of the left-out polygon.
            offset += 2 * corners + 2;
            continue;
        }
        MeshPolygon& polygon = mesh.polygons[kept++];
        polygon.vertices.resize(corners);
        // Zero until projectTexture fills them for textured polygons.
        polygon.u.assign(corners, 0.0f);
        polygon.v.assign(corners, 0.0f);
        for (size_t k = 0; k < corners; ++k, offset += 2) {
            const uint16_t index = be16(bytes.data() + offset);
            // Indices are checked against the points actually loaded, not against the file's PNTS
            // length.
            if (index >= pointCount)
                fail(name, "polygon " + std::to_string(i + 1) + " uses point " + std::to_string(index) + " of " +
                               std::to_string(pointCount));
            polygon.vertices[k] = index;
        }
        // Detail polygons (negative surface numbers) are not part of the format read here.
        const int surfaceNumber = static_cast<int16_t>(be16(bytes.data() + offset));
        offset += 2;
        // Surface numbers are 1-based; 0 and negative numbers fail, and a file without SRFS fails
        // on its first polygon.
        if (surfaceNumber < 1 || surfaceNumber > surfaceCount)
            fail(name, "polygon " + std::to_string(i + 1) + " has surface " + std::to_string(surfaceNumber) +
                           "; the file names " + std::to_string(surfaceCount));
        const Surface& surface = surfaceTable[surfaceNumber - 1];
        // The table holds flags as int16_t, but every POLY_* bit fits in the low byte.
        polygon.flags = static_cast<uint8_t>(surface.flags & 0xFF);
        polygon.colourTexture = surface.colourTexture;
        polygon.reflectionTexture = surface.reflectionTexture;
        // Stored 0-based, the form projectTexture is handed below.
        polygon.surface = static_cast<uint8_t>(surfaceNumber - 1);
        // Exactly 0.5 is not transparent.
        if (surface.transparency > 0.5f) polygon.flags |= POLY_TRANSPARENT;
    }

    // Reported only after every polygon has been read.
    if (dropped > 0) warnDropped(name, dropped);
    averageNormals(mesh);
    for (MeshPolygon& polygon : mesh.polygons) {
        // Polygons without the textured bit keep u and v at zero.
        if (!(polygon.flags & POLY_TEXTURED)) continue;
        for (size_t k = 0; k < polygon.vertices.size(); ++k)
            projectTexture(polygon.u[k], polygon.v[k], polygon.surface, mesh.points[polygon.vertices[k]].position);
    }
}

namespace {

// Little-endian reading of the compiled form, each read checked against the end of the data.
struct CompiledReader {
    std::span<const uint8_t> bytes;
    std::string_view name;
    size_t offset = 0;

    // offset never exceeds bytes.size(), so the subtraction cannot wrap; a short read fails naming
    // what was being read.
    const uint8_t* take(size_t size, const char* what) {
        if (bytes.size() - offset < size)
            fail(name, std::string("ends inside ") + what + " (offset " + std::to_string(offset) + ")");
        const uint8_t* p = bytes.data() + offset;
        offset += size;
        return p;
    }
    uint8_t u8(const char* what) { return *take(1, what); }
    // Little-endian, unlike the LWOB reader: bytes 01 02 give 0x0201 = 513.
    uint16_t u16(const char* what) {
        const uint8_t* p = take(2, what);
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    uint32_t u32(const char* what) {
        const uint8_t* p = take(4, what);
        return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    // Two's complement: FF FF FF FF gives -1, which the count checks reject.
    int32_t i32(const char* what) { return static_cast<int32_t>(u32(what)); }
    float f32(const char* what) { return std::bit_cast<float>(u32(what)); }
    // The terminator is consumed as well; no padding follows.
    std::string_view text(const char* what) {
        const auto value = textIn(bytes, offset, bytes.size());
        if (!value) fail(name, std::string("ends inside ") + what);
        offset += value->size() + 1;
        return *value;
    }
};

}  // namespace

void parseCompiledMesh(std::span<const uint8_t> bytes, std::string_view name, Mesh& mesh) {
    mesh = Mesh{};
    CompiledReader in{bytes, name};
    // The header is three 32-bit counts: surfaces, points and polygons.
    const int32_t surfaceCount = in.i32("the header");
    const int32_t pointCount = in.i32("the header");
    const int32_t polygonCount = in.i32("the header");
    // Zero surfaces is accepted, but then any polygon fails its surface check.
    if (surfaceCount < 0 || surfaceCount > kMaxCompiledSurfaces)
        fail(name, "has " + std::to_string(surfaceCount) + " surfaces; 0 to 150 are possible");
    if (pointCount < 0 || pointCount > kMaxMeshCount)
        fail(name, "has " + std::to_string(pointCount) + " points; 0 to 65535 are possible");
    if (polygonCount < 0 || polygonCount > kMaxMeshCount)
        fail(name, "has " + std::to_string(polygonCount) + " polygons; 0 to 65535 are possible");

    struct CompiledSurface {
        uint8_t flags;
        int16_t texture;
    };
    std::vector<CompiledSurface> surfaces(surfaceCount);
    for (CompiledSurface& surface : surfaces) {
        // A surface record is one flag byte, 12 colour bytes and, when bit 2 is set, a terminated
        // texture name.
        surface.flags = in.u8("a surface record");
        in.take(12, "a surface record");  // red, green, blue 0 ... 1: not used for drawing
        surface.texture = 0;
        if (surface.flags & 2) {
            const std::string base(in.text("a surface's texture name"));
            // The stored name has no extension; ".jpg" is appended before loading.
            surface.texture = loadSurfaceTexture(base + ".jpg", 1);
        }
    }
    // Each point is 12 bytes and each polygon at least 8, so the counts fit the data.
    if ((bytes.size() - in.offset) / 12 < static_cast<size_t>(pointCount) ||
        (bytes.size() - in.offset - 12 * size_t(pointCount)) / 8 < static_cast<size_t>(polygonCount))
        fail(name, "is too short for " + std::to_string(pointCount) + " points and " +
                       std::to_string(polygonCount) + " polygons");

    // Both casts fit, since the counts were checked against kMaxMeshCount above.
    allocateMesh(mesh, static_cast<uint16_t>(pointCount), static_cast<uint16_t>(polygonCount));
    for (int32_t i = 0; i < pointCount; ++i) {
        Vec3 position;
        position.x = in.f32("the points");
        position.y = in.f32("the points");
        position.z = in.f32("the points");
        if (!finite(position)) fail(name, "point " + std::to_string(i) + " is not a finite position");
        mesh.points[i].position = position;
    }
    size_t kept = 0;
    // Scratch target for oversize polygons, overwritten by each one in turn.
    MeshPolygon leftOut;
    for (int32_t i = 0; i < polygonCount; ++i) {
        // Record: corner count, an unused byte, a 16-bit surface number, then the corner indices
        // and one u, v pair per corner; even a single corner takes 14 bytes, more than the 8
        // assumed above.
        const size_t corners = in.u8("a polygon record");
        in.u8("a polygon record");  // not used
        const int surfaceNumber = static_cast<int16_t>(in.u16("a polygon record"));
        // The count is one byte, so 255 is the most a record can hold.
        if (corners == 0) fail(name, "polygon " + std::to_string(i + 1) + " has 0 corners; 1 to 255 are possible");
        // A polygon the clipper cannot hold is read (and checked) like any other, then left out.
        MeshPolygon& polygon = corners > kMaxPolygonVertices ? leftOut : mesh.polygons[kept++];
        if (surfaceNumber < 1 || surfaceNumber > surfaceCount)
            fail(name, "polygon " + std::to_string(i + 1) + " has surface " + std::to_string(surfaceNumber) +
                           "; the file has " + std::to_string(surfaceCount));
        // resize rather than assign, since leftOut is reused across records.
        polygon.vertices.resize(corners);
        polygon.u.resize(corners);
        polygon.v.resize(corners);
        for (size_t k = 0; k < corners; ++k) {
            const uint16_t index = in.u16("a polygon record");
            if (index >= pointCount)
                fail(name, "polygon " + std::to_string(i + 1) + " uses point " + std::to_string(index) + " of " +
                               std::to_string(pointCount));
            polygon.vertices[k] = index;
        }
        for (size_t k = 0; k < corners; ++k) {
            polygon.u[k] = in.f32("a polygon record");
            // v is flipped when read: a stored 0.25 becomes 0.75.
            polygon.v[k] = 1.0f - in.f32("a polygon record");
            if (!std::isfinite(polygon.u[k]) || !std::isfinite(polygon.v[k]))
                fail(name, "polygon " + std::to_string(i + 1) + " has a texture coordinate that is not finite");
        }
        // Textured wins over flat; smooth, double-sided, transparent and outline bits pass unchanged.
        const CompiledSurface& surface = surfaces[surfaceNumber - 1];
        // Kept polygons start with flags 0, so a surface with neither bit 2 nor bit 1 leaves only
        // the bits copied below.
        if (surface.flags & 2) {
            polygon.flags = POLY_TEXTURED;
            polygon.colourTexture = surface.texture;
        } else if (surface.flags & 1) {
            polygon.flags = POLY_FLAT;
        }
        // Reflection and the top bit are never taken from the compiled flags.
        polygon.flags |= surface.flags & (POLY_SMOOTH | POLY_DOUBLE_SIDED | POLY_TRANSPARENT | POLY_OUTLINE);
    }
    // Slots counted for left-out polygons sit unused at the end and are removed here.
    if (kept < mesh.polygons.size()) {
        warnDropped(name, mesh.polygons.size() - kept);
        mesh.polygons.resize(kept);
    }
    // u and v came from the file, so only normals remain to compute.
    averageNormals(mesh);
}

namespace {

// Reads a file through the scene file reader; false when it exists nowhere.
bool readFile(std::string_view name, std::vector<uint8_t>& bytes, std::string* why) {
    auto file = readSceneFile(name, why);
    // why, when given, carries the reader's reason to the caller.
    if (!file) return false;
    bytes = std::move(*file);
    return true;
}

void warnIfEmpty(std::string_view name, const Mesh& mesh) {
    // Only warns: the object keeps its empty mesh and loading goes on.
    if (mesh.points.empty() || mesh.polygons.empty())
        sceneWarning(std::string(name) + " has " + std::to_string(mesh.points.size()) + " points and " +
                     std::to_string(mesh.polygons.size()) + " polygons");
}

}  // namespace

void loadObject(std::string_view name, SceneObject& object) {
    std::vector<uint8_t> bytes;
    // No reason is asked for here; when the object file cannot be read the compiled file is tried
    // instead, and that path reports its own failure.
    if (!readFile(name, bytes, nullptr)) {
        loadCompiledMesh(name, object);
        return;
    }
    // Allocation failures while parsing become one fatal error naming the object.
    try {
        parseObject(bytes, name, object.mesh);
    } catch (const std::bad_alloc&) {
        FatalError(std::string(name) + ": " + kOutOfMemory);
    }
    warnIfEmpty(name, object.mesh);
}

void loadCompiledMesh(std::string_view name, SceneObject& object) {
    // Without a dot the whole name is kept: "box" and "box.lwo" both give "box.3d".
    const size_t dot = name.rfind('.');
    const std::string compiled = std::string(name.substr(0, dot)) + ".3d";
    std::vector<uint8_t> bytes;
    std::string why;
    // Cleared first, so an object whose files are both missing is left with an empty mesh.
    object.mesh = Mesh{};
    if (!readFile(compiled, bytes, &why)) {
        sceneWarning("object " + std::string(name) + " not found, nor " + compiled +
                     (why.empty() ? "" : " (" + why + ")") + "; it stays empty");
        return;
    }
    try {
        parseCompiledMesh(bytes, compiled, object.mesh);
    } catch (const std::bad_alloc&) {
        // The message names the object as requested, while the empty-mesh warning below names the
        // compiled file.
        FatalError(std::string(name) + ": " + kOutOfMemory);
    }
    warnIfEmpty(compiled, object.mesh);
}

// LWOB and compiled ".3d" writers, field by field as the object loader reads them.
#include "tools/forge/scenes/lwo_writer.h"

#include <bit>
#include <cmath>

#include "scene/mesh.h"

namespace forge3d {

namespace {

// A growing byte buffer that every writer appends to in order; chunk bodies are built in their own
// Bytes first so that their size is known before the header is written.
struct Bytes {
    std::vector<uint8_t> data;
    void u8(uint8_t v) { data.push_back(v); }
    // The high byte goes first, and be32 is two be16 calls, so 0x01020304 becomes 01 02 03 04; the
    // le variants below reverse that to 04 03 02 01.
    void be16(uint16_t v) { u8(uint8_t(v >> 8)), u8(uint8_t(v)); }
    void be32(uint32_t v) { be16(uint16_t(v >> 16)), be16(uint16_t(v)); }
    // The double is rounded to float and its IEEE bit pattern is written, so precision beyond
    // single is lost here.
    void beFloat(double v) { be32(std::bit_cast<uint32_t>(static_cast<float>(v))); }
    void le16(uint16_t v) { u8(uint8_t(v)), u8(uint8_t(v >> 8)); }
    void le32(uint32_t v) { le16(uint16_t(v)), le16(uint16_t(v >> 16)); }
    void leFloat(double v) { le32(std::bit_cast<uint32_t>(static_cast<float>(v))); }
    // Copies exactly four bytes with no terminator, so the argument must have at least four
    // characters.
    void id(const char* four) { data.insert(data.end(), four, four + 4); }
    // Zero-terminated, padded with a zero to even length (LightWave's string rule).
    void paddedText(const std::string& s) {
        data.insert(data.end(), s.begin(), s.end());
        u8(0);
        // A string of n characters plus its zero takes n + 1 bytes, so an even n needs a second
        // zero: "ab" gives a b 0 0 and "abc" gives a b c 0.
        if (s.size() % 2 == 0) u8(0);
    }
    // Zero-terminated with no padding, for the compiled form.
    void text(const std::string& s) {
        data.insert(data.end(), s.begin(), s.end());
        u8(0);
    }
    void append(const Bytes& other) { data.insert(data.end(), other.data.begin(), other.data.end()); }
};

// A 4-byte id and a big-endian 32-bit size, then the body; the size counts the body only, not this
// 8-byte header.
void Chunk(Bytes& out, const char* id, const Bytes& body) {
    out.id(id);
    out.be32(static_cast<uint32_t>(body.data.size()));
    out.append(body);
}

// The same as Chunk with a 16-bit size, for the records inside a SURF chunk.
void SubChunk(Bytes& out, const char* id, const Bytes& body) {
    out.id(id);
    out.be16(static_cast<uint16_t>(body.data.size()));
    out.append(body);
}

// The TFLG axis bit: X gives 1, Y gives 2, and any other value gives 4.
uint16_t AxisBit(int axis) { return axis == kAxisX ? 1 : axis == kAxisY ? 2 : 4; }

// The SURF body is the padded name followed by subchunks; b is reset with b = {} before each one
// so no bytes carry over.
Bytes Surface(const SurfaceDef& s) {
    Bytes out;
    out.paddedText(s.name);
    Bytes b;
    // Three colour bytes followed by a zero fourth byte.
    b = {}, b.u8(s.red), b.u8(s.green), b.u8(s.blue), b.u8(0), SubChunk(out, "COLR", b);
    uint16_t flags = 0;
    // FLAG bits: 4 smooth, 256 double-sided, 512 additive.
    if (s.smooth) flags |= 4;
    if (s.doubleSided) flags |= 256;
    if (s.transparency > 0.5) flags |= 512;  // additive, as the renderer draws it
    b = {}, b.be16(flags), SubChunk(out, "FLAG", b);
    b = {}, b.be16(256), SubChunk(out, "DIFF", b);  // 100 % diffuse
    // VTRN is written only for a nonzero transparency.
    if (s.transparency != 0) b = {}, b.beFloat(s.transparency), SubChunk(out, "VTRN", b);
    if (s.colourMap) {
        const ImageMap& map = *s.colourMap;
        b = {}, b.paddedText(map.type), SubChunk(out, "CTEX", b);
        b = {}, b.paddedText("Images\\" + map.image), SubChunk(out, "TIMG", b);
        b = {}, b.be16(AxisBit(map.axis)), SubChunk(out, "TFLG", b);
        b = {}, b.beFloat(map.size.x), b.beFloat(map.size.y), b.beFloat(map.size.z), SubChunk(out, "TSIZ", b);
        b = {}, b.beFloat(map.centre.x), b.beFloat(map.centre.y), b.beFloat(map.centre.z), SubChunk(out, "TCTR", b);
        // The wrap sizes TFP0 and TFP1 are written only for non-planar maps.
        if (map.type != kPlanarMap) {
            b = {}, b.beFloat(map.wrapWidth), SubChunk(out, "TFP0", b);
            b = {}, b.beFloat(map.wrapHeight), SubChunk(out, "TFP1", b);
        }
    }
    if (!s.reflectionImage.empty()) {
        b = {}, b.paddedText("Images\\" + s.reflectionImage), SubChunk(out, "RIMG", b);
        b = {}, b.be16(128), SubChunk(out, "RFLT", b);  // 50 % reflective
    }
    return out;
}

}  // namespace

// Cuts at the first dot, so "a.b.jpg" gives "a"; a name without a dot comes back whole.
std::string ImageBaseName(const std::string& image) { return image.substr(0, image.find('.')); }

// Returns the first problem found as a sentence fragment. It checks the counts first, then each
// face, then point finiteness, then the surfaces, and returns "" when all checks pass.
std::string CheckModel(const Model& model) {
    if (model.points.empty()) return "has no points";
    if (model.faces.empty()) return "has no polygons";
    // Points and faces are written as 16-bit counts and indices, which caps them at kMaxMeshCount.
    if (model.points.size() > static_cast<size_t>(kMaxMeshCount))
        return "has " + std::to_string(model.points.size()) + " points (at most 65535)";
    if (model.faces.size() > static_cast<size_t>(kMaxMeshCount))
        return "has " + std::to_string(model.faces.size()) + " polygons (at most 65535)";
    if (model.surfaces.empty() || model.surfaces.size() > static_cast<size_t>(kMaxSurfaces))
        return "has " + std::to_string(model.surfaces.size()) + " surfaces (1 to 128)";
    for (size_t i = 0; i < model.faces.size(); ++i) {
        const Face& f = model.faces[i];
        // The compiled form stores the corner count in one byte.
        if (f.points.empty() || f.points.size() > static_cast<size_t>(kMaxPolygonVertices))
            return "polygon " + std::to_string(i + 1) + " has " + std::to_string(f.points.size()) + " corners";
        // f.surface is 0-based here; both writers store it plus one.
        if (f.surface < 0 || static_cast<size_t>(f.surface) >= model.surfaces.size())
            return "polygon " + std::to_string(i + 1) + " has no surface";
        for (int p : f.points)
            if (p < 0 || static_cast<size_t>(p) >= model.points.size())
                return "polygon " + std::to_string(i + 1) + " uses a point that does not exist";
        // The rasterizer fills convex polygons: a bent one could fold over on screen.
        if (Unflatness(model, f) > 1e-5) return "polygon " + std::to_string(i + 1) + " is not flat";
    }
    for (const Vec& p : model.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return "has a point that is not finite";
    for (const SurfaceDef& s : model.surfaces) {
        if (s.name.empty() || s.name.size() > 63) return "surface \"" + s.name + "\" needs a name of 1 to 63 characters";
        // A transparent polygon is drawn with its colour texture, and an untextured polygon
        // without smoothing is not drawn at all.
        if (s.transparency > 0.5 && !s.colourMap) return "transparent surface \"" + s.name + "\" has no colour map";
        if (!s.smooth && !s.colourMap) return "surface \"" + s.name + "\" is neither smooth nor textured";
        // At most two names are checked: the colour-map image (null when there is no map) and the
        // reflection image. Empty names are skipped.
        for (const std::string* image : {s.colourMap ? &s.colourMap->image : nullptr, &s.reflectionImage}) {
            if (!image || image->empty()) continue;
            const size_t dot = image->find('.');
            // The text from the first dot must be exactly ".jpg", so "a.b.jpg" fails because it
            // yields ".b.jpg". The 35-character limit includes the extension.
            if (dot == std::string::npos || image->substr(dot) != ".jpg" || image->size() > 35)
                return "surface \"" + s.name + "\" names image \"" + *image + "\" (want name.jpg, at most 35 characters)";
        }
        if (s.colourMap && s.colourMap->type != kPlanarMap && s.colourMap->type != kCylindricalMap &&
            s.colourMap->type != kSphericalMap)
            return "surface \"" + s.name + "\" has texture type \"" + s.colourMap->type + "\"";
    }
    return "";
}

// Expects a model that passed CheckModel. The body starts with "LWOB" and the chunks, then is
// wrapped in FORM, whose size counts "LWOB" and every chunk.
std::vector<uint8_t> WriteLwob(const Model& model) {
    Bytes body;
    body.id("LWOB");
    Bytes b;
    // Each point takes 12 bytes.
    for (const Vec& p : model.points) b.beFloat(p.x), b.beFloat(p.y), b.beFloat(p.z);
    Chunk(body, "PNTS", b);
    b = {};
    // Surfaces are listed in model order; POLS refers to them 1-based in this order.
    for (const SurfaceDef& s : model.surfaces) b.paddedText(s.name);
    Chunk(body, "SRFS", b);
    b = {};
    for (const Face& f : model.faces) {
        // Each polygon is its corner count, its indices and its 1-based surface, all 16-bit. A
        // triangle on surface 0 is 3, a, b, c, 1, which is 10 bytes.
        b.be16(static_cast<uint16_t>(f.points.size()));
        for (int p : f.points) b.be16(static_cast<uint16_t>(p));
        b.be16(static_cast<uint16_t>(f.surface + 1));
    }
    Chunk(body, "POLS", b);
    // SURF chunks follow the same order as SRFS.
    for (const SurfaceDef& s : model.surfaces) Chunk(body, "SURF", Surface(s));
    Bytes out;
    Chunk(out, "FORM", body);
    return out.data;
}

// Starts with three little-endian counts (surfaces, points, faces), then the surface records, the
// points and the faces. Strings here are not padded.
std::vector<uint8_t> WriteCompiledMesh(const Model& model) {
    Bytes out;
    out.le32(static_cast<uint32_t>(model.surfaces.size()));
    out.le32(static_cast<uint32_t>(model.points.size()));
    out.le32(static_cast<uint32_t>(model.faces.size()));
    for (const SurfaceDef& s : model.surfaces) {
        uint8_t flags = 0;
        // Bits 2 and 1 are exclusive, and an untextured smooth surface gets neither; the POLY_*
        // bits below are added on top.
        if (s.colourMap) flags |= 2;         // textured: "%s.jpg" of the base name
        else if (!s.smooth) flags |= 1;      // flat
        if (s.smooth) flags |= POLY_SMOOTH;
        if (s.doubleSided) flags |= POLY_DOUBLE_SIDED;
        if (s.transparency > 0.5) flags |= POLY_TRANSPARENT;
        out.u8(flags);
        // Colours are scaled to 0 ... 1, so 255 gives 1.0 and 128 gives about 0.502.
        out.leFloat(s.red / 255.0), out.leFloat(s.green / 255.0), out.leFloat(s.blue / 255.0);
        if (s.colourMap) out.text(ImageBaseName(s.colourMap->image));
    }
    for (const Vec& p : model.points) out.leFloat(p.x), out.leFloat(p.y), out.leFloat(p.z);
    for (const Face& f : model.faces) {
        // Each face is a count byte, a zero byte, the 16-bit 1-based surface, the indices, then u
        // and v floats per corner. A triangle takes 1 + 1 + 2 + 6 + 24 = 34 bytes.
        out.u8(static_cast<uint8_t>(f.points.size()));
        out.u8(0);
        out.le16(static_cast<uint16_t>(f.surface + 1));
        for (int p : f.points) out.le16(static_cast<uint16_t>(p));
        for (int p : f.points) {
            // Texture coordinates are looked up by point index, not by corner. A point past the
            // end of model.uv gets (0, 0), which is written as u 0 and a stored v of 1.
            const auto [u, v] = static_cast<size_t>(p) < model.uv.size() ? model.uv[static_cast<size_t>(p)]
                                                                         : std::pair<double, double>{0, 0};
            out.leFloat(u);
            out.leFloat(1.0 - v);  // the loader stores 1 - v
        }
    }
    return out.data;
}

}  // namespace forge3d

// An object under construction: points, polygons and surfaces in the terms of the LightWave
// object format, before it is written as an LWOB file or a compiled ".3d" mesh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/forge/scenes/geometry.h"

namespace forge3d {

// Texture projection names the object loader recognises.
inline constexpr const char* kPlanarMap = "Planar Image Map";
inline constexpr const char* kCylindricalMap = "Cylindrical Image Map";
inline constexpr const char* kSphericalMap = "Spherical Image Map";
enum Axis : int { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };

struct ImageMap {
    std::string type = kPlanarMap;
    int axis = kAxisY;
    Vec size{1, 1, 1};            // planar and cylindrical: one texture repeat spans this much
    Vec centre;
    double wrapWidth = 1, wrapHeight = 1;  // cylindrical and spherical repeats around and along
    std::string image;            // texture file name, "name.jpg" (the driver loads name.tga)
};

struct SurfaceDef {
    SurfaceDef() = default;
    explicit SurfaceDef(std::string surfaceName, uint8_t r = 200, uint8_t g = 200, uint8_t b = 200)
        : name(std::move(surfaceName)), red(r), green(g), blue(b) {}

    std::string name;
    uint8_t red = 200, green = 200, blue = 200;  // COLR: kept for editors, not used for drawing
    bool smooth = true;         // FLAG bit 4. A surface without it draws only with a colour map.
    bool doubleSided = false;   // FLAG bit 256: not culled
    double transparency = 0;    // VTRN: above 0.5 the polygons are added to the picture
    std::optional<ImageMap> colourMap;  // CTEX + TIMG and the projection sub-chunks
    std::string reflectionImage;        // RIMG: "name.jpg", mapped by the normal
};

// Corners in order; the normal (a - b) × (a - c) of the first, second and last corner is the
// side that faces the viewer (clockwise as seen from the front).
struct Face {
    std::vector<int> points;
    int surface = 0;
};

struct Model {
    std::vector<Vec> points;
    std::vector<Face> faces;
    std::vector<SurfaceDef> surfaces;
    // Per point texture coordinates, used only by the compiled form (u, v; 0 ... 1 across).
    std::vector<std::pair<double, double>> uv;

    int AddSurface(const SurfaceDef& surface);  // index of the surface (existing one by name)
    int AddPoint(Vec p);
    void AddFace(std::vector<int> points, int surface);
    // Adds the face with its corners ordered so that its normal points along `outward`.
    void AddFaceFacing(std::vector<int> points, int surface, Vec outward);
    // Reverses every face from `firstFace` on, so they face the other way (inside views).
    void FlipFaces(size_t firstFace = 0);
    // Moves every point by the placement (faces keep their order: use no mirroring scale).
    void Transform(const Place& place);
    // Appends another model's points and faces; its surfaces are matched by name.
    void Append(const Model& other);
};

// (a - b) × (a - c) for the face's first, second and last corner, unnormalised.
Vec FaceNormal(const Model& model, const Face& face);
Vec FaceCentre(const Model& model, const Face& face);
// The largest distance of a corner from the plane of the first, second and last corner.
double Unflatness(const Model& model, const Face& face);

}  // namespace forge3d

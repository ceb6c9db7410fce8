// Building objects: surfaces by name, points, faces with a chosen facing.
#include "tools/forge/scenes/model.h"

#include <algorithm>
#include <cmath>

namespace forge3d {

// Surfaces are matched by name alone, using a linear search. A later definition with a name
// already present returns the earlier index, and the later colour, flags and maps are dropped.
int Model::AddSurface(const SurfaceDef& surface) {
    for (size_t i = 0; i < surfaces.size(); ++i)
        if (surfaces[i].name == surface.name) return static_cast<int>(i);
    surfaces.push_back(surface);
    return static_cast<int>(surfaces.size() - 1);
}

// The returned index is what faces store as a corner.
int Model::AddPoint(Vec p) {
    points.push_back(p);
    return static_cast<int>(points.size() - 1);
}

void Model::AddFace(std::vector<int> corners, int surface) { faces.push_back(Face{std::move(corners), surface}); }

// Reverses the corners when the normal from the first, second and last corner points against
// outward (negative dot product). Faces with fewer than 3 corners, and an outward that is exactly
// perpendicular, keep their given order.
void Model::AddFaceFacing(std::vector<int> corners, int surface, Vec outward) {
    Face face{std::move(corners), surface};
    if (face.points.size() >= 3 && Dot(FaceNormal(*this, face), outward) < 0)
        std::reverse(face.points.begin(), face.points.end());
    faces.push_back(std::move(face));
}

void Model::FlipFaces(size_t firstFace) {
    for (size_t i = firstFace; i < faces.size(); ++i) std::reverse(faces[i].points.begin(), faces[i].points.end());
}

void Model::Transform(const Place& place) {
    for (Vec& p : points) p = place(p);
}

// Corner indices of other are shifted by base, this model's old point count. If either model has
// uv, the result keeps one uv entry per point. For example, with 4 points here and no uv, and 3
// points in other with uv, the result is 4 default (0, 0) entries followed by other's 3.
void Model::Append(const Model& other) {
    const int base = static_cast<int>(points.size());
    points.insert(points.end(), other.points.begin(), other.points.end());
    if (!other.uv.empty() || !uv.empty()) {
        uv.resize(static_cast<size_t>(base));
        uv.insert(uv.end(), other.uv.begin(), other.uv.end());
        uv.resize(points.size());
    }
    for (const Face& f : other.faces) {
        // The face's surface index is remapped by name through AddSurface, so equal names share
        // one surface.
        Face copy{f.points, AddSurface(other.surfaces[static_cast<size_t>(f.surface)])};
        for (int& p : copy.points) p += base;
        faces.push_back(std::move(copy));
    }
}

// Needs at least two corners. For a triangle, the first, second and last corner are all of its
// corners.
Vec FaceNormal(const Model& model, const Face& face) {
    const Vec a = model.points[static_cast<size_t>(face.points.front())];
    const Vec b = model.points[static_cast<size_t>(face.points[1])];
    const Vec c = model.points[static_cast<size_t>(face.points.back())];
    return Cross(a - b, a - c);
}

Vec FaceCentre(const Model& model, const Face& face) {
    Vec sum;
    for (int p : face.points) sum = sum + model.points[static_cast<size_t>(p)];
    return sum * (1.0 / static_cast<double>(face.points.size()));
}

// Distances are measured from the plane through the first corner, with the normal built from the
// first, second and last corner. Faces of three or fewer corners count as flat.
double Unflatness(const Model& model, const Face& face) {
    if (face.points.size() < 4) return 0;
    const Vec n = Normalised(FaceNormal(model, face));
    const Vec a = model.points[static_cast<size_t>(face.points.front())];
    double worst = 0;
    for (int p : face.points) worst = std::max(worst, std::fabs(Dot(model.points[static_cast<size_t>(p)] - a, n)));
    return worst;
}

}  // namespace forge3d

// dovorod.mac: a bust of a crested creature on a plinth, in six objects that share one origin
// and one texture (the show turns and moves them together). Texture coordinates are the
// model's own: around and up for the head and the turned parts, across for the crest, with
// each triangle's u kept on one side of the wrap so that no triangle spans the whole picture.
#include <cmath>
#include <functional>

#include "tools/forge/scenes/recipes.h"
#include "tools/forge/scenes/shapes.h"

namespace forge3d {

namespace {

// The show multiplies positions by 0.1 when it loads the file and turns the model about its
// origin at 10 to 80 units from the eye. The bust is modelled about 4.6 units tall from the
// plinth (y = -1.36) to the crest (y = 3.2); it is written centred on its middle and 30 times
// larger, so it reaches about 7 units from its centre in the show.
constexpr double kFileScale = 30;
constexpr double kMiddleY = 0.92;

double Bump(Vec direction, Vec centre, double width) {
    const double d = Length(Normalised(direction) - Normalised(centre));
    return std::exp(-(d * d) / (width * width));
}

// The head: a sphere pushed into a face looking along +z (brow, eye sockets, nose, cheek bones,
// chin), narrower at the jaw and longer at the back.
Model Head() {
    Model m;
    AddSphere(m, m.AddSurface(SurfaceDef("Head")), 24, 16);
    for (Vec& p : m.points) {
        const Vec d = Normalised(p);
        double r = 1;
        r += 0.24 * Bump(d, {0, -0.12, 1}, 0.18) * (d.y < -0.02 ? 1 : 0.55);  // nose
        r += 0.1 * Bump(d, {0, 0.3, 1}, 0.35);                               // brow
        r -= 0.1 * Bump(d, {0.38, 0.12, 0.92}, 0.14) + 0.1 * Bump(d, {-0.38, 0.12, 0.92}, 0.14);  // eye sockets
        r += 0.07 * Bump(d, {0.6, -0.15, 0.8}, 0.25) + 0.07 * Bump(d, {-0.6, -0.15, 0.8}, 0.25);  // cheek bones
        r += 0.15 * Bump(d, {0, -0.75, 0.65}, 0.28);                          // chin
        r += 0.12 * Bump(d, {0, 0.4, -0.9}, 0.6);                             // back of the skull
        Vec q = d * r;
        if (q.y < 0) q.x *= 1 + 0.22 * q.y;  // the jaw narrows
        m.points[static_cast<size_t>(&p - m.points.data())] = Vec{q.x * 0.82, q.y * 1.02, q.z * 0.95} + Vec{0, 1.25, 0};
    }
    return m;
}

Model Eyes() {
    Model m;
    const int s = m.AddSurface(SurfaceDef("Eyes"));
    for (double x : {-0.29, 0.29}) AddSphere(m, s, 10, 8, Place{Rot{}, {x, 1.36, 0.78}, {0.12, 0.11, 0.1}});
    return m;
}

Model Ears() {
    Model m;
    const int s = m.AddSurface(SurfaceDef("Ears"));
    for (double side : {-1.0, 1.0})
        AddSphere(m, s, 10, 8, Place{RotZ(side * -35) * RotY(side * 20), {side * 0.95, 1.45, -0.1}, {0.12, 0.42, 0.2}});
    return m;
}

// A fin from the brow over the skull to the nape, the silhouette's crest.
Model Crest() {
    Model m;
    std::vector<std::pair<double, double>> outline;  // (z, y) on the head's middle plane
    for (int i = 0; i <= 10; ++i) {
        const double a = kPi * (0.18 + 0.75 * i / 10.0);
        outline.push_back({1.02 * std::cos(a) * 0.9, 1.25 + 0.95 * std::sin(a)});
    }
    for (int i = 20; i >= 0; --i) {
        // A saw edge: spikes on every other point, tallest over the crown.
        const double a = kPi * (0.18 + 0.75 * i / 20.0);
        const double lift = 0.25 + 0.5 * std::sin(kPi * i / 20.0) + (i % 2 ? 0.3 : 0.0);
        outline.push_back({(1.02 + lift) * std::cos(a) * 0.9, 1.25 + (0.95 + lift) * std::sin(a)});
    }
    // The outline lies in the xy plane of the extrusion; turn it so that x runs along z.
    AddExtrusion(m, m.AddSurface(SurfaceDef("Crest")), outline, -0.07, 0.07, At({}, RotY(-90)));
    return m;
}

Model Neck() {
    Model m;
    AddLathe(m, m.AddSurface(SurfaceDef("Neck")), {{0.34, -0.05}, {0.3, 0.25}, {0.28, 0.5}, {0.3, 0.62}}, 14,
             Place{Rot{}, {0, 0, -0.05}, {1, 1, 0.9}}, false);
    return m;
}

// Shoulders and chest down to the plinth: a wide lathe flattened front to back.
Model Shoulders() {
    Model m;
    AddLathe(m, m.AddSurface(SurfaceDef("Shoulders")),
             {{0, -1.0}, {0.7, -1.0}, {0.78, -0.85}, {0.92, -0.55}, {0.95, -0.3}, {0.8, -0.1}, {0.45, 0.02}, {0.32, 0.05},
              {0, 0.06}},
             20, Place{Rot{}, {0, 0, 0}, {1.25, 1, 0.62}});
    AddCylinder(m, m.AddSurface(SurfaceDef("Plinth")), 0.85, 0.22, 20, Place{Rot{}, {0, -1.25, 0}, {1.1, 1, 0.8}});
    return m;
}

// Longitude and height: u once around the y axis, v up the model (two textures over its height).
std::pair<double, double> AroundAndUp(Vec p) { return {0.5 + std::atan2(p.x, p.z) / (2 * kPi), 0.5 - p.y * 0.42}; }

// uv gives a point's texture coordinates; when `aroundY` is set u is a longitude about the y
// axis, which has no value on the axis itself: a corner there takes the mean of the others.
MacFileObject ToMac(const std::string& name, const Model& model, const std::function<std::pair<double, double>(Vec)>& uv,
                    bool aroundY) {
    MacFileObject o;
    o.name = name;
    // Point normals: the mean of the faces' unit normals, as the scene loaders make them.
    std::vector<Vec> normals(model.points.size());
    for (const Face& f : model.faces) {
        const Vec n = Normalised(FaceNormal(model, f));
        for (int p : f.points) normals[static_cast<size_t>(p)] = normals[static_cast<size_t>(p)] + n;
    }
    for (size_t i = 0; i < model.points.size(); ++i) {
        const Vec p = (model.points[i] - Vec{0, kMiddleY, 0}) * kFileScale;
        const Vec n = Normalised(normals[i]);
        o.points.push_back({{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)},
                            {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)}});
    }
    for (const Face& f : model.faces) {
        for (size_t k = 1; k + 1 < f.points.size(); ++k) {
            const int corners[3] = {f.points[0], f.points[k], f.points[k + 1]};  // the face's winding
            MacFileTriangle t;
            double u[3], v[3];
            for (int c = 0; c < 3; ++c) {
                t.points[static_cast<size_t>(c)] = corners[c];
                std::tie(u[c], v[c]) = uv(model.points[static_cast<size_t>(corners[c])]);
            }
            // Keep the corners within half a wrap of each other, and poles between their neighbours.
            bool pole[3] = {};
            int reference = 0;
            for (int c = 0; c < 3; ++c) {
                const Vec p = model.points[static_cast<size_t>(corners[c])];
                pole[c] = aroundY && std::hypot(p.x, p.z) < 1e-9;
                if (pole[reference]) reference = c;
            }
            for (int c = 0; c < 3; ++c) {
                while (u[c] - u[reference] > 0.5) u[c] -= 1;
                while (u[c] - u[reference] < -0.5) u[c] += 1;
            }
            for (int c = 0; c < 3; ++c) {
                if (!pole[c]) continue;
                double sum = 0;
                int count = 0;
                for (int k = 0; k < 3; ++k)
                    if (!pole[k]) sum += u[k], ++count;
                if (count > 0) u[c] = sum / count;
            }
            for (int c = 0; c < 3; ++c) {
                t.u[static_cast<size_t>(c)] = static_cast<float>(u[c]);
                t.v[static_cast<size_t>(c)] = static_cast<float>(v[c]);
            }
            o.triangles.push_back(t);
        }
    }
    return o;
}

}  // namespace

std::vector<MacFileObject> BustModel() {
    std::vector<MacFileObject> objects;
    objects.push_back(ToMac("head", Head(), [](Vec p) {
        const Vec d = p - Vec{0, 1.25, 0};
        return std::pair{0.5 + std::atan2(d.x, d.z) / (2 * kPi), 0.5 - std::atan2(d.y, std::hypot(d.x, d.z)) / kPi};
    }, true));
    objects.push_back(ToMac("eyes", Eyes(), [](Vec p) { return std::pair{p.x * 3 + 0.5, 0.5 - (p.y - 1.36) * 3}; }, false));
    objects.push_back(ToMac("ears", Ears(), AroundAndUp, true));
    objects.push_back(ToMac("crest", Crest(), [](Vec p) { return std::pair{0.5 + p.z * 0.6, 0.5 - (p.y - 1.25) * 0.6}; }, false));
    objects.push_back(ToMac("neck", Neck(), AroundAndUp, true));
    objects.push_back(ToMac("shoulders", Shoulders(), AroundAndUp, true));
    return objects;
}

}  // namespace forge3d

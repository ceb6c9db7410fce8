// Modelling helpers. Faces are ordered by AddFaceFacing from a known outward direction, so no
// shape depends on getting a winding right by hand.
#include "tools/forge/scenes/shapes.h"

#include <cmath>

namespace forge3d {

namespace {

// A direction of the unplaced shape turned as its surface normals turn: R·(n / scale).
Vec PlaceNormal(const Place& place, Vec n) {
    // Normals change with the inverse of the scale. Each axis is divided by the scale before
    // rotating. For example, (1, 1, 0) under scale (2, 1, 1) becomes (0.5, 1, 0). Only the
    // direction matters to AddFaceFacing.
    return place.rotation * Vec{n.x / place.scale.x, n.y / place.scale.y, n.z / place.scale.z};
}

// Gives the z of (a − o) × (b − o): positive when o, a, b turn counter-clockwise with y up, and 0
// when they lie on a line.
double Cross2(std::pair<double, double> o, std::pair<double, double> a, std::pair<double, double> b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Uses the shoelace sum: positive for a counter-clockwise outline. For example, (0,0), (1,0),
// (1,1), (0,1) gives 1.
double SignedArea(const std::vector<std::pair<double, double>>& outline) {
    double area = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % outline.size()];
        area += a.first * b.second - b.first * a.second;
    }
    return area * 0.5;
}

// The outline is convex when every non-flat turn has the same sign. Near-collinear triples (|c| <
// 1e-12) are ignored.
bool IsConvex(const std::vector<std::pair<double, double>>& outline) {
    const size_t n = outline.size();
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const double c = Cross2(outline[i], outline[(i + 1) % n], outline[(i + 2) % n]);
        if (std::fabs(c) < 1e-12) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

// A cap over the ring: one polygon when it fits the loader's corner limit, else a fan.
void AddCap(Model& m, int surface, const std::vector<int>& ring, Vec outward) {
    // Up to 24 corners become one polygon. Larger rings get a new centre point and one triangle
    // per edge; for example, 32 sides give 1 extra point and 32 triangles.
    if (ring.size() <= 24) {
        m.AddFaceFacing(ring, surface, outward);
        return;
    }
    Vec centre;
    for (int p : ring) centre = centre + m.points[static_cast<size_t>(p)];
    const int c = m.AddPoint(centre * (1.0 / static_cast<double>(ring.size())));
    for (size_t k = 0; k < ring.size(); ++k)
        m.AddFaceFacing({c, ring[k], ring[(k + 1) % ring.size()]}, surface, outward);
}

}  // namespace

// Each side gets four points of its own, 24 per box, so neighbouring sides share no points. The
// corner order can be arbitrary because AddFaceFacing sets the winding from the side's placed
// normal.
void AddBox(Model& m, int surface, Vec size, const Place& place) {
    const Vec h = size * 0.5;
    // Each side: its normal and two in-plane axes.
    const Vec normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec& n : normals) {
        // For the ±y sides the first in-plane axis is x, for the others it is y. Then b = n × a
        // completes the pair, so n ± a ± b reaches the four corners of that side.
        const Vec a = std::fabs(n.y) > 0 ? Vec{1, 0, 0} : Vec{0, 1, 0};
        const Vec b = Cross(n, a);
        std::vector<int> corners;
        for (auto [sa, sb] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            const Vec p = Mul(n + a * sa + b * sb, h);
            corners.push_back(m.AddPoint(place(p)));
        }
        m.AddFaceFacing(corners, surface, PlaceNormal(place, n));
    }
}

void AddLathe(Model& m, int surface, const std::vector<std::pair<double, double>>& profile, int sides,
              const Place& place, bool caps) {
    // Each (r, y) profile entry becomes a ring of sides points around the y axis. An entry with r
    // exactly 0 becomes a single pole point on the axis.
    std::vector<std::vector<int>> rings;
    for (const auto& [r, y] : profile) {
        std::vector<int> ring;
        if (r == 0) {
            ring.push_back(m.AddPoint(place(Vec{0, y, 0})));
        } else {
            for (int k = 0; k < sides; ++k) {
                const double a = 2 * kPi * k / sides;
                ring.push_back(m.AddPoint(place(Vec{r * std::cos(a), y, r * std::sin(a)})));
            }
        }
        rings.push_back(std::move(ring));
    }
    // Joins neighbouring profile entries: two poles give nothing, a pole and a ring give
    // triangles, and two rings give quads.
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        const double dr = profile[i + 1].first - profile[i].first;
        const double dy = profile[i + 1].second - profile[i].second;
        const auto& lower = rings[i];
        const auto& upper = rings[i + 1];
        if (lower.size() == 1 && upper.size() == 1) continue;
        for (int k = 0; k < sides; ++k) {
            const int k1 = (k + 1) % sides;
            // The outward direction comes from the profile's direction between entries. Rising at
            // a constant radius (dr 0, dy > 0) faces away from the axis, and moving inward at a
            // constant height (dy 0, dr < 0) faces +y. A profile listed in the opposite order
            // therefore produces faces that point inward.
            const double a = 2 * kPi * (k + 0.5) / sides;
            // (dy, -dr) is the profile's right-hand normal in the (radius, y) plane.
            const Vec outward = PlaceNormal(place, Vec{dy * std::cos(a), -dr, dy * std::sin(a)});
            if (lower.size() == 1) m.AddFaceFacing({lower[0], upper[k], upper[k1]}, surface, outward);
            else if (upper.size() == 1) m.AddFaceFacing({lower[k], lower[k1], upper[0]}, surface, outward);
            else m.AddFaceFacing({lower[k], lower[k1], upper[k1], upper[k]}, surface, outward);
        }
    }
    // A cap faces away from its neighbouring profile entry along y, falling back to −y at the
    // bottom and +y at the top when both entries share a y. Pole ends get no cap.
    if (!caps || profile.size() < 2) return;
    if (rings.front().size() > 1) {
        const double dy = profile[0].second - profile[1].second;
        AddCap(m, surface, rings.front(), PlaceNormal(place, Vec{0, dy != 0 ? dy : -1, 0}));
    }
    if (rings.back().size() > 1) {
        const size_t n = profile.size();
        const double dy = profile[n - 1].second - profile[n - 2].second;
        AddCap(m, surface, rings.back(), PlaceNormal(place, Vec{0, dy != 0 ? dy : 1, 0}));
    }
}

void AddCylinder(Model& m, int surface, double radius, double height, int sides, const Place& place) {
    // The profile runs from y 0 up to height at a constant radius. Both ends are capped, with the
    // bottom facing −y and the top facing +y.
    AddLathe(m, surface, {{radius, 0}, {radius, height}}, sides, place, true);
}

void AddBand(Model& m, int surface, double radius, double height, int sides, const Place& place) {
    // Uses the same profile as AddCylinder but leaves both ends open.
    AddLathe(m, surface, {{radius, 0}, {radius, height}}, sides, place, false);
}

// Builds a unit sphere from the bottom pole (y −1) to the top (y +1); its size comes from the
// placement. The radius is forced to exactly 0 at both ends so they become poles, since sin(π) is
// not exactly 0. For example, stacks 4 gives y values −1, −0.707, 0, 0.707, 1.
void AddSphere(Model& m, int surface, int sides, int stacks, const Place& place) {
    std::vector<std::pair<double, double>> profile;
    for (int i = 0; i <= stacks; ++i) {
        const double a = kPi * i / stacks;  // 0 at the bottom pole
        profile.push_back({i == 0 || i == stacks ? 0.0 : std::sin(a), -std::cos(a)});
    }
    AddLathe(m, surface, profile, sides, place, false);
}

// grid[i] is one circle of the tube at angle u around the y axis. Indices wrap in both directions,
// so there are no duplicate seam points. Each quad faces along the tube's circle normal, taken at
// the middle of the quad's angles.
void AddTorus(Model& m, int surface, double R, double r, int sidesAround, int sidesTube, const Place& place) {
    std::vector<std::vector<int>> grid(static_cast<size_t>(sidesAround));
    for (int i = 0; i < sidesAround; ++i) {
        const double u = 2 * kPi * i / sidesAround;
        for (int j = 0; j < sidesTube; ++j) {
            const double v = 2 * kPi * j / sidesTube;
            const double d = R + r * std::cos(v);
            grid[static_cast<size_t>(i)].push_back(m.AddPoint(place(Vec{d * std::cos(u), r * std::sin(v), d * std::sin(u)})));
        }
    }
    for (int i = 0; i < sidesAround; ++i) {
        const int i1 = (i + 1) % sidesAround;
        const double um = 2 * kPi * (i + 0.5) / sidesAround;
        for (int j = 0; j < sidesTube; ++j) {
            const int j1 = (j + 1) % sidesTube;
            const double vm = 2 * kPi * (j + 0.5) / sidesTube;
            const Vec outward{std::cos(vm) * std::cos(um), std::sin(vm), std::cos(vm) * std::sin(um)};
            const auto& a = grid[static_cast<size_t>(i)];
            const auto& b = grid[static_cast<size_t>(i1)];
            m.AddFaceFacing({a[static_cast<size_t>(j)], b[static_cast<size_t>(j)], b[static_cast<size_t>(j1)],
                             a[static_cast<size_t>(j1)]},
                            surface, PlaceNormal(place, outward));
        }
    }
}

// Rings are given in model space and are not placed. Each ring's tangent comes from its
// neighbours, one-sided at the two ends. Its frame is side with the tangent removed (u) and t × u
// (w); the radius applies along u and radius × squash along w. side must not be parallel to any
// tangent. Fewer than two rings add nothing.
void AddTube(Model& m, int surface, const std::vector<Ring>& rings, int sides, double endBulge, Vec side) {
    const size_t n = rings.size();
    if (n < 2) return;
    std::vector<std::vector<int>> ids(n);
    std::vector<Vec> tangents(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec prev = rings[i == 0 ? 0 : i - 1].centre;
        const Vec next = rings[i + 1 < n ? i + 1 : i].centre;
        const Vec t = Normalised(next - prev);
        tangents[i] = t;
        const Vec u = Normalised(side - t * Dot(side, t));
        const Vec w = Cross(t, u);
        for (int k = 0; k < sides; ++k) {
            const double a = 2 * kPi * k / sides;
            const Vec offset = u * (rings[i].radius * std::cos(a)) + w * (rings[i].radius * rings[i].squash * std::sin(a));
            ids[i].push_back(m.AddPoint(rings[i].centre + offset));
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vec mid = (rings[i].centre + rings[i + 1].centre) * 0.5;
        for (int k = 0; k < sides; ++k) {
            const int k1 = (k + 1) % sides;
            const int a = ids[i][static_cast<size_t>(k)], b = ids[i][static_cast<size_t>(k1)];
            const int c = ids[i + 1][static_cast<size_t>(k1)], d = ids[i + 1][static_cast<size_t>(k)];
            Face probe{{a, b, c, d}, surface};
            // Planar quads are kept whole. Otherwise the quad is split into two triangles. All of
            // them face away from the midpoint of the two ring centres.
            if (Unflatness(m, probe) < 1e-9) {
                m.AddFaceFacing(probe.points, surface, FaceCentre(m, probe) - mid);
                continue;
            }
            // Rings tilted against each other: a bent quad would not stay convex on screen.
            for (const Face& half : {Face{{a, b, c}, surface}, Face{{a, c, d}, surface}})
                m.AddFaceFacing(half.points, surface, FaceCentre(m, half) - mid);
        }
    }
    // Rounded ends: a pole beyond each end ring.
    const int first = m.AddPoint(rings[0].centre - tangents[0] * (rings[0].radius * endBulge));
    const int last = m.AddPoint(rings[n - 1].centre + tangents[n - 1] * (rings[n - 1].radius * endBulge));
    // Each end is a fan from a pole placed endBulge × radius beyond the end ring along the end
    // tangent. Its faces are oriented away from that ring's centre.
    for (int k = 0; k < sides; ++k) {
        const int k1 = (k + 1) % sides;
        Face a{{first, ids[0][static_cast<size_t>(k)], ids[0][static_cast<size_t>(k1)]}, surface};
        m.AddFaceFacing(a.points, surface, FaceCentre(m, a) - rings[0].centre);
        Face b{{last, ids[n - 1][static_cast<size_t>(k)], ids[n - 1][static_cast<size_t>(k1)]}, surface};
        m.AddFaceFacing(b.points, surface, FaceCentre(m, b) - rings[n - 1].centre);
    }
}

// Clips ears and returns index triples into outline, each in the outline's own turning direction.
// The orientation comes from the signed area, so either winding works. The cost grows roughly with
// the cube of the corner count.
std::vector<std::array<int, 3>> TriangulateOutline(const std::vector<std::pair<double, double>>& outline) {
    std::vector<std::array<int, 3>> triangles;
    std::vector<int> left;
    for (size_t i = 0; i < outline.size(); ++i) left.push_back(static_cast<int>(i));
    const double orientation = SignedArea(outline) >= 0 ? 1 : -1;
    auto inside = [&](int p, int a, int b, int c) {
        const auto& P = outline[static_cast<size_t>(p)];
        const double c1 = Cross2(outline[static_cast<size_t>(a)], outline[static_cast<size_t>(b)], P) * orientation;
        const double c2 = Cross2(outline[static_cast<size_t>(b)], outline[static_cast<size_t>(c)], P) * orientation;
        const double c3 = Cross2(outline[static_cast<size_t>(c)], outline[static_cast<size_t>(a)], P) * orientation;
        // Points on a triangle's edge count as inside, so a corner lying on a candidate ear's edge
        // blocks that ear.
        return c1 >= 0 && c2 >= 0 && c3 >= 0;
    };
    while (left.size() > 3) {
        bool clipped = false;
        for (size_t i = 0; i < left.size(); ++i) {
            const int a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
            if (Cross2(outline[static_cast<size_t>(a)], outline[static_cast<size_t>(b)], outline[static_cast<size_t>(c)]) *
                    orientation <= 1e-12)
                continue;  // reflex or flat corner: not an ear
            bool empty = true;
            for (int p : left)
                if (p != a && p != b && p != c && inside(p, a, b, c)) empty = false;
            if (!empty) continue;
            triangles.push_back({a, b, c});
            left.erase(left.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        // When no corner is an ear, for example in a self-crossing outline, only the triangles
        // found so far are returned. An outline of fewer than three points returns no triangles.
        if (!clipped) break;  // not a simple outline: leave the rest
    }
    if (left.size() == 3) triangles.push_back({left[0], left[1], left[2]});
    return triangles;
}

// Extrudes the xy outline along z from z0 to z1. Each side quad faces outward whichever way the
// outline winds, because the edge normal is multiplied by the orientation.
void AddExtrusion(Model& m, int surface, const std::vector<std::pair<double, double>>& outline, double z0, double z1,
                  const Place& place) {
    const size_t n = outline.size();
    const double orientation = SignedArea(outline) >= 0 ? 1 : -1;
    std::vector<int> front, back, frontCap, backCap;
    for (const auto& [x, y] : outline) {
        front.push_back(m.AddPoint(place(Vec{x, y, z0})));
        back.push_back(m.AddPoint(place(Vec{x, y, z1})));
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const double dx = outline[j].first - outline[i].first, dy = outline[j].second - outline[i].second;
        const Vec outward = Vec{dy, -dx, 0} * orientation;  // right-hand normal of a counter-clockwise outline
        m.AddFaceFacing({front[i], front[j], back[j], back[i]}, surface, PlaceNormal(place, outward));
    }
    // Caps on points of their own, so the rim stays sharp.
    for (const auto& [x, y] : outline) {
        frontCap.push_back(m.AddPoint(place(Vec{x, y, z0})));
        backCap.push_back(m.AddPoint(place(Vec{x, y, z1})));
    }
    // The z0 cap faces away from z1, and the z1 cap faces the opposite way.
    const Vec towardsFront = PlaceNormal(place, Vec{0, 0, z0 < z1 ? -1.0 : 1.0});
    // A convex outline of up to 24 corners gets one polygon per cap; any other outline is capped
    // with the triangles from TriangulateOutline.
    if (IsConvex(outline) && n <= 24) {
        m.AddFaceFacing(frontCap, surface, towardsFront);
        m.AddFaceFacing(backCap, surface, -towardsFront);
        return;
    }
    for (const auto& t : TriangulateOutline(outline)) {
        m.AddFaceFacing({frontCap[static_cast<size_t>(t[0])], frontCap[static_cast<size_t>(t[1])],
                         frontCap[static_cast<size_t>(t[2])]},
                        surface, towardsFront);
        m.AddFaceFacing({backCap[static_cast<size_t>(t[0])], backCap[static_cast<size_t>(t[1])],
                         backCap[static_cast<size_t>(t[2])]},
                        surface, -towardsFront);
    }
}

// Creates (cellsX + 1) × (cellsZ + 1) points row by row, with z in the outer loop, centred on the
// origin in the y 0 plane. at(i, j) reads ids[j × (cellsX + 1) + i]; for example, with 2 × 1 cells
// there are 6 points and at(1, 1) is ids[4]. Every cell faces +y before placement.
void AddGrid(Model& m, int surface, double sizeX, double sizeZ, int cellsX, int cellsZ, const Place& place) {
    std::vector<int> ids;
    for (int j = 0; j <= cellsZ; ++j)
        for (int i = 0; i <= cellsX; ++i)
            ids.push_back(m.AddPoint(place(Vec{sizeX * (static_cast<double>(i) / cellsX - 0.5), 0,
                                              sizeZ * (static_cast<double>(j) / cellsZ - 0.5)})));
    const Vec up = PlaceNormal(place, Vec{0, 1, 0});
    auto at = [&](int i, int j) { return ids[static_cast<size_t>(j * (cellsX + 1) + i)]; };
    for (int j = 0; j < cellsZ; ++j)
        for (int i = 0; i < cellsX; ++i) m.AddFaceFacing({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, surface, up);
}

void AddPointPolygons(Model& m, int surface, const std::vector<Vec>& points) {
    // Each point becomes a one-corner face added through AddFace, since a single corner has no
    // normal to orient. The points are used as given, with no placement.
    for (const Vec& p : points) m.AddFace({m.AddPoint(p)}, surface);
}

}  // namespace forge3d

// Modelling helpers: boxes, lathes (cylinders, spheres, cones), tori, tubes along a path,
// extrusions of an outline, grids and point clouds. Every closed shape faces outwards.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "tools/forge/scenes/model.h"

namespace forge3d {

// A box of the given size centred on the origin before placing; each side has its own four
// points, so the sides keep sharp edges under smooth shading.
void AddBox(Model& m, int surface, Vec size, const Place& place = {});

// A surface of revolution about the y axis. profile holds (radius, y) pairs, walked with the
// outside on the right-hand side (bottom to top for a solid). A radius of 0 makes a pole; open
// ends are closed with a cap when `caps` is set.
void AddLathe(Model& m, int surface, const std::vector<std::pair<double, double>>& profile, int sides,
              const Place& place = {}, bool caps = true);
// A closed cylinder from y = 0 to y = height.
void AddCylinder(Model& m, int surface, double radius, double height, int sides, const Place& place = {});
// An open tube (no caps) from y = 0 to y = height, facing outwards.
void AddBand(Model& m, int surface, double radius, double height, int sides, const Place& place = {});
// A sphere of radius 1 centred on the origin (scale it with the placement for an ellipsoid).
void AddSphere(Model& m, int surface, int sides, int stacks, const Place& place = {});
// A ring about the y axis: major radius R, tube radius r.
void AddTorus(Model& m, int surface, double R, double r, int sidesAround, int sidesTube, const Place& place = {});

// A tube through rings along a path, each ring a circle of its own radius across the path;
// the ends are closed with a pole pushed out by `endBulge` times the end radius.
struct Ring {
    Vec centre;
    double radius = 1;
    double squash = 1;  // the ring's extent along its second axis, relative to the radius
};
void AddTube(Model& m, int surface, const std::vector<Ring>& rings, int sides, double endBulge = 0.6,
             Vec side = {1, 0, 0});

// An outline in the xy plane (either winding) extruded from z = z0 to z = z1.
void AddExtrusion(Model& m, int surface, const std::vector<std::pair<double, double>>& outline, double z0,
                  double z1, const Place& place = {});

// A grid of quads in the xz plane facing +y, size x by z, centred on the origin.
void AddGrid(Model& m, int surface, double sizeX, double sizeZ, int cellsX, int cellsZ, const Place& place = {});

// One single-point polygon per point.
void AddPointPolygons(Model& m, int surface, const std::vector<Vec>& points);

// Splits a simple polygon outline into triangles (ear clipping); indices into the outline.
std::vector<std::array<int, 3>> TriangulateOutline(const std::vector<std::pair<double, double>>& outline);

}  // namespace forge3d

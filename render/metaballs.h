// Metaballs: a scalar field on a regular grid where every ball adds 1 / distance, and its level
// surface as triangles by marching cubes. Two variants of the costly operations: the plain one
// (extended precision) and the approximate one (single precision with reciprocal estimates,
// and a gradient of the opposite sign).
#pragma once

#include <cstdint>
#include <vector>

struct MetaballCell {
    float x, y, z;  // the grid point's position
    float value;    // the field there
};

struct MetaballField {
    int32_t nx = 0, ny = 0, nz = 0;
    std::vector<MetaballCell> cells;  // index x + nx * y + nx * ny * z
};

struct FieldVertex {
    float x, y, z;
    float gx, gy;  // field gradient across x and y (no z component)
    float unused;  // never written
};

struct FieldTriangle {
    FieldVertex v[3];
};

// Grid point (i, j, k) at (x0 + i·dx, y0 + j·dy, z0 + k·dz), each coordinate accumulated by
// repeated single-precision addition of its step; every value 0. Counts below 1 or a grid of
// more than 2^26 points end the program (FatalError).
void MakeField(int32_t nx, int32_t ny, int32_t nz, float x0, float dx, float y0, float dy, float z0, float dz,
               MetaballField& field);
// The program-wide threshold: a grid point is inside when its value is greater.
void SetSurfaceLevel(float level);
float SurfaceLevel();
void ClearField(MetaballField& field);  // every value 0
void FreeField(MetaballField& field);   // releases the cells; the field is empty afterwards

// value += 1 / distance(cell, position) for every cell, the distance and sum in extended
// precision. No cut-off: a ball on a grid point gives it +infinity.
void AddBall(MetaballField& field, const float position[3]);
// The same in single precision with a reciprocal square root estimate good to 15 bits.
void AddBallApprox(MetaballField& field, const float position[3]);

// Marching cubes over the cubes with base x in 0 ... nx - 3, y in 0 ... ny - 3, z in
// 0 ... nz - 2 (x fastest), so the gradient can read each corner's neighbours at x + 1 and
// y + 1. Writes at most `maximum` triangles; returns how many. Edge points are interpolated
// from the edge's first corner, t = (level - va) / (vb - va); the gradient is
// (va - value one cell along x, va - value one cell along y), interpolated the same way.
int PolygoniseField(const MetaballField& field, FieldTriangle* triangles, int maximum);
// Single precision, t with a reciprocal estimate good to 14 bits, and the gradient as the
// neighbour's value minus the corner's (the opposite sign).
int PolygoniseFieldApprox(const MetaballField& field, FieldTriangle* triangles, int maximum);

// Which variant the show's metaballs use: the approximate one where the processor reports
// 3DNow! and the plain one elsewhere (the default), or one named on the command line
// (--metaballs exact|approx), so that either can be watched and tested on any processor.
enum class MetaballChoice { ByProcessor, Exact, Approximate };
extern MetaballChoice MetaballVariant;
// True when the show uses the approximate variant on a processor with (or without) 3DNow!.
bool UseApproximateMetaballs(bool processorHas3DNow);

// The estimates of the approximate variants: the exact result with its significand cut to
// 15 (square root) and 14 (reciprocal) bits.
float ReciprocalSqrtEstimate(float x);
float ReciprocalEstimate(float x);

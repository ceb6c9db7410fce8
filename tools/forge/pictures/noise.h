// Deterministic tiling noise for the picture generators: integer hashing, value and gradient
// noise on a lattice that wraps with a given period, fractal sums and cellular (Worley) noise.
#pragma once

#include <cstdint>

namespace noise {

// 32-bit integer hash of up to three lattice coordinates and a seed (avalanche mix).
uint32_t Hash(int32_t x, int32_t y, int32_t z, uint32_t seed);
// The hash as a double in [0, 1).
double Hash01(int32_t x, int32_t y, int32_t z, uint32_t seed);

// Value noise in [0, 1] at (x, y) in lattice units; the lattice repeats every `period` cells
// (period <= 0: no wrap). Quintic interpolation between lattice values.
double Value(double x, double y, int period, uint32_t seed);
// Gradient (Perlin) noise, roughly in [-1, 1], same lattice rules.
double Gradient(double x, double y, int period, uint32_t seed);

// Fractal sum of gradient noise: octave k has frequency base * 2^k and amplitude gain^k;
// (x, y) in [0, 1) spans one tile, `base` lattice cells across, so the sum tiles at 1.0.
// Result roughly in [-1, 1] (normalised by the amplitude sum).
double Fbm(double x, double y, int base, int octaves, double gain, uint32_t seed);
// The same with its own base frequency along each axis (streaks, brushed metal).
double FbmAniso(double x, double y, int baseX, int baseY, int octaves, double gain, uint32_t seed);
// The same with |noise| per octave (turbulence), in [0, 1].
double Turbulence(double x, double y, int base, int octaves, double gain, uint32_t seed);

// Cellular noise: one feature point per cell of a `cells` x `cells` grid over the unit tile
// (wrapping). f1 and f2 are the distances to the nearest and second nearest points, in cell
// units; id is the nearest point's cell hash.
struct Cell {
    double f1, f2;
    uint32_t id;
    double px, py;   // the nearest feature point, in tile units (may lie outside [0, 1))
};
Cell Worley(double x, double y, int cells, uint32_t seed);

}  // namespace noise

// Ray casts at the 41 x 26 corner points of the grid mapper: the wobbling tube of the stills
// part and the wobbling tunnel of the bending-tube part, with their texture coordinates and
// darkness words.
#pragma once

#include <cstdint>

#include "render/fixedpoint.h"
#include "screenops/grid.h"

// Grid row i = -13 ... 12 and column j = -20 ... 20 look along (j / 23, i / 20, 1).
inline constexpr int kTubeFirstRow = -13;
inline constexpr int kTubeFirstColumn = -20;
inline constexpr float kTubeColumnDivisor = 23;
inline constexpr float kTubeRowDivisor = 20;

// One grid point's entries.
struct TubeGridPoint {
    int32_t u;       // 16.16 texels along the tube (wraps modulo 2^32)
    int32_t v;       // 16.16 texels around the tube
    uint32_t shade;  // the darkness word
};

// The darkness word of brightness k: -(k * 010101h) modulo 2^32. For 1 <= k <= 255 its bytes
// from the lowest are 256 - k, 255 - k, 255 - k, 255 (the far wall nearly black, the near wall
// hardly darkened); for k = 0 all bytes are 0.
uint32_t DarknessWord(int32_t brightness);

// Truncation toward zero to 64 bits, keeping the low 32 (the wrap of the tube's U coordinate).
// NaN and values outside the 64-bit range give the processor's 64-bit "integer indefinite"
// 8000000000000000h, whose low 32 bits are 0.
int32_t TruncLow32(X87Float value);

// The wobbling tube of the stills part at part time T (= ShowClock x 20), single precision.
struct StillsTube {
    float radius;                  // R = 64 sin(0.0054 T) + 192
    float eyeX, eyeY, eyeZ;        // (80 sin(0.086 T), 80 sin(0.1 T), 20 T)
    float offsetX, offsetY;        // the ray direction offsets sin(0.01 T)^3, sin(0.016 T)
    float wobble;                  // |0.5 sin(0.007 T)|
};
StillsTube StillsTubeAt(double partTime);
// The ray of grid row i, column j against the tube whose wall radius follows the ray:
// R (2 + w sin(10 dx) + w sin(10 dy)); brightness min(150000 / t, 255).
TubeGridPoint CastStillsTube(const StillsTube& tube, int row, int column);
// Every point of the grid, row-major from the top-left.
void FillTubeGrid(const StillsTube& tube, TextureGrid& grid);

// The wobbling tunnel of the bending-tube part at part time T (= ShowClock x 20).
struct WobblyTunnel {
    float radius;            // R = 64 sin(0.0054 T) + 192
    float eyeX, eyeY, eyeZ;  // (80 sin(0.086 T), 80 sin(0.1 T), 20 T)
    float wobble;            // |0.5 sin(0.007 T)|
};
WobblyTunnel WobblyTunnelAt(double partTime);
// The ray of grid row i, column j against the tunnel of radius R (1 + w sin(15 sqrt(dx^2 + dy^2)));
// brightness min(100000 / t, 255).
TubeGridPoint CastTunnel(const WobblyTunnel& tunnel, int row, int column);
void FillTunnelGrid(const WobblyTunnel& tunnel, TextureGrid& grid);

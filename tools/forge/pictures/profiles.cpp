// The two 21 x 21 profiles of the morphing object. The show reads each pixel's height as
// red / 256 + green / 65536, blends the two as (nod2 x k + nod1 x (256 - k)) / 256 with k
// swinging between about 20 and 130, and builds the field P[y][x] + P[z][x] + P[z][y] with the
// surface at 2.0. A cell is solid where its three pair heights add up past 2, so a profile about
// 0.8 inside its shape extrudes to the intersection of the shape's three extrusions.
//
// The heights are chosen together so that both ends of the swing read: at k = 20 the cube frame
// of nod1 (its hole at 0.38 keeps the faces open: 0.77 + 0.77 + 0.38 < 2), at k = 130 the cross
// of nod2 (the frame's edges fall to 0.49 x 2.31 + 0.51 x 1.64 < 2 while the hole lets the cross's
// centre through).
#include <algorithm>
#include <cmath>

#include "tools/forge/pictures/generators.h"
#include "tools/forge/pictures/gen_util.h"

namespace {

using namespace fmath;

constexpr int P = 21;
constexpr double kRingHeight = 0.77;   // nod1's square ring
constexpr double kHoleHeight = 0.38;   // nod1 inside the ring
constexpr double kArmHeight = 0.82;    // nod2's arms
constexpr double kCrossHeight = 0.99;  // nod2 where the arms cross

// Signed distance (cells, positive inside) to a centred rectangle of half-sizes hx, hy.
double Rect(double u, double v, double hx, double hy) { return std::min(hx - std::fabs(u), hy - std::fabs(v)); }

// A ramp: 0.5 on a shape's edge (signed distance 0), rising by `slope` per cell inwards, held
// between 0 and `top`.
double Ramp(double distance, double slope, double top) { return Clamp(0.5 + slope * distance, 0.0, top); }

// Stores heights h(u, v), u and v the cell offsets from the centre, as 16 bits: red the high
// byte, green the low one, blue 0.
template <typename F>
void Store(Canvas& c, F&& height) {
    for (int y = 0; y < P; ++y)
        for (int x = 0; x < P; ++x) {
            const int q = std::min(65535, int(std::floor(height(x - 10.0, y - 10.0) * 65536.0 + 0.5)));
            c.at(x, y) = {double(q >> 8) / 255.0, double(q & 255) / 255.0, 0.0};
        }
}

// nod1: a square ring (half-sizes 4.5 to 8.5); its extrusions meet in the twelve edges of a cube.
bool MakeNod1(GenContext&, Canvas& c, std::string&) {
    Store(c, [](double u, double v) {
        const double m = std::max(std::fabs(u), std::fabs(v));
        const double ring = Ramp(std::min(8.5 - m, m - 4.5), 0.35, kRingHeight);
        return std::max(ring, kHoleHeight * Smoothstep(4.0, 2.5, m));
    });
    return true;
}

// nod2: a plus sign (arms 4.4 wide, reaching 9 cells out); its extrusions meet in a cross of six
// arms from the centre.
bool MakeNod2(GenContext&, Canvas& c, std::string&) {
    Store(c, [](double u, double v) {
        const double arms = Ramp(std::max(Rect(u, v, 2.2, 9.0), Rect(u, v, 9.0, 2.2)), 0.5, kArmHeight);
        const double crossing = kArmHeight + (kCrossHeight - kArmHeight) * Smoothstep(-2.0, 0.5, Rect(u, v, 2.2, 2.2));
        return Rect(u, v, 2.2, 2.2) > -2.0 ? std::max(arms, crossing) : arms;
    });
    return true;
}

}  // namespace

void AddProfileRecipes(std::vector<PictureRecipe>& out) {
    out.push_back({"nod1", P, P, MakeNod1});
    out.push_back({"nod2", P, P, MakeNod2});
}

// The two 21 x 21 profiles of the morphing object. The show reads each pixel's height as
// red / 256 + green / 65536 and builds the field P[y][x] + P[z][x] + P[z][y] with the surface at
// 2.0, so a profile near 1 inside its shape and falling off smoothly outside extrudes to the
// intersection of the shape's three extrusions, with rounded edges.
#include <algorithm>
#include <cmath>

#include "tools/forge/pictures/generators.h"
#include "tools/forge/pictures/gen_util.h"

namespace {

using namespace fmath;

constexpr int P = 21;
constexpr double kHoleHeight = 0.3;

// Signed distance (cells, positive inside) to a centred rectangle of half-sizes hx, hy.
double Rect(double u, double v, double hx, double hy) { return std::min(hx - std::fabs(u), hy - std::fabs(v)); }

// Height from signed distance: `level` on the shape's edge, rising by `slope` per cell inwards,
// held between 0 and `top`. 16 bits: red the high byte, green the low one.
template <typename Sdf>
void Profile(Canvas& c, double level, double slope, double top, Sdf&& sdf) {
    for (int y = 0; y < P; ++y)
        for (int x = 0; x < P; ++x) {
            const double h = Clamp(level + slope * sdf(x - 10.0, y - 10.0), 0.0, top);
            const int q = std::min(65535, int(std::floor(h * 65536.0 + 0.5)));
            c.at(x, y) = {double(q >> 8) / 255.0, double(q & 255) / 255.0, 0.0};
        }
}

// nod1: a square ring; its three extrusions meet in the twelve edges of a cube (a cube frame).
// The hole keeps a low height (below a third, so the faces stay open) that lets the blend with
// the cross fill the centre as the morph goes on.
bool MakeNod1(GenContext&, Canvas& c, std::string&) {
    Profile(c, 0.62, 0.2, 0.8, [](double u, double v) {
        const double m = std::max(std::fabs(u), std::fabs(v));
        return std::min(8.5 - m, m - 4.5);
    });
    for (int y = 0; y < P; ++y)
        for (int x = 0; x < P; ++x) {
            const double m = std::max(std::fabs(x - 10.0), std::fabs(y - 10.0));
            if (m >= 4.0) continue;
            const int q = int(std::floor(kHoleHeight * Smoothstep(4.0, 2.5, m) * 65536.0 + 0.5));
            c.at(x, y) = {double(q >> 8) / 255.0, double(q & 255) / 255.0, 0.0};
        }
    return true;
}

// nod2: a plus sign; its extrusions meet in a three-armed cross (six arms from the centre).
bool MakeNod2(GenContext&, Canvas& c, std::string&) {
    Profile(c, 0.62, 0.5, 0.99, [](double u, double v) {
        return std::max(Rect(u, v, 2.2, 9.0), Rect(u, v, 9.0, 2.2));
    });
    return true;
}

}  // namespace

void AddProfileRecipes(std::vector<PictureRecipe>& out) {
    out.push_back({"nod1", P, P, MakeNod1});
    out.push_back({"nod2", P, P, MakeNod2});
}

// Small helpers shared by the picture generators: per-pixel loops, bump lighting of height
// fields, edge windows for added pictures, and the finishing rules of overlays.
#pragma once

#include <string>
#include <vector>

#include "tools/forge/pictures/canvas.h"
#include "tools/forge/pictures/fmath.h"
#include "tools/forge/pictures/forge_pictures.h"

namespace gen {

// c(x, y) := f(u, v) with u, v the pixel centre in [0, 1) across the picture.
template <typename F>
void Shade(Canvas& c, F&& f) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.at(x, y) = f((x + 0.5) / c.width, (y + 0.5) / c.height);
}

struct Vec {
    double x, y, z;
};
inline Vec Normalised(Vec v) {
    const double l = fmath::Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? Vec{v.x / l, v.y / l, v.z / l} : Vec{0, 0, 1};
}
inline double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Surface normal of a height field (heights in pixels) by central differences.
Vec NormalAt(const Mask& height, int x, int y, double scale, bool wrap);
// Lambert + Blinn-Phong light of a height field at (x, y): returns {diffuse, specular}.
struct Light {
    double diffuse, specular;
};
Light LightAt(const Mask& height, int x, int y, double scale, Vec toLight, double shininess, bool wrap);

using fmath::PowInt;

// 0 on the picture's outermost `edge` pixels' border and rising to 1 at `edge` pixels in, so an
// added picture shows no frame.
double EdgeWindow(int x, int y, int w, int h, double edge);
// Multiplies every pixel by the edge window.
void FadeEdges(Canvas& c, double edge);

// Overlays: where `opaque` < 0.5 the pixel becomes exactly 0 (transparent); elsewhere it keeps
// its colour, raised where needed so that it does not round to 0.
void FinishOverlay(Canvas& c, const Mask& opaque);

// Sets one line of text centred in a sprite (a word or name), in the largest size at which tall
// and deep letters fit the sprite's height less `margin` on each side; refuses a text wider than the sprite's room.
// Letters are spread towards `fill` of the room. Returns the coverage mask.
bool SpriteText(GenContext& ctx, const std::string& picture, Font font, double slant, const std::string& text,
                int width, int height, int margin, double fill, Mask& out, std::string& error);

}  // namespace gen

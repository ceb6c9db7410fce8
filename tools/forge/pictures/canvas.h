// Pictures while they are being made: colour canvases and single-channel masks of doubles
// (0 ... 1 per channel), colour ramps, blurs, and the conversion to 0x00RRGGBB pixels and to
// uncompressed 24-bit bottom-up TGA bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

struct Rgb {
    double r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb Mix(Rgb a, Rgb b, double t) { return a + (b - a) * t; }
// 0xRRGGBB as a colour.
Rgb Hex(uint32_t rgb);

// A colour ramp: stops at positions 0 ... 1 in rising order; linear between them.
struct RampStop {
    double at;
    Rgb colour;
};
Rgb Ramp(std::initializer_list<RampStop> stops, double t);

struct Mask {
    int width = 0, height = 0;
    std::vector<double> v;
    Mask() = default;
    Mask(int w, int h) : width(w), height(h), v(size_t(w) * size_t(h), 0.0) {}
    double& at(int x, int y) { return v[size_t(y) * size_t(width) + size_t(x)]; }
    double at(int x, int y) const { return v[size_t(y) * size_t(width) + size_t(x)]; }
    // Outside the mask: 0 (clamp = false) or the wrapped pixel (wrap = true).
    double Get(int x, int y, bool wrap = false) const;
};

struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgb> px;
    Canvas() = default;
    Canvas(int w, int h) : width(w), height(h), px(size_t(w) * size_t(h)) {}
    Rgb& at(int x, int y) { return px[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgb& at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

// Box blur of the given radius, `passes` times (three passes approach a Gaussian).
// wrap: the picture repeats (textures); otherwise outside counts as 0.
void BoxBlur(Mask& m, int radius, int passes, bool wrap = false);
void BoxBlur(Canvas& c, int radius, int passes, bool wrap = false);
// Grows the mask: each pixel takes the maximum over a (2r+1) square.
Mask Dilate(const Mask& m, int radius);
// Moves the mask by (dx, dy); what enters is 0.
Mask Shifted(const Mask& m, int dx, int dy);

// Paints `colour` through coverage `m` (over: c = c + (colour - c) * m * opacity).
void Paint(Canvas& c, const Mask& m, Rgb colour, double opacity = 1.0);
// Adds colour * m (glows on a dark ground).
void AddLight(Canvas& c, const Mask& m, Rgb colour);

// 0x00RRGGBB pixels, rows top to bottom; each channel rounded to the nearest of 0 ... 255.
std::vector<uint32_t> ToPixels(const Canvas& c);
// An uncompressed 24-bit true-colour TGA (type 2), rows stored bottom-up, no ID, no colour map.
std::vector<uint8_t> EncodeTga(int width, int height, const std::vector<uint32_t>& pixels);

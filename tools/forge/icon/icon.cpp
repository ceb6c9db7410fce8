// The icon's picture. Every pixel is the mean of 4 x 4 samples of a scene described in unit
// coordinates (0 ... 1 across, 0 ... 1 down), so each size is drawn, not scaled.
#include "tools/forge/icon/icon.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Normalized(Vec a) { return a * (1.0 / std::sqrt(Dot(a, a))); }
Vec Mix(Vec a, Vec b, double t) { return a + (b - a) * t; }
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double SmoothStep(double a, double b, double v) {
    const double t = Clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}

// Colours as (r, g, b) in 0 ... 1.
const Vec kSkyTop{0.03, 0.02, 0.10};
const Vec kSkyHorizon{0.42, 0.10, 0.38};
const Vec kFloor{0.02, 0.01, 0.06};
const Vec kGridLine{0.10, 0.85, 0.95};
const Vec kBallDark{0.35, 0.04, 0.10};
const Vec kBallLit{1.00, 0.58, 0.12};
const Vec kRim{0.55, 0.35, 1.00};

constexpr double kHorizon = 0.56;  // the floor's horizon, from the top
constexpr double kCorner = 0.19;   // the rounded square's corner radius
constexpr double kMargin = 0.03;   // clear space around the square

// The metaballs: centres and radii in the unit square (z towards the viewer).
struct Ball {
    Vec centre;
    double radius;
};
const Ball kBalls[] = {{{0.35, 0.42, 0.0}, 0.125}, {{0.65, 0.33, 0.02}, 0.10}, {{0.60, 0.60, -0.03}, 0.075}};

double Field(Vec p) {
    double f = 0;
    for (const Ball& b : kBalls) {
        const Vec d = p - b.centre;
        f += b.radius * b.radius / std::max(Dot(d, d), 1e-9);
    }
    return f;
}

// The rounded square's coverage of a sample: 1 inside, 0 outside.
bool InsideSquare(double x, double y) {
    const double lo = kMargin + kCorner, hi = 1 - kMargin - kCorner;
    const double dx = std::max({lo - x, x - hi, 0.0}), dy = std::max({lo - y, y - hi, 0.0});
    return dx * dx + dy * dy <= kCorner * kCorner;
}

// The background: a dusk sky over a grid floor that recedes to the horizon.
Vec Background(double x, double y) {
    if (y < kHorizon) {
        const double t = y / kHorizon;
        Vec sky = Mix(kSkyTop, kSkyHorizon, t * t);
        return sky + Vec{0.9, 0.3, 0.5} * (0.35 * std::pow(t, 12.0));  // the glow at the horizon
    }
    // Floor: a plane seen from above its front edge; depth grows towards the horizon.
    const double below = y - kHorizon;
    const double depth = 0.09 / below;
    const double u = (x - 0.5) * depth * 9.0, v = depth * 9.0;
    const double fu = std::abs(u - std::floor(u + 0.5)), fv = std::abs(v - std::floor(v + 0.5));
    // Lines a fixed fraction of a cell wide, faded into the distance.
    const double line = std::max(1 - SmoothStep(0.02, 0.06, fu), 1 - SmoothStep(0.02, 0.06, fv));
    const double fade = Clamp01(below / (1 - kHorizon) * 1.6);
    Vec c = Mix(kFloor, kGridLine, line * (0.25 + 0.75 * fade));
    // The balls' shadow on the floor.
    const double sx = (x - 0.50) / 0.26, sy = (y - 0.80) / 0.05;
    c = c * (1 - 0.75 * Clamp01(1 - (sx * sx + sy * sy)));
    return c + kSkyHorizon * (0.6 * std::pow(1 - fade, 6.0));
}

// The balls over a sample: true with the shaded colour where a ray straight into the picture
// meets the field's surface (found by stepping, then bisection).
bool Balls(double x, double y, Vec& colour) {
    constexpr double kFront = 0.3, kBack = -0.3, kStep = 0.01;
    Vec p{x, y, kFront};
    double prev = Field(p);
    if (prev >= 1) return false;
    for (double z = kFront - kStep; z >= kBack; z -= kStep) {
        const Vec q{x, y, z};
        const double f = Field(q);
        if (f < 1) {
            p = q;
            continue;
        }
        Vec a = p, b = q;
        for (int i = 0; i < 24; ++i) {
            const Vec m = (a + b) * 0.5;
            (Field(m) >= 1 ? b : a) = m;
        }
        const Vec s = (a + b) * 0.5;
        constexpr double e = 1e-4;
        const Vec gradient{Field(s + Vec{e, 0, 0}) - Field(s - Vec{e, 0, 0}),
                           Field(s + Vec{0, e, 0}) - Field(s - Vec{0, e, 0}),
                           Field(s + Vec{0, 0, e}) - Field(s - Vec{0, 0, e})};
        const Vec n = Normalized(gradient * -1.0);          // outward; y points down the picture
        const Vec light = Normalized(Vec{-0.5, -0.7, 0.6});  // from the upper left, in front
        const double diffuse = std::max(0.0, Dot(n, light));
        const Vec half = Normalized(light + Vec{0, 0, 1});
        const double specular = std::pow(std::max(0.0, Dot(n, half)), 40.0);
        const double rim = std::pow(1 - std::max(0.0, n.z), 3.0);
        colour = Mix(kBallDark, kBallLit, diffuse) + Vec{1, 1, 1} * (0.9 * specular) + kRim * (0.7 * rim);
        return true;
    }
    return false;
}

uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); }

}  // namespace

IconPicture MakeIcon(int size) {
    IconPicture icon;
    icon.size = std::clamp(size, 16, 1024);
    const int n = icon.size;
    icon.rgba.resize(size_t(n) * size_t(n) * 4);
    constexpr int kSub = 4;
    // A thin light edge just inside the square's border.
    const double edge = 1.5 / n;
    for (int py = 0; py < n; ++py) {
        for (int px = 0; px < n; ++px) {
            Vec sum;
            int covered = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const double x = (px + (sx + 0.5) / kSub) / n, y = (py + (sy + 0.5) / kSub) / n;
                    if (!InsideSquare(x, y)) continue;
                    ++covered;
                    Vec c;
                    if (!Balls(x, y, c)) c = Background(x, y);
                    const bool border = !InsideSquare(x - edge, y) || !InsideSquare(x + edge, y) ||
                                        !InsideSquare(x, y - edge) || !InsideSquare(x, y + edge);
                    if (border) c = Mix(c, Vec{0.75, 0.70, 0.95}, 0.55);
                    sum = sum + c;
                }
            }
            uint8_t* out = &icon.rgba[(size_t(py) * size_t(n) + size_t(px)) * 4];
            // Colour averaged over the covered samples (no dark fringe), coverage as alpha.
            const Vec c = covered ? sum * (1.0 / covered) : Vec{};
            out[0] = Byte(c.x);
            out[1] = Byte(c.y);
            out[2] = Byte(c.z);
            out[3] = Byte(double(covered) / (kSub * kSub));
        }
    }
    return icon;
}

bool WriteIconPng(const std::string& path, const IconPicture& icon, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "cannot encode " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, icon.size, icon.size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < icon.size; ++y)
        png_write_row(png, &icon.rgba[size_t(y) * size_t(icon.size) * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

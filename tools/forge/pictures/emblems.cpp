// The pulsing stills (128 x 128, drawn scaled and added) and the glow of the bouncing balls:
// bright shapes on black, every border pixel black so no square shows when they are added.
#include <algorithm>
#include <cmath>

#include "tools/forge/pictures/generators.h"
#include "tools/forge/pictures/gen_util.h"
#include "tools/forge/pictures/noise.h"

namespace {

using namespace fmath;

constexpr int S = 128;

// Centred polar coordinates: r = 1 at the middle of an edge.
struct Polar {
    double x, y, r, a;
};
Polar PolarAt(int px, int py) {
    const double x = (px + 0.5 - S / 2.0) / (S / 2.0), y = (py + 0.5 - S / 2.0) / (S / 2.0);
    return {x, y, Sqrt(x * x + y * y), Atan2(y, x)};
}

template <typename F>
void Emblem(Canvas& c, F&& f) {
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) c.at(x, y) = f(PolarAt(x, y));
    gen::FadeEdges(c, 6.0);
}

// st00: a sun with a boiling surface and a corona of uneven rays.
bool MakeSt00(GenContext&, Canvas& c, std::string&) {
    Emblem(c, [](Polar p) {
        const double disc = 0.42;
        const double ray = noise::Fbm(Fract(p.a / kTwoPi + 0.5), 0.0, 24, 3, 0.5, 201);
        const double corona = Exp(-(p.r - disc) * (6.0 - 3.0 * ray)) * Smoothstep(disc - 0.02, disc + 0.02, p.r);
        const double boil = 0.5 + 0.5 * noise::Fbm(p.x * 0.5 + 0.5, p.y * 0.5 + 0.5, 8, 4, 0.55, 202);
        Rgb col = Rgb{};
        if (p.r < disc + 0.02) {
            const double limb = Sqrt(Clamp01(1.0 - (p.r / disc) * (p.r / disc)));
            col = Ramp({{0.0, Hex(0xC02A00)}, {0.5, Hex(0xFF9A20)}, {1.0, Hex(0xFFF8D0)}}, limb * (0.6 + 0.4 * boil)) *
                  Smoothstep(disc + 0.02, disc - 0.01, p.r);
        }
        col = col + Ramp({{0.0, Hex(0x000000)}, {0.4, Hex(0xA02A00)}, {1.0, Hex(0xFFB040)}}, corona) * 1.0;
        return col * Smoothstep(1.0, 0.8, p.r);
    });
    return true;
}

// st01: a banded gas planet, lit from the left, with a thin ring and a rim of atmosphere.
bool MakeSt01(GenContext&, Canvas& c, std::string&) {
    Emblem(c, [](Polar p) {
        const double R = 0.56;
        Rgb col{};
        // The ring: an ellipse tilted across the planet, behind it above the equator.
        const double rx = p.x * Cos(0.35) + p.y * Sin(0.35), ry = -p.x * Sin(0.35) + p.y * Cos(0.35);
        const double re = Sqrt(rx * rx + (ry / 0.28) * (ry / 0.28));
        const double ring = Smoothstep(0.7, 0.74, re) * Smoothstep(0.92, 0.88, re) * (0.6 + 0.4 * Sin(re * 90.0));
        const bool ringFront = ry > 0;
        if (p.r < R) {
            const double z = Sqrt(R * R - p.r * p.r) / R;
            const double nx = p.x / R, ny = p.y / R;
            const double lit = std::max(0.0, -0.75 * nx - 0.35 * ny + 0.55 * z);
            const double lat = ny + 0.06 * noise::Fbm(nx * 0.5 + 0.5, ny * 0.5 + 0.5, 6, 4, 0.5, 211);
            const double bands = 0.5 + 0.5 * Sin(lat * 22.0);
            Rgb surf = Ramp({{0.0, Hex(0x6A3A1A)}, {0.5, Hex(0xD8A060)}, {1.0, Hex(0xF8E8C0)}}, bands);
            col = surf * (0.08 + 1.0 * lit) + Hex(0x60A0FF) * (0.6 * PowInt(1.0 - z, 4));
            col = col * Smoothstep(R, R - 0.02, p.r);
            if (ringFront) col = Mix(col, Hex(0xE0D0B0) * 0.9, ring * 0.85);
        } else {
            col = Hex(0xE0D0B0) * (ring * 0.8) + Hex(0x4080FF) * (0.5 * Exp(-(p.r - R) * 30.0));
        }
        return col;
    });
    return true;
}

// st02: a mandala flower: layered petals (polar roses) in violet to pink, a golden heart.
bool MakeSt02(GenContext&, Canvas& c, std::string&) {
    Emblem(c, [](Polar p) {
        Rgb col{};
        const struct { int k; double len, phase; uint32_t rgb; } layers[3] = {
            {8, 0.92, 0.0, 0x8A20C0}, {8, 0.7, 0.3927, 0xE040A0}, {12, 0.45, 0.0, 0xFF90C0}};
        for (const auto& L : layers) {
            const double petal = L.len * (0.55 + 0.45 * std::fabs(Cos(L.k * 0.5 * (p.a + L.phase))));
            const double inside = Smoothstep(petal, petal - 0.04, p.r);
            const double vein = 0.75 + 0.25 * Cos(L.k * (p.a + L.phase) * 2.0);
            const double shade = 0.35 + 0.65 * p.r / L.len;
            col = Mix(col, Hex(L.rgb) * (shade * vein), inside);
        }
        const double heart = Smoothstep(0.2, 0.16, p.r);
        const double seeds = 0.6 + 0.4 * Sin(p.r * 90.0 + p.a * 5.0);
        col = Mix(col, Ramp({{0.0, Hex(0xFFF8C0)}, {1.0, Hex(0xD08A10)}}, p.r / 0.2) * seeds, heart);
        return col;
    });
    return true;
}

// st03: an eye: iris fibres in sea green and gold, a black pupil, a highlight.
bool MakeSt03(GenContext&, Canvas& c, std::string&) {
    Emblem(c, [](Polar p) {
        const double iris = 0.66, pupil = 0.24;
        const double fib = noise::FbmAniso(Fract(p.a / kTwoPi + 0.5), p.r, 64, 2, 3, 0.5, 231);
        Rgb col{};
        if (p.r < iris) {
            const double t = (p.r - pupil) / (iris - pupil);
            Rgb base = Ramp({{0.0, Hex(0xE0A030)}, {0.3, Hex(0x60B070)}, {0.8, Hex(0x1A6A6A)}, {1.0, Hex(0x0A2A3A)}}, t);
            col = base * (0.6 + 0.7 * (0.5 + 0.5 * fib)) * Smoothstep(iris, iris - 0.03, p.r);
            col = col * Smoothstep(pupil - 0.01, pupil + 0.03, p.r);
        }
        col = col + Hex(0x40C0B0) * (0.35 * Exp(-std::fabs(p.r - iris) * 25.0));
        const double hx = p.x + 0.22, hy = p.y + 0.24;
        col = col + Hex(0xFFFFFF) * Smoothstep(0.09, 0.05, Sqrt(hx * hx + hy * hy));
        return col;
    });
    return true;
}

// st04: a spiral galaxy: two logarithmic arms of stars and dust round a bright core.
bool MakeSt04(GenContext&, Canvas& c, std::string&) {
    Emblem(c, [](Polar p) {
        const double r = p.r / 0.95;
        const double arm = 0.5 + 0.5 * Cos(2.0 * (p.a - 3.2 * Log(r + 0.05)));
        const double lumps = 0.5 + 0.5 * noise::Fbm(p.x * 0.5 + 0.5, p.y * 0.5 + 0.5, 8, 4, 0.6, 241);
        const double disc = Exp(-r * 3.2);
        const double arms = PowInt(arm, 3) * disc * (0.5 + lumps);
        Rgb col = Hex(0x7AA0FF) * (arms * 1.6) + Hex(0xFFE8C0) * (Exp(-r * r * 60.0) * 1.2 + Exp(-r * 9.0) * 0.35);
        const double dust = Smoothstep(0.55, 0.75, lumps) * PowInt(arm, 2) * disc;
        col = col * (1.0 - 0.7 * dust) + Hex(0xFF6080) * (0.25 * dust);
        const int sx = int((p.x + 1) * 64), sy = int((p.y + 1) * 64);
        if (noise::Hash01(sx, sy, 0, 242) > 0.992) col = col + Hex(0xFFFFFF) * (0.6 * Smoothstep(1.0, 0.6, r));
        return col * Smoothstep(1.0, 0.85, r);
    });
    return true;
}

// st05: a cut gem: eight facets round a flat table, each lit by its own angle, emerald green.
bool MakeSt05(GenContext&, Canvas& c, std::string&) {
    Emblem(c, [](Polar p) {
        const double sector = std::floor((p.a + kPi) / (kTwoPi / 8.0));
        const double mid = -kPi + (sector + 0.5) * (kTwoPi / 8.0);
        const double apothem = 0.78 * Cos(kPi / 8.0);
        const double reach = p.r * Cos(p.a - mid);   // distance along the facet's normal
        if (reach > apothem) {
            const double edge = Exp(-(reach - apothem) * 40.0);
            return Hex(0x60FFB0) * (0.5 * edge);
        }
        const bool table = reach < 0.42 * Cos(kPi / 8.0);
        const double lx = -0.6, ly = -0.8;
        double lit;
        Rgb col;
        if (table) {
            lit = 0.55 + 0.25 * noise::Value(p.x * 6 + 6, p.y * 6 + 6, 0, 251);
            col = Hex(0x30C080);
        } else {
            lit = 0.25 + 0.75 * std::max(0.0, Cos(mid) * lx + Sin(mid) * ly);
            col = sector == 0 || sector == 4 ? Hex(0x20A070) : Hex(0x18905A);
        }
        col = col * lit;
        const double sparkle = Exp(-((p.x + 0.3) * (p.x + 0.3) + (p.y + 0.35) * (p.y + 0.35)) * 200.0);
        const double streak = Exp(-std::fabs(p.x + 0.3) * 60.0) * Exp(-std::fabs(p.y + 0.35) * 8.0) +
                              Exp(-std::fabs(p.y + 0.35) * 60.0) * Exp(-std::fabs(p.x + 0.3) * 8.0);
        const double rim = Exp(-(apothem - reach) * 60.0);
        return col + Hex(0xFFFFFF) * (sparkle + 0.6 * streak) + Hex(0xA0FFD0) * (0.6 * rim);
    });
    return true;
}

// parttex1: the ball glow: a white core in a warm halo, falling to 0 at radius 64.
bool MakeParttex1(GenContext&, Canvas& c, std::string&) {
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const Polar p = PolarAt(x, y);
            const double fall = Clamp01(1.0 - p.r);
            const double halo = PowInt(fall, 3);
            const double core = Exp(-p.r * p.r * 60.0);
            c.at(x, y) = Hex(0xFF8A30) * (0.6 * halo + 0.25 * PowInt(fall, 2)) + Hex(0xFFD8A0) * (0.7 * PowInt(fall, 6)) + Hex(0xFFFFFF) * core;
        }
    return true;
}

}  // namespace

void AddEmblemRecipes(std::vector<PictureRecipe>& out) {
    out.push_back({"st00", S, S, MakeSt00});
    out.push_back({"st01", S, S, MakeSt01});
    out.push_back({"st02", S, S, MakeSt02});
    out.push_back({"st03", S, S, MakeSt03});
    out.push_back({"st04", S, S, MakeSt04});
    out.push_back({"st05", S, S, MakeSt05});
    out.push_back({"parttex1", S, S, MakeParttex1});
}

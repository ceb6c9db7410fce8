// The full-screen pictures without text: the eight fader pictures the walks and stills fade
// through, and the two overlay frames (0 = transparent).
#include <algorithm>
#include <cmath>

#include "tools/forge/pictures/generators.h"
#include "tools/forge/pictures/gen_util.h"
#include "tools/forge/pictures/noise.h"

namespace {

using namespace fmath;
using gen::Shade;

constexpr int W = 320, H = 200;
constexpr double kAspect = double(W) / H;

// Stars: one candidate per cell of `cell` pixels; returns added light.
double Stars(int x, int y, int cell, double density, uint32_t seed) {
    double light = 0;
    const int cx = x / cell, cy = y / cell;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int gx = cx + dx, gy = cy + dy;
            if (noise::Hash01(gx, gy, 0, seed) > density) continue;
            const double sx = (gx + noise::Hash01(gx, gy, 1, seed)) * cell, sy = (gy + noise::Hash01(gx, gy, 2, seed)) * cell;
            const double b = 0.3 + 0.7 * PowInt(noise::Hash01(gx, gy, 3, seed), 3);
            const double d2 = (x + 0.5 - sx) * (x + 0.5 - sx) + (y + 0.5 - sy) * (y + 0.5 - sy);
            light += b * Exp(-d2 * 1.8) + b * 0.15 * Exp(-d2 * 0.15);
        }
    return light;
}

// fader01: dawn over a marble sea: banded sky, a low sun with its glow, and a sea whose waves
// are marble veins, with the sun's path glittering on them.
bool MakeFader01(GenContext&, Canvas& c, std::string&) {
    const double horizon = 0.58, sunX = 0.62, sunY = 0.47;
    Shade(c, [&](double u, double v) {
        const double dx = (u - sunX) * kAspect, dy = v - sunY;
        const double sunD = Sqrt(dx * dx + dy * dy);
        if (v < horizon) {
            const double t = v / horizon;
            Rgb sky = Ramp({{0.0, Hex(0x0C0A3A)}, {0.45, Hex(0x4A2470)}, {0.75, Hex(0xC04A6A)}, {1.0, Hex(0xFFA060)}}, t);
            const double cloud = Smoothstep(0.1, 0.6, noise::FbmAniso(u, v, 3, 12, 5, 0.55, 111)) * Smoothstep(0.1, 0.5, t);
            sky = Mix(sky, Ramp({{0.0, Hex(0x3A1850)}, {1.0, Hex(0xFF8A70)}}, t), cloud * 0.7);
            sky = sky + Hex(0xFFC080) * (0.9 * Exp(-sunD * 9.0)) + Hex(0xFFFFE8) * Smoothstep(0.075, 0.065, sunD);
            return sky + Hex(0xFFFFFF) * (Stars(int(u * W), int(v * H), 9, 0.25, 112) * (1 - t) * 0.8);
        }
        const double d = (v - horizon) / (1 - horizon);   // 0 at the horizon, 1 at the bottom
        const double z = 1.0 / (d + 0.08);                 // distance into the sea
        const double wx = (u - 0.5) * z * 0.6, wz = z * 0.35;
        const double marble = 0.5 + 0.5 * Sin(6.0 * wx + 3.0 * noise::Fbm(Fract(wx * 0.2), Fract(wz * 0.2), 4, 4, 0.5, 113) * 3.0 + wz * 4.0);
        Rgb sea = Mix(Hex(0x10183A), Hex(0x5A3A7A), PowInt(marble, 2) * (1 - d * 0.5));
        const double path = Exp(-std::fabs(dx) * (12.0 - 8.0 * d)) * (0.3 + 0.7 * PowInt(marble, 4));
        sea = sea + Hex(0xFFB070) * (path * 0.9) + Hex(0xC04A6A) * (0.35 * Exp(-d * 6.0));
        return sea;
    });
    return true;
}

// fader02: a classic plasma, sums of sines through a cycling violet, teal and gold palette.
bool MakeFader02(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double x = u * kAspect * 14.0, y = v * 14.0;
        const double p = Sin(x * 0.9 + 1.3) + Sin(y * 1.3 - 0.4) + Sin((x + y) * 0.7 + 2.1) + Sin((x - y) * 0.45) +
                         Sin(Sqrt((x - 14) * (x - 14) + (y - 6) * (y - 6)) * 1.2) +
                         Sin(Sqrt((x - 4) * (x - 4) + (y - 11) * (y - 11)) * 0.9);
        const double t = Fract(p * 0.25 + 0.5);
        const double shine = PowInt(0.5 + 0.5 * Sin(p * 3.0), 8);
        Rgb col = Ramp({{0.0, Hex(0x140628)}, {0.18, Hex(0x5A1488)}, {0.36, Hex(0x1A7AA0)}, {0.5, Hex(0x80E8D0)},
                        {0.64, Hex(0xE8A830)}, {0.82, Hex(0x9A2A3A)}, {1.0, Hex(0x140628)}},
                       t);
        return col + Hex(0xFFF0E0) * (0.25 * shine);
    });
    return true;
}

// Height of a gear: a toothed ring with a hub and spokes, centred at (cx, cy), 0 outside.
double GearHeight(double x, double y, double cx, double cy, double radius, int teeth, double turn) {
    const double dx = x - cx, dy = y - cy, r = Sqrt(dx * dx + dy * dy);
    const double a = Atan2(dy, dx) + turn;
    const double tooth = Smoothstep(-0.25, 0.25, Cos(a * teeth));      // 1 on a tooth
    const double outer = radius + 0.12 * radius * tooth;
    if (r > outer + 1.0) return 0.0;
    const double body = Smoothstep(outer + 1.0, outer - 1.0, r);
    const double rim = Smoothstep(radius * 0.72, radius * 0.76, r);     // the toothed ring
    const double hub = Smoothstep(radius * 0.26, radius * 0.22, r);
    const double spokes = Smoothstep(0.7, 0.85, std::fabs(Cos(a * 3.0))) * Smoothstep(radius * 0.76, radius * 0.7, r);
    const double hole = Smoothstep(radius * 0.08, radius * 0.1, r);
    return body * (6.0 * std::max(std::max(rim, hub), spokes)) * hole;
}

// fader03: brushed steel with two meshing gears in bump-lit relief and a row of rivets.
bool MakeFader03(GenContext&, Canvas& c, std::string&) {
    Mask h(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double hv = std::max(GearHeight(x, y, 112, 104, 68, 16, 0.0), GearHeight(x, y, 222, 92, 44, 10, 0.3));
            hv = std::max(hv, GearHeight(x, y, 272, 168, 26, 6, 0.1));
            for (int ry : {10, 189})
                if (x % 20 >= 6 && x % 20 <= 14) {
                    const double d = Sqrt(double((x % 20 - 10) * (x % 20 - 10) + (y - ry) * (y - ry)));
                    if (d < 4) hv = std::max(hv, Sqrt(16 - d * d));
                }
            h.at(x, y) = hv;
        }
    BoxBlur(h, 1, 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double u = (x + 0.5) / W, v = (y + 0.5) / H;
            const double brush = noise::FbmAniso(u, v, 2, 60, 4, 0.6, 131);
            const gen::Light l = gen::LightAt(h, x, y, 1.0, {-0.6, -0.8, 0.7}, 20, false);
            const bool raised = h.at(x, y) > 3.0;
            Rgb metal = Mix(Hex(0x3A4250), Hex(0x8A96A8), 0.5 + 0.4 * brush - 0.25 * v);
            if (raised) metal = Mix(metal, Hex(0xB08A50), 0.55);   // brass gears on steel
            Rgb col = metal * (0.45 + 0.6 * l.diffuse) + Hex(0xFFF0D8) * (0.8 * l.specular);
            c.at(x, y) = col + Hex(0x30A0FF) * (0.15 * Exp(-((u - 0.3) * (u - 0.3) + (v - 0.5) * (v - 0.5)) * 6.0));
        }
    return true;
}

// fader04: a nebula of red and blue gas over stars, lit by one bright star.
bool MakeFader04(GenContext&, Canvas& c, std::string&) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double u = (x + 0.5) / W, v = (y + 0.5) / H;
            const double gas = noise::Fbm(u, v, 2, 7, 0.58, 141);
            const double dust = Smoothstep(-0.2, 0.4, noise::Fbm(u + 0.2, v, 3, 6, 0.55, 142));
            const double hot = Exp(-(((u - 0.68) * kAspect) * ((u - 0.68) * kAspect) + (v - 0.4) * (v - 0.4)) * 5.0);
            Rgb col = Ramp({{-0.6, Hex(0x020210)}, {-0.1, Hex(0x16104A)}, {0.2, Hex(0x8A1A5A)}, {0.45, Hex(0xF0603A)},
                            {0.7, Hex(0xFFD8A0)}},
                           gas + 0.45 * hot);
            col = Mix(col, Hex(0x0A1860) * (0.5 + gas), 0.45 * dust);
            col = col * (1 - 0.6 * PowInt(noise::Turbulence(u, v, 4, 4, 0.5, 143), 2));
            col = col + Hex(0xFFFFFF) * (Stars(x, y, 9, 0.3, 144) * 0.9);
            const double sd = Sqrt(((u - 0.68) * kAspect) * ((u - 0.68) * kAspect) + (v - 0.4) * (v - 0.4));
            col = col + Hex(0xFFF0E0) * (Exp(-sd * 40.0) * 1.2) + Hex(0xFFFFFF) * (Exp(-std::fabs(v - 0.4) * 300.0) * Exp(-sd * 5) * 0.6);
            c.at(x, y) = col;
        }
    return true;
}

// fader05: wood: growth rings around an off-screen centre, warped, in warm browns.
bool MakeFader05(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double x = (u - 0.2) * kAspect, y = (v - 1.4) * 0.35;
        const double warp = 0.08 * noise::Fbm(u, v, 3, 4, 0.5, 151);
        const double r = Sqrt(x * x + y * y) + warp;
        const double ring = Fract(r * 22.0);
        const double grain = PowInt(0.5 + 0.5 * noise::FbmAniso(u, v, 3, 40, 4, 0.6, 152), 2);
        // Early wood darkens slowly into late wood, which ends in a soft edge (no hard step).
        const double late = Smoothstep(0.4, 0.8, ring) * Smoothstep(1.0, 0.82, ring);
        Rgb col = Mix(Hex(0x6A3418), Hex(0x2A1006), late);
        col = col * (0.75 + 0.5 * grain);
        return col * (0.7 + 0.3 * Smoothstep(1.0, 0.2, Sqrt((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5))));
    });
    return true;
}

// fader06: green marble: a cloudy dark ground crossed by two families of thin pale veins.
bool MakeFader06(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double t = noise::Fbm(u, v, 3, 6, 0.55, 161);
        const double t2 = noise::Fbm(u, v, 4, 5, 0.5, 162);
        const double ridge1 = 1.0 - std::fabs(Sin(kTwoPi * (1.5 * u + 0.8 * v) + 5.0 * t));
        const double ridge2 = 1.0 - std::fabs(Sin(kTwoPi * (0.7 * u - 2.0 * v) + 6.0 * t2));
        const double cloud = 0.5 + 0.5 * noise::Fbm(u, v, 2, 6, 0.6, 163);
        Rgb col = Ramp({{0.0, Hex(0x021810)}, {0.5, Hex(0x0A3A2A)}, {0.8, Hex(0x1A6A4A)}, {1.0, Hex(0x3A8A6A)}}, cloud);
        col = Mix(col, Hex(0x6AB890), 0.35 * PowInt(ridge1, 5) + 0.2 * PowInt(ridge2, 5));
        return col + Hex(0xD8F8E8) * (0.6 * PowInt(ridge1, 30) + 0.3 * PowInt(ridge2, 30));
    });
    return true;
}

// fader07: a red sunburst: curved rays from a glowing disc below the centre, rings of heat,
// a darker rim.
bool MakeFader07(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double x = (u - 0.5) * kAspect, y = v - 0.62;
        const double a = Atan2(y, x), r = Sqrt(x * x + y * y);
        const double wob = 0.6 * noise::Fbm(u, v, 3, 3, 0.5, 171);
        const double rays = Smoothstep(0.3, 0.9, std::fabs(Sin(a * 12.0 + r * 3.0 + wob)));
        const double rings = 0.5 + 0.5 * Sin(r * 36.0 - 3.0 * noise::Fbm(u, v, 4, 3, 0.5, 172));
        const double t = Clamp01(1.05 - r * 0.85) * (0.45 + 0.35 * rays + 0.2 * rings);
        Rgb col = Ramp({{0.0, Hex(0x120004)}, {0.3, Hex(0x5A0810)}, {0.55, Hex(0xC02A10)}, {0.8, Hex(0xFF9A30)},
                        {1.0, Hex(0xFFF0B0)}},
                       t);
        return col + Hex(0xFFE0A0) * Exp(-r * 9.0) + Hex(0xFFFFF0) * Smoothstep(0.09, 0.075, r);
    });
    return true;
}

// fader08: deep water seen from above, with caustic light on the floor.
bool MakeFader08(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double x = u * kAspect;
        const double wu = x + 0.05 * noise::Fbm(u, v, 3, 3, 0.5, 181), wv = v + 0.05 * noise::Fbm(u, v, 3, 3, 0.5, 182);
        const noise::Cell a = noise::Worley(wu / kAspect, wv, 9, 183);
        const double ca = PowInt(Smoothstep(0.35, 0.0, a.f2 - a.f1), 2);
        const double depth = 0.5 + 0.5 * noise::Fbm(u, v, 2, 4, 0.5, 184);
        Rgb col = Mix(Hex(0x021838), Hex(0x0A4A6A), depth * (1 - v * 0.5));
        return col + Hex(0x50D0F0) * (0.5 * ca);
    });
    return true;
}

// Brushed dark metal for the overlay frames, lit from the top left.
Rgb FrameMetal(int x, int y, const Mask& h, uint32_t seed) {
    const double u = (x + 0.5) / W, v = (y + 0.5) / H;
    const gen::Light l = gen::LightAt(h, x, y, 1.0, {-0.5, -0.8, 0.6}, 30, false);
    const double brush = noise::FbmAniso(u, v, 2, 80, 3, 0.6, seed);
    Rgb metal = Mix(Hex(0x20242C), Hex(0x4A5060), 0.5 + 0.5 * brush);
    return metal * (0.35 + 0.75 * l.diffuse) + Hex(0xD0E0FF) * (0.7 * l.specular);
}

// screen04: letterbox bars above and below, bevelled, with scale ticks, hazard stripes at the
// ends, a glowing inner edge and a small engraved line of text in the lower bar.
bool MakeScreen04(GenContext& ctx, Canvas& c, std::string& error) {
    const std::vector<std::string>* lines = ctx.Lines("screen04", error);
    if (!lines) return false;
    constexpr int top = 22, bottom = H - 22;
    Mask opaque(W, H), h(W, H), label(W, H);
    const TextStyle small{Font::SansBold, 8, 2.0, 0, 0};
    const InkBox box = ctx.type.Measure(small, lines->front());
    if (box.Width() > 180) {
        error = "text \"" + lines->front() + "\" is " + std::to_string(box.Width()) + " pixels wide; there is room for 180";
        return false;
    }
    ctx.type.Draw(label, small, std::floor(W / 2.0 - (box.x0 + box.x1) / 2.0), H - 8, lines->front());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool bar = y < top || y >= bottom;
            const bool bracket = (x < 6 || x >= W - 6) && (y < top + 18 || y >= bottom - 18);
            opaque.at(x, y) = bar || bracket ? 1.0 : 0.0;
            const int edge = y < top ? top - 1 - y : (y >= bottom ? y - bottom : 0);
            double hv = bar ? 2.5 * Smoothstep(0.0, 3.0, edge) : (bracket ? 2.0 : 0.0);
            if (bar && x % 16 == 8 && (y == 4 || y == 5 || y == H - 5 || y == H - 6)) hv -= 1.5;
            hv -= 1.2 * label.at(x, y);   // engraved
            h.at(x, y) = hv;
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Rgb col = FrameMetal(x, y, h, 401);
            const bool bar = y < top || y >= bottom;
            const int d = y < top ? top - 1 - y : (y >= bottom ? y - bottom : 99);
            // Hazard stripes on the outer ends of both bars.
            if (bar && (x < 40 || x >= W - 40) && d >= 4 && d <= 15) {
                const bool yellow = ((x + y) / 6) % 2 == 0;
                col = Mix(col, yellow ? Hex(0xC8A020) : Hex(0x141414), 0.8);
            }
            if (d <= 1) col = col * 0.4 + Hex(0x30D0FF) * (d == 0 ? 0.9 : 0.5);
            if (bar && x % 16 == 8 && (y == 4 || y == 5 || y == H - 5 || y == H - 6)) col = col + Hex(0x40E0FF) * 0.5;
            col = col + Hex(0x40D8FF) * (0.7 * label.at(x, y));
            c.at(x, y) = col;
        }
    gen::FinishOverlay(c, opaque);
    return true;
}

// screen05: a bevelled frame around a rounded window; lights along the inner rim.
bool MakeScreen05(GenContext&, Canvas& c, std::string&) {
    constexpr double inset = 11, radius = 26;
    Mask opaque(W, H), h(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Signed distance to the rounded window (negative inside it).
            const double qx = std::fabs(x + 0.5 - W / 2.0) - (W / 2.0 - inset - radius);
            const double qy = std::fabs(y + 0.5 - H / 2.0) - (H / 2.0 - inset - radius);
            const double out = Sqrt(std::max(qx, 0.0) * std::max(qx, 0.0) + std::max(qy, 0.0) * std::max(qy, 0.0));
            const double d = out + std::min(std::max(qx, qy), 0.0) - radius;
            opaque.at(x, y) = d >= 0 ? 1.0 : 0.0;
            h.at(x, y) = 4.0 * Smoothstep(0.0, 5.0, d) - 1.5 * Smoothstep(7.0, 9.0, d) * Smoothstep(13.0, 11.0, d);
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Rgb col = FrameMetal(x, y, h, 501);
            const double qx = std::fabs(x + 0.5 - W / 2.0) - (W / 2.0 - inset - radius);
            const double qy = std::fabs(y + 0.5 - H / 2.0) - (H / 2.0 - inset - radius);
            const double out = Sqrt(std::max(qx, 0.0) * std::max(qx, 0.0) + std::max(qy, 0.0) * std::max(qy, 0.0));
            const double d = out + std::min(std::max(qx, qy), 0.0) - radius;
            if (d < 1.5) col = col * 0.3 + Hex(0xFF7030) * 0.8;
            // Small lamps spaced along the outer band.
            const bool lampRow = (y == 4 || y == H - 5) && x % 24 >= 10 && x % 24 <= 13;
            if (lampRow) col = Hex(0xFFB060);
            c.at(x, y) = col;
        }
    gen::FinishOverlay(c, opaque);
    return true;
}

}  // namespace

void AddScreenRecipes(std::vector<PictureRecipe>& out) {
    out.push_back({"fader01", W, H, MakeFader01});
    out.push_back({"fader02", W, H, MakeFader02});
    out.push_back({"fader03", W, H, MakeFader03});
    out.push_back({"fader04", W, H, MakeFader04});
    out.push_back({"fader05", W, H, MakeFader05});
    out.push_back({"fader06", W, H, MakeFader06});
    out.push_back({"fader07", W, H, MakeFader07});
    out.push_back({"fader08", W, H, MakeFader08});
    out.push_back({"screen04", W, H, MakeScreen04});
    out.push_back({"screen05", W, H, MakeScreen05});
}

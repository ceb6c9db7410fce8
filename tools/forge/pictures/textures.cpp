// The 256 x 256 textures. Every one tiles: the parts map them with coordinates that wrap every
// 256 texels, so all noise lattices and periodic functions repeat across the tile.
#include <algorithm>
#include <cmath>

#include "tools/forge/pictures/generators.h"
#include "tools/forge/pictures/gen_util.h"
#include "tools/forge/pictures/noise.h"

namespace {

using namespace fmath;
using gen::Shade;

constexpr int N = 256;

// Distance from (u, v) to the nearest tile corner, in tile units (0 ... 0.707).
double CornerDistance(double u, double v) {
    const double dx = WrapDelta(u, 1.0), dy = WrapDelta(v, 1.0);
    return Sqrt(dx * dx + dy * dy);
}

// t001: a cool phong-style environment map with its highlight in the tile's centre: a white core
// with a four-pointed glint, a cyan ring of dispersion and dark blue between highlights, since it
// is added to the frame. The parts index it by the field gradient scaled far past one tile, so
// curved surfaces wrap through it as rings; texel (0, 0), which flat layers and infinite gradients
// land on (the bouncing blobs' ceiling), stays dark so those show as a faint tint, not a white slab.
bool MakeT001(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double dx = WrapDelta(u - 0.5, 1.0), dy = WrapDelta(v - 0.5, 1.0);
        const double r = Sqrt(dx * dx + dy * dy) / 0.5;   // 0 ... 1.41
        const double streak = 0.5 + 0.5 * noise::FbmAniso(u, v, 16, 2, 4, 0.55, 11);
        Rgb col = Ramp({{0.0, Hex(0xFFFFFF)}, {0.07, Hex(0xD0F6FF)}, {0.22, Hex(0x3AA8E8)}, {0.45, Hex(0x1444A0)},
                        {0.75, Hex(0x081040)}, {1.1, Hex(0x020314)}},
                       r);
        col = col * (0.8 + 0.35 * streak);
        const double ring = Exp(-(r - 0.55) * (r - 0.55) * 300.0);
        col = col + Hex(0x40FFE0) * (0.35 * ring) + Hex(0xA060FF) * (0.25 * Exp(-(r - 0.62) * (r - 0.62) * 300.0));
        const double glint = (Exp(-std::fabs(dx) * 90.0) + Exp(-std::fabs(dy) * 90.0)) * Exp(-r * 3.0);
        return col + Hex(0xE0F8FF) * (0.8 * glint);
    });
    return true;
}

// t003: molten marble: thin veins of gold with an orange glow, running through dark plum. Added
// sheet over sheet inside the sphere, so the ground stays dark and the veins carry the form.
bool MakeT003(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double t = noise::Fbm(u, v, 3, 6, 0.55, 31);
        const double t2 = noise::Fbm(u, v, 5, 5, 0.5, 32);
        const double ridge1 = 1.0 - std::fabs(Sin(kTwoPi * (2.0 * u + 1.0 * v) + 5.0 * t));
        const double ridge2 = 1.0 - std::fabs(Sin(kTwoPi * (1.0 * u - 3.0 * v) + 6.0 * t2));
        const double cloud = 0.5 + 0.5 * noise::Fbm(u, v, 2, 5, 0.6, 33);
        Rgb col = Ramp({{0.0, Hex(0x0A0208)}, {0.5, Hex(0x220620)}, {0.8, Hex(0x4A0C32)}, {1.0, Hex(0x701E3C)}}, cloud);
        col = col + Hex(0xFF6A20) * (0.55 * PowInt(ridge1, 4) + 0.3 * PowInt(ridge2, 4));
        col = col + Hex(0xFFE0A0) * (0.9 * PowInt(ridge1, 40) + 0.45 * PowInt(ridge2, 40));
        return col;
    });
    return true;
}

// t004: a twilight sky: banks of warped cloud over deep violet, their edges lit warm from one
// side and their cores darker, and a scatter of small stars in the clear parts.
bool MakeT004(GenContext&, Canvas& c, std::string&) {
    auto density = [](double u, double v) {
        const double wu = u + 0.12 * noise::Fbm(u, v, 2, 4, 0.5, 45), wv = v + 0.12 * noise::Fbm(u, v, 2, 4, 0.5, 46);
        return noise::Fbm(Fract(wu), Fract(wv), 3, 6, 0.55, 41);
    };
    Shade(c, [&](double u, double v) {
        const double d = density(u, v);
        const double cloud = Smoothstep(-0.05, 0.3, d);
        const double lit = Clamp01(0.5 + 9.0 * (d - density(Fract(u + 0.008), Fract(v + 0.012))));
        Rgb sky = Mix(Hex(0x070522), Hex(0x1E0E44), 0.5 + 0.5 * Sin(kTwoPi * v));
        Rgb core = Mix(Hex(0x2A1240), Hex(0x6A2050), Smoothstep(0.2, 0.6, d));
        Rgb rim = Ramp({{0.0, Hex(0x8A3060)}, {0.5, Hex(0xF07050)}, {1.0, Hex(0xFFD8A0)}}, lit);
        Rgb col = Mix(sky, Mix(core, rim, 0.35 + 0.65 * lit), cloud);
        const int cx = int(u * 24), cy = int(v * 24);
        const double sx = (cx + 0.2 + 0.6 * noise::Hash01(cx, cy, 1, 43)) / 24.0;
        const double sy = (cy + 0.2 + 0.6 * noise::Hash01(cx, cy, 2, 43)) / 24.0;
        const double sd = Sqrt((u - sx) * (u - sx) + (v - sy) * (v - sy)) * N;
        const double bright = noise::Hash01(cx, cy, 3, 43);
        if (bright > 0.5) col = col + Hex(0xFFF4E0) * ((1.0 - cloud) * Exp(-sd * sd * 2.0) * bright);
        return col;
    });
    return true;
}

// t005: polished gold, rings of light around the tile corners (a small surface gradient reads
// near the corner, a steep one further out), with a faint hammered texture.
bool MakeT005(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double r = CornerDistance(u, v);   // 0 ... 0.707
        const double wob = 0.012 * noise::Fbm(u, v, 8, 3, 0.5, 51);
        const double phase = Sqrt(r + wob) * 9.0;
        const double band = 0.5 + 0.5 * Cos(phase * kTwoPi);
        const double hot = Smoothstep(0.06, 0.0, r);
        Rgb col = Ramp({{0.0, Hex(0x2A1604)}, {0.35, Hex(0x6A3C0E)}, {0.7, Hex(0xA87028)}, {0.92, Hex(0xD0A050)},
                        {1.0, Hex(0xE8C888)}},
                       band);
        const double ham = 0.92 + 0.12 * noise::Value(u * 32, v * 32, 32, 52);
        return Mix(col * ham, Hex(0xF4E0B0), hot);
    });
    return true;
}

// Tech panels: heights of bevelled plates on a 4 x 4 grid with rivets, used by t006.
Mask PanelHeights(uint32_t seed) {
    Mask h(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const int px = x % 64, py = y % 64;
            const double edge = std::min(std::min(px, 63 - px), std::min(py, 63 - py));
            double height = Smoothstep(0.0, 4.0, edge) * 3.0;
            // A recessed slot across every other plate.
            const int cell = (x / 64) + 4 * (y / 64);
            if (noise::Hash01(cell, 0, 0, seed) > 0.5 && py > 26 && py < 38 && px > 10 && px < 54) height -= 2.0;
            // Rivets near the plate corners.
            for (int ry : {6, 57})
                for (int rx : {6, 57}) {
                    const double d = Sqrt(double((px - rx) * (px - rx) + (py - ry) * (py - ry)));
                    if (d < 3.0) height += Sqrt(9.0 - d * d) * 0.8;
                }
            height += 0.3 * noise::Value(x / 4.0, y / 4.0, 64, seed + 1);
            h.at(x, y) = height;
        }
    return h;
}

// t006: dark steel plates with glowing seams and slots, for the tube, the tunnel and the ripple.
// The bending tube adds it to the frame and its far end squeezes many texels into a pixel, and
// the credits add their names over it: it stays dark enough for both.
bool MakeT006(GenContext&, Canvas& c, std::string&) {
    const Mask h = PanelHeights(61);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double u = (x + 0.5) / N, v = (y + 0.5) / N;
            const gen::Light l = gen::LightAt(h, x, y, 1.0, {-0.5, -0.7, 0.6}, 24, true);
            const double rust = 0.5 + 0.5 * noise::Fbm(u, v, 4, 5, 0.6, 62);
            Rgb metal = Mix(Hex(0x2A3440), Hex(0x4A4038), Smoothstep(0.55, 0.8, rust));
            Rgb col = metal * (0.35 + 0.75 * l.diffuse) + Hex(0xB0D0F0) * (0.6 * l.specular);
            const int px = x % 64, py = y % 64;
            const double seam = Smoothstep(1.6, 0.0, std::min(std::min(px, 63 - px), std::min(py, 63 - py)));
            const int cell = (x / 64) + 4 * (y / 64);
            const bool warm = noise::Hash01(cell, 1, 0, 61) > 0.6;
            col = col + (warm ? Hex(0xFF8020) : Hex(0x20C0FF)) * (0.45 * seam);
            if (h.at(x, y) < 1.5 && py > 27 && py < 37 && px > 11 && px < 53)   // the lit slot floor
                col = col + (warm ? Hex(0xFF6010) : Hex(0x1890FF)) * (0.35 + 0.35 * Sin(px * 0.6));
            c.at(x, y) = col * 0.6;
        }
    return true;
}

// t007: dark cells with thin glowing veins along their borders (cellular noise) over a faint
// nebula. Three parts draw it under or over other things (added to the stills, behind the sphere
// blobs and the bouncing blobs), so it stays dim: the veins glow, the cells stay nearly black.
bool MakeT007(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double wu = u + 0.03 * noise::Fbm(u, v, 4, 3, 0.5, 71), wv = v + 0.03 * noise::Fbm(u, v, 4, 3, 0.5, 72);
        const noise::Cell a = noise::Worley(wu, wv, 6, 73);
        const noise::Cell b = noise::Worley(u, v, 16, 74);
        const double vein = Smoothstep(0.07, 0.0, a.f2 - a.f1);
        const double fine = Smoothstep(0.05, 0.0, b.f2 - b.f1) * 0.2;
        const double neb = 0.5 + 0.5 * noise::Fbm(u, v, 3, 5, 0.55, 75);
        Rgb col = Mix(Hex(0x06020E), Hex(0x1A0A30), neb);
        const double hue = noise::Hash01(int(a.id & 1023), 0, 0, 76);
        Rgb glow = Mix(Hex(0xB040FF), Hex(0x30E0FF), hue);
        col = col + glow * (0.5 * vein) + Hex(0x6040C0) * fine;
        col = col + Hex(0xFFFFFF) * (0.15 * PowInt(vein, 4));
        return col;
    });
    return true;
}

// desert: wind-blown dunes (long windward slopes, sharp crests, steep shaded lee faces) with fine
// ripples across the wind, baked under a low sun, in sand colours.
bool MakeDesert(GenContext&, Canvas& c, std::string&) {
    Mask h(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double u = (x + 0.5) / N, v = (y + 0.5) / N;
            const double warp = noise::Fbm(u, v, 2, 4, 0.5, 81);
            const double p = Fract(3.0 * u + 1.0 * v + 0.45 * warp);
            const double dune = p < 0.78 ? PowInt(p / 0.78, 2) : PowInt((1.0 - p) / 0.22, 2);   // crest at p = 0.78
            const double height = 0.6 + 0.4 * noise::Fbm(u, v, 2, 3, 0.5, 86);
            const double ripple = Sin(kTwoPi * (20.0 * u - 8.0 * v) + 5.0 * noise::Fbm(u, v, 4, 3, 0.5, 82));
            h.at(x, y) = 16.0 * height * dune + 0.6 * ripple * (0.4 + 0.6 * (1.0 - dune)) +
                         1.2 * noise::Fbm(u, v, 8, 4, 0.5, 83);
        }
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const gen::Light l = gen::LightAt(h, x, y, 1.0, {-0.85, -0.3, 0.4}, 24, true);
            const double tone = 0.5 + 0.5 * noise::Fbm((x + 0.5) / N, (y + 0.5) / N, 4, 5, 0.6, 84);
            Rgb sand = Ramp({{0.0, Hex(0x9A5424)}, {0.5, Hex(0xDC9652)}, {1.0, Hex(0xF6D494)}}, tone);
            const double grain = 0.94 + 0.12 * noise::Hash01(x, y, 0, 85);
            Rgb col = sand * ((0.42 + 0.7 * l.diffuse) * grain) + Hex(0xFFF0D0) * (0.12 * l.specular);
            c.at(x, y) = Mix(col, Hex(0x6A3A40), 0.25 * Smoothstep(0.35, 0.0, l.diffuse));   // cool shadows
        }
    return true;
}

// water: a ceiling of blue water with a bright caustic network (cellular edges of two warped layers).
bool MakeWater(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double wu = u + 0.04 * noise::Fbm(u, v, 3, 3, 0.5, 91), wv = v + 0.04 * noise::Fbm(u, v, 3, 3, 0.5, 92);
        const noise::Cell a = noise::Worley(wu, wv, 8, 93);
        const noise::Cell b = noise::Worley(wu + 0.37, wv + 0.21, 5, 94);
        const double ca = PowInt(Smoothstep(0.35, 0.0, a.f2 - a.f1), 2);
        const double cb = PowInt(Smoothstep(0.30, 0.0, b.f2 - b.f1), 2);
        const double depth = 0.5 + 0.5 * noise::Fbm(u, v, 2, 4, 0.5, 95);
        Rgb col = Mix(Hex(0x032A58), Hex(0x0A5A8A), depth);
        col = col + Hex(0x60E8FF) * (0.55 * ca + 0.35 * cb) + Hex(0xFFFFFF) * (0.35 * ca * cb);
        return col;
    });
    return true;
}

// mcubes: a chrome ball map around the tile centre (u = 0.5 + 2 gx): sky above a bright horizon,
// dark ground below, a sun highlight; it fades to dark steel towards the tile edges.
bool MakeMcubes(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double dx = u - 0.5, dy = v - 0.5;
        const double r = Sqrt(dx * dx + dy * dy) / 0.5;
        const double y = dy / 0.5;
        Rgb sky = Ramp({{-1.0, Hex(0x10206A)}, {-0.4, Hex(0x4A7AD0)}, {-0.05, Hex(0xD8ECFF)}}, y);
        Rgb ground = Ramp({{0.0, Hex(0x6A5030)}, {0.15, Hex(0x3A2A18)}, {1.0, Hex(0x0A0806)}}, y);
        Rgb col = y < 0 ? sky : ground;
        col = col + Hex(0xFFFFFF) * Smoothstep(0.04, 0.0, std::fabs(y)) * 0.7;
        const double sun = Sqrt((dx + 0.18) * (dx + 0.18) + (dy + 0.2) * (dy + 0.2));
        col = col + Hex(0xFFF8E0) * Smoothstep(0.12, 0.0, sun);
        col = col * (0.9 + 0.15 * noise::FbmAniso(u, v, 32, 2, 3, 0.5, 101));
        return Mix(col, Hex(0x101418), Smoothstep(0.75, 1.0, r));
    });
    return true;
}

// suit: a close-fitting body suit laid flat, wrapped twice around the body (u) and once down
// it (v): dark blue-grey twill with a fine grain and soft folds, glowing cyan seams running
// down at four places across the width, a chest band at 25 % and a belt at 55 % of the height.
bool MakeSuit(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        // Twill: diagonal ribs 2 px apart (64 across the tile in both directions, so it repeats).
        const double rib = 0.5 + 0.5 * Sin(kTwoPi * 64.0 * (u + v));
        const double cross = 0.5 + 0.5 * Sin(kTwoPi * 128.0 * u);
        const double grain = noise::Value(u * 128.0, v * 128.0, 128, 111);
        const double fold = noise::FbmAniso(u, v, 8, 2, 4, 0.5, 112);   // long vertical creases
        Rgb col = Mix(Hex(0x141A26), Hex(0x2C3648), 0.45 * rib + 0.2 * cross + 0.35 * grain);
        col = col * (0.85 + 0.3 * fold);
        // Seams at u = 1/8, 3/8, 5/8, 7/8; |d| in pixels from the nearest one.
        const double ds = std::fabs(WrapDelta(u - 0.125, 0.25)) * N;
        const double seamCore = Smoothstep(1.3, 0.3, ds);
        const double seamGlow = Exp(-ds * ds * 0.08);
        // Bands: 8 px chest band centred at 25 %, 12 px belt at 55 %.
        const double dc = std::fabs(v - 0.25) * N, db = std::fabs(v - 0.55) * N;
        const double band = std::max(Smoothstep(4.5, 3.0, dc), Smoothstep(6.5, 5.0, db));
        const double bandGlow = std::max(Exp(-dc * dc * 0.03), Exp(-db * db * 0.02));
        // The bands are bright cyan plates with a faint stripe and darker rims.
        Rgb bandCol = Mix(Hex(0x38D8F0), Hex(0xC8FAFF), 0.5 + 0.5 * Sin(kTwoPi * 32.0 * u) * 0.4);
        col = col + Hex(0x1070A0) * (0.5 * seamGlow + 0.45 * bandGlow);
        col = Mix(col, Hex(0x70F4FF), seamCore);
        return Mix(col, bandCol, band);
    });
    return true;
}

// Marble: cloudy ground with soft veins; `seed` picks the pattern. (u, v) spans one tile.
double MarbleVein(double u, double v, uint32_t seed) {
    const double t = noise::Fbm(u, v, 4, 5, 0.55, seed);
    const double r = 1.0 - std::fabs(Sin(kTwoPi * (2.0 * u + 3.0 * v) + 6.0 * t));
    return PowInt(r, 12);
}

// tiles: a polished marble floor, a 2 x 2 checkerboard of cream and slate squares with soft
// veins, thin dark joints with a slight bevel, and a faint sheen.
bool MakeTiles(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const bool cream = (u < 0.5) == (v < 0.5);
        const double cloud = 0.5 + 0.5 * noise::Fbm(u, v, 3, 5, 0.55, cream ? 121 : 122);
        const double vein = MarbleVein(u, v, cream ? 123 : 124);
        const double fine = PowInt(1.0 - std::fabs(noise::Fbm(u, v, 8, 4, 0.5, 125)), 20);
        Rgb col = cream ? Ramp({{0.0, Hex(0xCFC2A4)}, {0.6, Hex(0xE8DEC6)}, {1.0, Hex(0xF6F0E2)}}, cloud)
                        : Ramp({{0.0, Hex(0x363E48)}, {0.6, Hex(0x4E5864)}, {1.0, Hex(0x66707C)}}, cloud);
        Rgb veinCol = cream ? Hex(0x8A7C68) : Hex(0xC8D0D8);
        col = Mix(col, veinCol, 0.7 * vein + 0.25 * fine);
        // Joints along u, v = 0 and 0.5: dj in pixels from the nearest.
        const double dj = std::min(std::fabs(WrapDelta(u, 0.5)), std::fabs(WrapDelta(v, 0.5))) * N;
        const double bevel = Smoothstep(4.0, 1.5, dj);
        col = col * (1.0 - 0.18 * bevel);
        return Mix(col, Hex(0x18161A), Smoothstep(1.6, 0.6, dj));
    });
    return true;
}

// stone: weathered sandstone, ochre and buff with faint horizontal strata, dark and light
// speckles and a few shallow chips, lit from the upper left as a height field.
bool MakeStone(GenContext&, Canvas& c, std::string&) {
    Mask h(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double u = (x + 0.5) / N, v = (y + 0.5) / N;
            double height = 1.5 * noise::Fbm(u, v, 8, 5, 0.55, 131);
            // Chips: shallow round pits in about a third of the cells of a 5 x 5 grid.
            const noise::Cell cell = noise::Worley(u, v, 5, 132);
            if (noise::Hash01(int(cell.id & 4095), 0, 0, 133) < 0.3) height -= 4.0 * Smoothstep(0.36, 0.2, cell.f1);
            h.at(x, y) = height;
        }
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double u = (x + 0.5) / N, v = (y + 0.5) / N;
            const gen::Light l = gen::LightAt(h, x, y, 1.0, {-0.6, -0.6, 0.55}, 16, true);
            const double warp = noise::Fbm(u, v, 2, 4, 0.5, 134);
            const double strata = 0.5 + 0.5 * Sin(kTwoPi * (9.0 * v + 0.25 * warp));
            const double tone = 0.5 + 0.5 * noise::Fbm(u, v, 3, 5, 0.6, 135);
            Rgb col = Ramp({{0.0, Hex(0x9C6A34)}, {0.5, Hex(0xC8964E)}, {1.0, Hex(0xE2C48A)}},
                           Clamp01(0.7 * tone + 0.3 * strata));
            col = col * (0.9 + 0.12 * PowInt(strata, 3));
            const double sp = noise::Hash01(x, y, 0, 136);
            if (sp < 0.025) col = col * 0.72;
            else if (sp > 0.97) col = col * 1.12;
            col = col * (0.55 + 0.55 * l.diffuse) + Hex(0xFFF0D8) * (0.05 * l.specular);
            c.at(x, y) = col;
        }
    return true;
}

// planet: an imaginary world, longitude across (repeats, so the left and right edges meet) and
// latitude down: deep oceans, green and ochre continents with ragged coasts, polar ice at the
// top and bottom rows and wisps of cloud.
bool MakePlanet(GenContext&, Canvas& c, std::string&) {
    Shade(c, [](double u, double v) {
        const double lat = std::fabs(v - 0.5) * 2.0;   // 0 at the equator, 1 at the poles
        // Land: two low-frequency lobes plus ragged detail; above 0.08 is land.
        const double base = noise::Fbm(u, v, 2, 2, 0.5, 141);
        const double detail = noise::Fbm(u, v, 8, 5, 0.55, 142);
        const double height = base + 0.3 * detail - 0.1 * lat;
        const double coast = 0.06;
        Rgb col;
        if (height < coast) {
            const double depth = Clamp01((coast - base) / 0.3);
            col = Ramp({{0.0, Hex(0x2A78B8)}, {0.25, Hex(0x0E4C94)}, {1.0, Hex(0x061E58)}}, depth);
        } else {
            const double moist = 0.5 + 0.5 * noise::Fbm(u, v, 4, 4, 0.5, 143);
            const double up = Clamp01((height - coast) / 0.3);
            Rgb green = Mix(Hex(0x2E6A28), Hex(0x4C8A34), moist);
            Rgb ochre = Mix(Hex(0xB0803C), Hex(0xD0A860), up);
            col = Mix(green, ochre, Smoothstep(0.55, 0.4, moist + 0.2 * lat));
            col = Mix(col, Hex(0x8A7460), Smoothstep(0.55, 0.9, up) * 0.6);   // highlands
        }
        // Polar ice with a ragged edge.
        const double ice = Smoothstep(0.84, 0.88, lat + 0.08 * noise::Fbm(u, v, 6, 4, 0.5, 144));
        col = Mix(col, Hex(0xEEF4FA), ice);
        // Cloud wisps: stretched along the longitude.
        const double cl = noise::FbmAniso(u, v, 4, 12, 5, 0.55, 145);
        const double cloud = Smoothstep(0.2, 0.5, cl) * 0.75;
        return Mix(col, Hex(0xF6F8FC), cloud);
    });
    return true;
}

}  // namespace

void AddTextureRecipes(std::vector<PictureRecipe>& out) {
    out.push_back({"t001", N, N, MakeT001});
    out.push_back({"t003", N, N, MakeT003});
    out.push_back({"t004", N, N, MakeT004});
    out.push_back({"t005", N, N, MakeT005});
    out.push_back({"t006", N, N, MakeT006});
    out.push_back({"t007", N, N, MakeT007});
    out.push_back({"desert", N, N, MakeDesert});
    out.push_back({"water", N, N, MakeWater});
    out.push_back({"mcubes", N, N, MakeMcubes});
    out.push_back({"suit", N, N, MakeSuit});
    out.push_back({"tiles", N, N, MakeTiles});
    out.push_back({"stone", N, N, MakeStone});
    out.push_back({"planet", N, N, MakePlanet});
}

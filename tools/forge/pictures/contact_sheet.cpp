// The contact sheet: pictures packed on shelves with their names, previews of the profile solid
// and of pictures combined as the show combines them, PNG output.
#include "tools/forge/pictures/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <png.h>

#include "tools/forge/pictures/fmath.h"

namespace {

// A flat 0x00RRGGBB page; Put drops writes outside it, so blits and labels near the edge clip.
struct Sheet {
    int width, height;
    std::vector<uint32_t> px;
    void Put(int x, int y, uint32_t v) {
        if (x >= 0 && y >= 0 && x < width && y < height) px[size_t(y) * size_t(width) + size_t(x)] = v;
    }
};

// Blits a picture, each pixel as a scale x scale block.
void Blit(Sheet& s, const std::vector<uint32_t>& src, int w, int h, int x0, int y0, int scale) {
    // Source row y / scale feeds scale sheet rows: with scale 6, rows 0 ... 5 all come from source
    // row 0.
    for (int y = 0; y < h * scale; ++y)
        for (int x = 0; x < w * scale; ++x) s.Put(x0 + x, y0 + y, src[size_t(y / scale) * size_t(w) + size_t(x / scale)]);
}

// Text is drawn into a full-width 14-row mask with its baseline at row 11, then each row y lands
// at baseline - 11 + y; coverage maps to grey between 0x30 and 0xE0 and uncovered pixels are left
// alone.
void Label(Sheet& s, Typesetter& type, const std::string& text, int x, int baseline) {
    Mask m(s.width, 14);
    type.Draw(m, TextStyle{Font::Sans, 11, 0, 0, 0}, x, 11, text);
    for (int y = 0; y < 14; ++y)
        for (int xx = 0; xx < s.width; ++xx) {
            const double a = m.at(xx, y);
            if (a <= 0) continue;
            const uint32_t g = uint32_t(0x30 + a * (0xE0 - 0x30));
            s.Put(xx, baseline - 11 + y, g << 16 | g << 8 | g);
        }
}

// The profile solid: field P[y][x] + P[z][x] + P[z][y] of the blended profiles, trilinear, and
// the first point along each ray above the level 2.0, lit by its gradient.
std::vector<uint32_t> RenderProfileSolid(const std::vector<double>& p1, const std::vector<double>& p2, int counter,
                                         int size) {
    // Two 21 x 21 profiles blended by counter / 256: counter 0 is p1 alone, 256 is p2 alone, 128
    // their average.
    std::vector<double> p(441);
    for (int i = 0; i < 441; ++i) p[size_t(i)] = (p2[size_t(i)] * counter + p1[size_t(i)] * (256 - counter)) / 256.0;
    auto cell = [&](int x, int y, int z) {
        // Outside the 0 ... 20 grid the field is 0, which closes the solid at its bounds.
        if (x < 0 || y < 0 || z < 0 || x > 20 || y > 20 || z > 20) return 0.0;
        return p[size_t(y * 21 + x)] + p[size_t(z * 21 + x)] + p[size_t(z * 21 + y)];
    };
    auto field = [&](double x, double y, double z) {
        // Trilinear: the three bits of k pick the corner offsets, and each corner is weighted by
        // its fractional distance on every axis.
        const int ix = int(std::floor(x)), iy = int(std::floor(y)), iz = int(std::floor(z));
        const double fx = x - ix, fy = y - iy, fz = z - iz;
        double v = 0;
        for (int k = 0; k < 8; ++k) {
            const int dx = k & 1, dy = k >> 1 & 1, dz = k >> 2;
            v += cell(ix + dx, iy + dy, iz + dz) * (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy) * (dz ? fz : 1 - fz);
        }
        return v;
    };
    const double ca = fmath::Cos(0.6), sa = fmath::Sin(0.6), cb = fmath::Cos(0.45), sb = fmath::Sin(0.45);
    auto rotate = [&](double x, double y, double z, double out[3]) {   // view to field axes
        const double x1 = x * ca + z * sa, z1 = -x * sa + z * ca;
        const double y2 = y * cb - z1 * sb, z2 = y * sb + z1 * cb;
        // The +10 moves the view's origin to the centre of the 0 ... 20 grid.
        out[0] = x1 + 10, out[1] = y2 + 10, out[2] = z2 + 10;
    };
    std::vector<uint32_t> img(size_t(size) * size_t(size), 0x101020);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // The view spans 34 field units across, whatever the image size.
            const double sx = (px - size / 2.0) / size * 34.0, sy = (py - size / 2.0) / size * 34.0;
            // The ray steps 0.05 from -18 to 18; the first sample above 2.0 colours the pixel and
            // ends the ray, and rays that never cross keep the background 0x101020.
            for (double t = -18; t < 18; t += 0.05) {
                double q[3];
                rotate(sx, sy, t, q);
                if (field(q[0], q[1], q[2]) <= 2.0) continue;
                // Central differences taken minus-side first point the normal towards falling
                // field, out of the solid.
                double n[3] = {field(q[0] - 0.3, q[1], q[2]) - field(q[0] + 0.3, q[1], q[2]),
                               field(q[0], q[1] - 0.3, q[2]) - field(q[0], q[1] + 0.3, q[2]),
                               field(q[0], q[1], q[2] - 0.3) - field(q[0], q[1], q[2] + 0.3)};
                double l[3];
                // The light direction goes through the same rotation; subtracting 10 removes the
                // grid offset so only a direction remains.
                rotate(-0.4, -0.6, -0.7, l);
                for (double& c : l) c -= 10;
                // The small constant keeps a flat field from dividing by zero.
                const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) + 1e-9;
                const double ll = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
                const double d = std::max(0.0, (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) / nl / ll);
                // Brightness runs from 40 to 255, with green at 0.85 and blue at 0.5 of it.
                const uint32_t g = uint32_t(40 + 215 * d);
                img[size_t(py) * size_t(size) + size_t(px)] = g << 16 | uint32_t(g * 0.85) << 8 | uint32_t(g * 0.5);
                break;
            }
        }
    return img;
}

// --- Previews of a few pictures the way the show combines them. -----------------------------

const ForgedPicture* Find(const std::vector<ForgedPicture>& all, const std::string& name) {
    // Returns the first picture with that name, or nullptr.
    for (const ForgedPicture& p : all)
        if (p.name == name) return &p;
    return nullptr;
}

uint32_t AddSat(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    // Each channel is added separately and clamped: 0xF0 + 0x20 gives 0xFF.
    for (int s = 0; s < 24; s += 8) out |= std::min(255u, (a >> s & 255) + (b >> s & 255)) << s;
    return out;
}

// The frame: a 256 x 256 texture repeated over 320 x 200 (a flat grid mapping of one texel per pixel).
std::vector<uint32_t> Tiled(const ForgedPicture& t) {
    // 64000 = 320 x 200; the texture is read as 256 x 256.
    std::vector<uint32_t> f(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) f[size_t(y * 320 + x)] = t.pixels[size_t((y % 256) * 256 + x % 256)];
    return f;
}

// Sideways box blur of radius r, added with saturation at (x - r, y), clipped.
void AddBlurred(std::vector<uint32_t>& f, const ForgedPicture& s, int x0, int y0, int r) {
    // Output columns run r past each edge so the blur spreads outward; samples outside the source
    // count as 0 but the divisor stays 2r + 1 (9 for r = 4), so the ends fade.
    for (int y = 0; y < s.height; ++y)
        for (int x = -r; x < s.width + r; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int k = x - r; k <= x + r; ++k)
                if (k >= 0 && k < s.width)
                    for (int c = 0; c < 3; ++c) sum[c] += s.pixels[size_t(y * s.width + k)] >> (8 * c) & 255;
            uint32_t v = 0;
            for (int c = 0; c < 3; ++c) v |= sum[c] / uint32_t(2 * r + 1) << (8 * c);
            const int fx = x0 + x, fy = y0 + y;
            if (fx >= 0 && fx < 320 && fy >= 0 && fy < 200) f[size_t(fy * 320 + fx)] = AddSat(f[size_t(fy * 320 + fx)], v);
        }
}

// A picture scaled (nearest texel) to w x h and added at (x0, y0), clipped.
void AddScaled(std::vector<uint32_t>& f, const ForgedPicture& s, int x0, int y0, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int fx = x0 + x, fy = y0 + y;
            if (fx < 0 || fx >= 320 || fy < 0 || fy >= 200) continue;
            const uint32_t t = s.pixels[size_t((y * s.height / h) * s.width + x * s.width / w)];
            f[size_t(fy * 320 + fx)] = AddSat(f[size_t(fy * 320 + fx)], t);
        }
}

// The weights sum to 255 and the shift divides by 256, so channel 200 faded over 0 at a = 128
// gives 100.
void Fade(std::vector<uint32_t>& f, const std::vector<uint32_t>& p, int a) {   // f = (p a + f (255 - a)) >> 8
    for (size_t i = 0; i < f.size(); ++i) {
        uint32_t v = 0;
        for (int s = 0; s < 24; s += 8) v |= ((p[i] >> s & 255) * uint32_t(a) + (f[i] >> s & 255) * uint32_t(255 - a)) >> 8 << s;
        f[i] = v;
    }
}

struct Preview {
    std::string label;
    std::vector<uint32_t> px;
};

// Each preview is built only when all its named pictures exist, so the dereferenced Find results
// below are never null.
std::vector<Preview> Previews(const std::vector<ForgedPicture>& all) {
    std::vector<Preview> out;
    auto have = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (!Find(all, n)) return false;
        return true;
    };
    if (have({"fader01", "mblur05"})) {   // the opening walk: a fader picture at 170 over black, a word
        std::vector<uint32_t> f(64000, 0);
        Fade(f, Find(all, "fader01")->pixels, 170);
        AddBlurred(f, *Find(all, "mblur05"), 59, 67, 4);
        out.push_back({"walk: fader01 + mblur05", f});
    }
    if (have({"fader05", "fader06", "st03", "t007"})) {   // the stills: two faders, a still, the tube texture
        // Starts from fader06 and assumes the faders hold 320 x 200 pixels.
        std::vector<uint32_t> f = Find(all, "fader06")->pixels;
        Fade(f, Find(all, "fader05")->pixels, 128);
        std::vector<uint32_t> tube = Tiled(*Find(all, "t007"));
        for (size_t i = 0; i < f.size(); ++i) {
            const int y = int(i / 320), x = int(i % 320);
            // Distance from the centre, scaled by 190 and capped at 1; squaring makes the tube
            // vanish at the centre and reach about 251/256 in the corners.
            const double d = std::min(1.0, std::sqrt((x - 160.0) * (x - 160.0) + (y - 100.0) * (y - 100.0)) / 190.0);
            const uint32_t k = uint32_t(d * d * 255);   // darker towards the middle, like the tube's depth
            uint32_t t = 0;
            for (int s = 0; s < 24; s += 8) t |= ((tube[i] >> s & 255) * k >> 8) << s;
            f[i] = AddSat(f[i], t);
        }
        // A 180 x 180 copy centred on (160, 100).
        AddScaled(f, *Find(all, "st03"), 160 - 90, 100 - 90, 180, 180);
        out.push_back({"stills: fader05/06 + t007 + st03", f});
    }
    if (have({"t006", "cred02"})) {   // the credits over the rippled texture
        std::vector<uint32_t> f = Tiled(*Find(all, "t006"));
        // cred02 is indexed like the frame, so it must be 320 x 200.
        for (size_t i = 0; i < f.size(); ++i) f[i] = AddSat(f[i], Find(all, "cred02")->pixels[i]);
        out.push_back({"credits: t006 + cred02", f});
    }
    if (have({"t003", "greets"})) {   // the greetings quarter over the sphere backdrop
        std::vector<uint32_t> f = Tiled(*Find(all, "t003"));
        const ForgedPicture& g = *Find(all, "greets");
        // A 184 x 184 window at frame (136, 16); only the part from (58, 58) onward is drawn,
        // reading greets texels 0 ... 125 of its 256-wide rows.
        for (int y = 0; y < 184; ++y)
            for (int x = 0; x < 184; ++x) {
                const int u = x - 58, v = y - 58;   // the square upright, top-left corner at (58, 58)
                if (u < 0 || v < 0) continue;
                const size_t i = size_t((16 + y) * 320 + 136 + x);
                f[i] = AddSat(f[i], g.pixels[size_t(v * 256 + u)]);
            }
        out.push_back({"greetings: t003 + greets", f});
    }
    if (have({"t007", "t001", "parttex1", "screen05"})) {   // bouncing blobs: backdrop, glows, overlay
        std::vector<uint32_t> f = Tiled(*Find(all, "t007"));
        const ForgedPicture& t1 = *Find(all, "t001");
        for (int y = 0; y < 200; ++y)   // a lit disc mapped by its normal, added
            for (int x = 0; x < 320; ++x) {
                // A disc of radius 60 around (120, 100); adding 256 before % 256 keeps coordinates
                // positive, so nx = -0.5 reads column 221.
                const double nx = (x - 120) / 60.0, ny = (y - 100) / 60.0;
                if (nx * nx + ny * ny >= 1) continue;
                const int u = int(nx * 70 + 256) % 256, v = int(ny * 70 + 256) % 256;
                f[size_t(y * 320 + x)] = AddSat(f[size_t(y * 320 + x)], t1.pixels[size_t(v * 256 + u)]);
            }
        // Five copies step down and right, shrinking from 40 to 24 pixels.
        for (int k = 0; k < 5; ++k) AddScaled(f, *Find(all, "parttex1"), 180 + 22 * k, 40 + 25 * k, 40 - 4 * k, 40 - 4 * k);
        const ForgedPicture& o = *Find(all, "screen05");
        // Black in the overlay is transparent; any other pixel replaces the frame.
        for (size_t i = 0; i < f.size(); ++i)
            if (o.pixels[i]) f[i] = o.pixels[i];
        out.push_back({"blobs: t007 + t001 + parttex1 + screen05", f});
    }
    if (have({"what"})) {   // the closing caption on black
        std::vector<uint32_t> f(64000, 0);
        const ForgedPicture& w = *Find(all, "what");
        for (int y = 0; y < w.height; ++y)
            for (int x = 0; x < w.width; ++x) f[size_t((63 + y) * 320 + 20 + x)] = w.pixels[size_t(y * w.width + x)];
        out.push_back({"caption: what", f});
    }
    return out;
}

bool WritePng(const Sheet& s, const std::string& path, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": cannot create";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on any later error, so the cleanup and the failure report happen on
    // that path too.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = path + ": PNG writing failed";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(s.width) * 3);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const uint32_t v = s.px[size_t(y) * size_t(s.width) + size_t(x)];
            // Splits 0x00RRGGBB into R, G, B bytes.
            row[size_t(x) * 3] = png_byte(v >> 16), row[size_t(x) * 3 + 1] = png_byte(v >> 8), row[size_t(x) * 3 + 2] = png_byte(v);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failing fclose sets the error and the comma expression yields false.
    return std::fclose(f) == 0 || (error = path + ": write error", false);
}

}  // namespace

bool WriteContactSheet(const std::vector<ForgedPicture>& pictures, Typesetter& type, const std::string& path,
                       std::string& error) {
    struct Item {
        std::string label;
        std::vector<uint32_t> px;
        int w, h, scale;
    };
    std::vector<Item> items;
    std::vector<double> prof[2];
    for (const ForgedPicture& p : pictures) {
        // Profile pictures are shown six times enlarged.
        const int scale = p.use == PictureUse::Profile ? 6 : 1;
        items.push_back({p.name + " " + std::to_string(p.width) + "x" + std::to_string(p.height), p.pixels, p.width,
                         p.height, scale});
        if (p.name == "nod1" || p.name == "nod2") {
            // The bool picks prof[1] for nod2 and prof[0] for nod1; bits 8 ... 23 of each pixel
            // become a value below 1, so 0x00800000 gives 0.5.
            std::vector<double>& v = prof[p.name == "nod2"];
            for (int i = 0; i < 441 && size_t(i) < p.pixels.size(); ++i)
                v.push_back(double(p.pixels[size_t(i)] >> 8 & 0xFFFF) / 65536.0);
        }
    }
    // Solids are rendered only when both profiles have all 441 values, at five blend counters.
    if (prof[0].size() == 441 && prof[1].size() == 441)
        for (int counter : {0, 20, 75, 130, 256})
            items.push_back({"solid at blend " + std::to_string(counter), RenderProfileSolid(prof[0], prof[1], counter, 150),
                             150, 150, 1});

    for (Preview& p : Previews(pictures)) items.push_back({"preview " + p.label, std::move(p.px), 320, 200, 1});

    // Shelf packing: items go left to right, and one that would cross the right margin starts a
    // new shelf below the tallest item so far, label included.
    const int pageW = 1380, gap = 8, labelH = 16;
    int x = gap, y = gap, shelf = 0;
    std::vector<std::pair<int, int>> at;
    for (const Item& it : items) {
        const int w = it.w * it.scale, h = it.h * it.scale + labelH;
        if (x + w > pageW - gap) {
            x = gap;
            y += shelf + gap;
            shelf = 0;
        }
        at.push_back({x, y});
        x += w + gap;
        shelf = std::max(shelf, h);
    }
    // The page height follows from the last shelf.
    Sheet s{pageW, y + shelf + gap, {}};
    s.px.assign(size_t(s.width) * size_t(s.height), 0x303038);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        Blit(s, it.px, it.w, it.h, at[i].first, at[i].second, it.scale);
        // The label baseline sits 12 pixels under the picture, inside its 16-pixel label band.
        Label(s, type, it.label, at[i].first, at[i].second + it.h * it.scale + 12);
    }
    return WritePng(s, path, error);
}

// The contact sheet: pictures packed on shelves with their names, profile previews, PNG output.
#include "tools/forge/pictures/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <png.h>

#include "tools/forge/pictures/fmath.h"

namespace {

struct Sheet {
    int width, height;
    std::vector<uint32_t> px;
    void Put(int x, int y, uint32_t v) {
        if (x >= 0 && y >= 0 && x < width && y < height) px[size_t(y) * size_t(width) + size_t(x)] = v;
    }
};

// Blits a picture, each pixel as a scale x scale block.
void Blit(Sheet& s, const std::vector<uint32_t>& src, int w, int h, int x0, int y0, int scale) {
    for (int y = 0; y < h * scale; ++y)
        for (int x = 0; x < w * scale; ++x) s.Put(x0 + x, y0 + y, src[size_t(y / scale) * size_t(w) + size_t(x / scale)]);
}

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
    std::vector<double> p(441);
    for (int i = 0; i < 441; ++i) p[size_t(i)] = (p2[size_t(i)] * counter + p1[size_t(i)] * (256 - counter)) / 256.0;
    auto cell = [&](int x, int y, int z) {
        if (x < 0 || y < 0 || z < 0 || x > 20 || y > 20 || z > 20) return 0.0;
        return p[size_t(y * 21 + x)] + p[size_t(z * 21 + x)] + p[size_t(z * 21 + y)];
    };
    auto field = [&](double x, double y, double z) {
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
        out[0] = x1 + 10, out[1] = y2 + 10, out[2] = z2 + 10;
    };
    std::vector<uint32_t> img(size_t(size) * size_t(size), 0x101020);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const double sx = (px - size / 2.0) / size * 34.0, sy = (py - size / 2.0) / size * 34.0;
            for (double t = -18; t < 18; t += 0.05) {
                double q[3];
                rotate(sx, sy, t, q);
                if (field(q[0], q[1], q[2]) <= 2.0) continue;
                double n[3] = {field(q[0] - 0.3, q[1], q[2]) - field(q[0] + 0.3, q[1], q[2]),
                               field(q[0], q[1] - 0.3, q[2]) - field(q[0], q[1] + 0.3, q[2]),
                               field(q[0], q[1], q[2] - 0.3) - field(q[0], q[1], q[2] + 0.3)};
                double l[3];
                rotate(-0.4, -0.6, -0.7, l);
                for (double& c : l) c -= 10;
                const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) + 1e-9;
                const double ll = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
                const double d = std::max(0.0, (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) / nl / ll);
                const uint32_t g = uint32_t(40 + 215 * d);
                img[size_t(py) * size_t(size) + size_t(px)] = g << 16 | uint32_t(g * 0.85) << 8 | uint32_t(g * 0.5);
                break;
            }
        }
    return img;
}

bool WritePng(const Sheet& s, const std::string& path, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": cannot create";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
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
            row[size_t(x) * 3] = png_byte(v >> 16), row[size_t(x) * 3 + 1] = png_byte(v >> 8), row[size_t(x) * 3 + 2] = png_byte(v);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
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
        const int scale = p.use == PictureUse::Profile ? 6 : 1;
        items.push_back({p.name + " " + std::to_string(p.width) + "x" + std::to_string(p.height), p.pixels, p.width,
                         p.height, scale});
        if (p.name == "nod1" || p.name == "nod2") {
            std::vector<double>& v = prof[p.name == "nod2"];
            for (int i = 0; i < 441 && size_t(i) < p.pixels.size(); ++i)
                v.push_back(double(p.pixels[size_t(i)] >> 8 & 0xFFFF) / 65536.0);
        }
    }
    if (prof[0].size() == 441 && prof[1].size() == 441)
        for (int counter : {0, 20, 75, 130, 256})
            items.push_back({"solid at blend " + std::to_string(counter), RenderProfileSolid(prof[0], prof[1], counter, 150),
                             150, 150, 1});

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
    Sheet s{pageW, y + shelf + gap, {}};
    s.px.assign(size_t(s.width) * size_t(s.height), 0x303038);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        Blit(s, it.px, it.w, it.h, at[i].first, at[i].second, it.scale);
        Label(s, type, it.label, at[i].first, at[i].second + it.h * it.scale + 12);
    }
    return WritePng(s, path, error);
}

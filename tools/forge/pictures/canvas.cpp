// Canvases, masks, ramps, blurs and the pixel and TGA conversions of the picture generators.
#include "tools/forge/pictures/canvas.h"

#include <algorithm>
#include <cmath>

#include "tools/forge/pictures/fmath.h"

// Each byte is shifted out and scaled to 0 ... 1, so 0xFF8000 gives (1, 128/255, 0).
Rgb Hex(uint32_t rgb) {
    return {double(rgb >> 16 & 255) / 255.0, double(rgb >> 8 & 255) / 255.0, double(rgb & 255) / 255.0};
}

// Needs at least one stop, and reads them through the initializer list's contiguous storage.
Rgb Ramp(std::initializer_list<RampStop> stops, double t) {
    const RampStop* s = stops.begin();
    const size_t n = stops.size();
    if (t <= s[0].at) return s[0].colour;
    // The first stop at or past t picks the segment; because the previous stop already failed the
    // test, its position is strictly lower and the division is never by zero. Stops {0 black, 0.5
    // red, 1 white} at t = 0.75 give red and white mixed 0.5.
    for (size_t i = 1; i < n; ++i)
        if (t <= s[i].at) return Mix(s[i - 1].colour, s[i].colour, (t - s[i - 1].at) / (s[i].at - s[i - 1].at));
    // Past the last stop the ramp holds its final colour.
    return s[n - 1].colour;
}

double Mask::Get(int x, int y, bool wrap) const {
    if (wrap) {
        // C++ % keeps the sign of x, so a negative remainder is lifted back into range: x = -1
        // with width 8 becomes 7.
        x %= width;
        y %= height;
        if (x < 0) x += width;
        if (y < 0) y += height;
        return at(x, y);
    }
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0;
    return at(x, y);
}

namespace {

// One box pass along a line of n values (stride apart), running sum in fixed order.
template <typename T>
void BoxLine(T* data, int n, size_t stride, int r, bool wrap, std::vector<T>& tmp) {
    // One scratch buffer serves every line of a blur; assign resizes it to this line's length.
    tmp.assign(size_t(n), T{});
    auto get = [&](int i) -> T {
        if (wrap) {
            i %= n;
            if (i < 0) i += n;
            return data[size_t(i) * stride];
        }
        return (i < 0 || i >= n) ? T{} : data[size_t(i) * stride];
    };
    // Each of the 2r + 1 taps weighs the same: r = 2 gives five taps of 0.2.
    const double k = 1.0 / double(2 * r + 1);
    for (int i = 0; i < n; ++i) {
        T sum{};
        // Every output sums its whole window again, so the cost is n * (2r + 1) per line.
        for (int j = -r; j <= r; ++j) sum = sum + get(i + j);   // direct sum: same order every run
        tmp[size_t(i)] = sum * k;
    }
    // Results are written back only after the whole line is computed, so later windows still read
    // the unblurred values.
    for (int i = 0; i < n; ++i) data[size_t(i) * stride] = tmp[size_t(i)];
}

}  // namespace

void BoxBlur(Mask& m, int radius, int passes, bool wrap) {
    // A radius below 1 or passes of 0 or less leave the mask untouched.
    if (radius < 1) return;
    std::vector<double> tmp;
    double* data = m.v.data();
    for (int p = 0; p < passes; ++p) {
        // Rows first, then columns, giving a separable square box per pass.
        for (int y = 0; y < m.height; ++y) BoxLine(data + size_t(y) * size_t(m.width), m.width, 1, radius, wrap, tmp);
        for (int x = 0; x < m.width; ++x) BoxLine(data + x, m.height, size_t(m.width), radius, wrap, tmp);
    }
}

void BoxBlur(Canvas& c, int radius, int passes, bool wrap) {
    if (radius < 1) return;
    std::vector<Rgb> tmp;
    for (int p = 0; p < passes; ++p) {
        // The same row-then-column order for colours; tmp holds Rgb values.
        for (int y = 0; y < c.height; ++y) BoxLine(c.px.data() + size_t(y) * size_t(c.width), c.width, 1, radius, wrap, tmp);
        for (int x = 0; x < c.width; ++x) BoxLine(c.px.data() + x, c.height, size_t(c.width), radius, wrap, tmp);
    }
}

Mask Dilate(const Mask& m, int radius) {
    Mask out(m.width, m.height);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            double best = 0.0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) best = std::max(best, m.Get(x + dx, y + dy));
            out.at(x, y) = best;
        }
    return out;
}

Mask Shifted(const Mask& m, int dx, int dy) {
    Mask out(m.width, m.height);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) out.at(x, y) = m.Get(x - dx, y - dy);
    return out;
}

void Paint(Canvas& c, const Mask& m, Rgb colour, double opacity) {
    // Indexes the mask by the canvas index, so both must be the same size; Clamp01 keeps opacities
    // above 1 from overshooting the colour.
    for (size_t i = 0; i < c.px.size(); ++i) c.px[i] = Mix(c.px[i], colour, fmath::Clamp01(m.v[i] * opacity));
}

void AddLight(Canvas& c, const Mask& m, Rgb colour) {
    // Unclamped: sums may pass 1 and are clipped only in ToPixels.
    for (size_t i = 0; i < c.px.size(); ++i) c.px[i] = c.px[i] + colour * m.v[i];
}

std::vector<uint32_t> ToPixels(const Canvas& c) {
    auto byte = [](double v) -> uint32_t {
        // Rounds half up, so 0.5 becomes 128 and values outside 0 ... 1 clip to 0 or 255.
        double s = std::floor(v * 255.0 + 0.5);
        return uint32_t(s < 0 ? 0 : (s > 255 ? 255 : s));
    };
    std::vector<uint32_t> out(c.px.size());
    for (size_t i = 0; i < c.px.size(); ++i) out[i] = byte(c.px[i].r) << 16 | byte(c.px[i].g) << 8 | byte(c.px[i].b);
    return out;
}

std::vector<uint8_t> EncodeTga(int width, int height, const std::vector<uint32_t>& pixels) {
    // An 18-byte header followed by 3 bytes per pixel; header fields not set below stay 0.
    std::vector<uint8_t> t(18 + size_t(width) * size_t(height) * 3);
    t[2] = 2;                                     // uncompressed true colour
    // Width and height are stored as 16-bit little-endian, so sizes above 65535 do not fit.
    t[12] = uint8_t(width), t[13] = uint8_t(width >> 8);
    t[14] = uint8_t(height), t[15] = uint8_t(height >> 8);
    t[16] = 24;                                   // bits per pixel; descriptor 0: bottom-up
    uint8_t* out = t.data() + 18;
    for (int r = height - 1; r >= 0; --r)         // bottom row first
        for (int x = 0; x < width; ++x) {
            // pixels must hold width * height entries in top-to-bottom rows.
            const uint32_t p = pixels[size_t(r) * size_t(width) + size_t(x)];
            *out++ = uint8_t(p), *out++ = uint8_t(p >> 8), *out++ = uint8_t(p >> 16);   // B, G, R
        }
    return t;
}

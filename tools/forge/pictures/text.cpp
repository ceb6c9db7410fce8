// FreeType text setting into coverage masks.
#include "tools/forge/pictures/text.h"

#include <cmath>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

// Open fills slot i of faces_ from entry i here, and Layout picks the face by size_t(style.font).
// So this order and length have to line up with both faces_ and the Font values used as indices.
constexpr const char* kFontFiles[5] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf",
                                       "DejaVuSerif-Bold.ttf", "DejaVuSansMono-Bold.ttf"};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<uint32_t> Decode(const std::string& s) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = uint8_t(s[i]);
        // n is the number of continuation bytes the lead byte announces: 0 for ASCII, 1 for
        // 110xxxxx, 2 for 1110xxxx, 3 for 11110xxx. A stray continuation byte, or a byte of 0xF8
        // and above, gives -1.
        const int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // i + n < size makes sure all n continuation bytes lie inside the string, so a sequence
        // cut off at the end fails instead of reading past it.
        bool ok = n >= 0 && i + size_t(n) < s.size();
        // The mask keeps the lead byte's payload bits: 0x1F for n = 1, 0x0F for n = 2, 0x07 for n
        // = 3. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        uint32_t cp = n <= 0 ? c : c & (0x7Fu >> (n + 1));
        for (int k = 1; ok && k <= n; ++k) {
            const uint8_t f = uint8_t(s[i + size_t(k)]);
            ok = (f & 0xC0) == 0x80;
            cp = cp << 6 | (f & 0x3Fu);
        }
        out.push_back(ok ? cp : 0xFFFDu);
        // On failure only one byte is consumed, so the following byte is read again as a possible
        // new lead byte. A broken sequence thus gives one U+FFFD and resynchronises.
        i += ok ? size_t(n) + 1 : 1;
    }
    return out;
}

}  // namespace

Typesetter::Typesetter() = default;

// Faces are freed before the library that created them. Null slots are skipped, so a Typesetter
// whose Open stopped partway still cleans up.
Typesetter::~Typesetter() {
    for (void* f : faces_)
        if (f) FT_Done_Face(static_cast<FT_Face>(f));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// Open can be called again after a failure: the library is kept and loaded faces are skipped, so
// only the missing fonts are retried. It stops at the first font that fails. Later slots stay
// null, and Layout then draws nothing for those fonts.
bool Typesetter::Open(const std::string& fontDir, std::string& error) {
    FT_Library lib = nullptr;
    if (!library_) {
        if (FT_Init_FreeType(&lib) != 0) {
            error = "FreeType cannot start";
            return false;
        }
        library_ = lib;
    }
    lib = static_cast<FT_Library>(library_);
    for (size_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i]) continue;
        const std::string path = fontDir + "/" + kFontFiles[i];
        FT_Face face = nullptr;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
            error = "cannot load the font " + path + " (Debian package fonts-dejavu-core)";
            return false;
        }
        faces_[i] = face;
    }
    return true;
}

// Calls glyph(bitmap, left, top) for every glyph, with left/top the bitmap's top-left corner
// relative to the pen start on the baseline (whole pixels; the fraction goes into the outline).
template <typename Fn>
void Typesetter::Layout(const TextStyle& style, const std::string& utf8, Fn&& glyph) {
    FT_Face face = static_cast<FT_Face>(faces_[size_t(style.font)]);
    // With no face loaded, the callback never runs: Measure returns a default InkBox and Draw
    // leaves the mask untouched.
    if (!face) return;
    // The size is in 26.6 points at 72 dpi, so style.size is in pixels; size 8 becomes 512.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(style.size * 64.0)), 72, 72);
    const std::vector<uint32_t> cps = Decode(utf8);
    // Sixty-four units make a pixel; pen 650 means 10 whole pixels plus 10/64.
    int64_t pen = 0;   // 26.6
    FT_UInt previous = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
        const FT_UInt index = FT_Get_Char_Index(face, cps[i]);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &k) == 0) pen += k.x;
        }
        FT_Matrix m{0x10000, FT_Fixed(std::lround(style.slant * 65536.0)), 0, 0x10000};
        // Only the fraction of the pen, pen & 63, shifts the outline. The whole pixels come back
        // through pen >> 6 in the callback, so glyphs sit at sub-pixel positions.
        FT_Vector delta{FT_Pos(pen & 63), 0};
        FT_Set_Transform(face, &m, &delta);
        // Outlines stay unhinted and unsnapped, so the transform, the emboldening and the linear
        // advances all agree with one another.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0) {
            FT_GlyphSlot slot = face->glyph;
            // Emboldening widens the outline by s in 26.6 units (bold 2.0 gives 128, two pixels).
            // Shifting left by s/2 recentres the glyph, and s is added to the advance below.
            if (style.bold > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                const FT_Pos s = FT_Pos(std::lround(style.bold * 64.0));
                FT_Outline_Embolden(&slot->outline, s);
                FT_Outline_Translate(&slot->outline, -s / 2, 0);
            }
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0)
                glyph(slot->bitmap, int(pen >> 6) + slot->bitmap_left, -slot->bitmap_top);
            // linearHoriAdvance is in 16.16 pixels; dividing by 1024 (65536 / 64) converts it to
            // 26.6.
            pen += int64_t(slot->linearHoriAdvance) / 1024;   // 16.16 to 26.6, unhinted
            if (style.bold > 0) pen += int64_t(std::lround(style.bold * 64.0));
        }
        // Tracking goes only between glyphs, so the last glyph adds no trailing space. It is added
        // even when a glyph failed to load.
        if (i + 1 < cps.size()) pen += int64_t(std::lround(style.tracking * 64.0));
        previous = index;
    }
    // Clearing the transform keeps later loads of this face from inheriting this run's slant and
    // offset.
    FT_Set_Transform(face, nullptr, nullptr);
}

// The box is tight around pixels with nonzero coverage, relative to the pen start on the baseline.
// y is negative above the baseline, and x1 and y1 are exclusive. Text with no ink returns a
// default InkBox.
InkBox Typesetter::Measure(const TextStyle& style, const std::string& utf8) {
    InkBox box;
    bool any = false;
    Layout(style, utf8, [&](const FT_Bitmap& b, int left, int top) {
        for (unsigned r = 0; r < b.rows; ++r)
            for (unsigned c = 0; c < b.width; ++c) {
                if (b.buffer[int(r) * b.pitch + int(c)] == 0) continue;
                const int x = left + int(c), y = top + int(r);
                if (!any) {
                    box = {x, x + 1, y, y + 1};
                    any = true;
                }
                if (x < box.x0) box.x0 = x;
                if (x + 1 > box.x1) box.x1 = x + 1;
                if (y < box.y0) box.y0 = y;
                if (y + 1 > box.y1) box.y1 = y + 1;
            }
    });
    return box;
}

void Typesetter::Draw(Mask& mask, const TextStyle& style, double x, double baseline, const std::string& utf8) {
    // Whole-pixel origin; the pen's own fractions are handled by the layout.
    const int ox = int(std::floor(x + 0.5)), oy = int(std::floor(baseline + 0.5));
    Layout(style, utf8, [&](const FT_Bitmap& b, int left, int top) {
        for (unsigned r = 0; r < b.rows; ++r)
            for (unsigned c = 0; c < b.width; ++c) {
                const int px = ox + left + int(c), py = oy + top + int(r);
                // Pixels outside the mask are dropped, so text may run off the edge.
                if (px < 0 || py < 0 || px >= mask.width || py >= mask.height) continue;
                double& v = mask.at(px, py);
                // Coverage is added and capped at 1, so overlapping glyphs and repeated draws
                // saturate.
                v += double(b.buffer[int(r) * b.pitch + int(c)]) / 255.0;
                if (v > 1.0) v = 1.0;
            }
    });
}

// Centres the ink, not the advance. With box x 1..41 and cx 160, x = floor(160 - 21 + 0.5) = 139.
// Because x and y are whole numbers, Draw's rounding leaves them unchanged.
InkBox Typesetter::DrawCentred(Mask& mask, const TextStyle& style, double cx, double cy, const std::string& utf8) {
    InkBox box = Measure(style, utf8);
    const int x = int(std::floor(cx - (box.x0 + box.x1) / 2.0 + 0.5));
    const int y = int(std::floor(cy - (box.y0 + box.y1) / 2.0 + 0.5));
    Draw(mask, style, x, y, utf8);
    // The ink box moved into mask coordinates.
    return {box.x0 + x, box.x1 + x, box.y0 + y, box.y1 + y};
}

// Text setting for the pictures: FreeType renders the packaged DejaVu fonts anti-aliased into
// coverage masks, with sub-pixel pen positions, letter spacing, a shear for italics and
// outline emboldening.
#pragma once

#include <array>
#include <string>

#include "tools/forge/pictures/canvas.h"

enum class Font { Sans, SansBold, Serif, SerifBold, MonoBold };

struct TextStyle {
    Font font = Font::SansBold;
    double size = 16;       // em size in pixels
    double tracking = 0;    // extra pixels after every letter but the last
    double slant = 0;       // horizontal shear per pixel of height (0.2 is a usual italic)
    double bold = 0;        // outline emboldening in pixels
};

// Where ink falls relative to the pen's start on the baseline (y grows downwards);
// empty text or only spaces gives x0 = x1 = 0.
struct InkBox {
    int x0 = 0, x1 = 0;     // columns x0 ... x1 - 1
    int y0 = 0, y1 = 0;     // rows y0 ... y1 - 1 (y0 negative above the baseline)
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};

class Typesetter {
public:
    Typesetter();
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    // Loads the five faces from `fontDir` (the fonts-dejavu-core files). False with a reason.
    bool Open(const std::string& fontDir, std::string& error);

    InkBox Measure(const TextStyle& style, const std::string& utf8);
    // Adds coverage (0 ... 1, saturating) to `mask` with the pen starting at (x, baseline).
    void Draw(Mask& mask, const TextStyle& style, double x, double baseline, const std::string& utf8);
    // Draws the text so its ink box is centred on (cx, cy); returns the ink box placed.
    InkBox DrawCentred(Mask& mask, const TextStyle& style, double cx, double cy, const std::string& utf8);

private:
    template <typename Fn>
    void Layout(const TextStyle& style, const std::string& utf8, Fn&& glyph);

    void* library_ = nullptr;
    std::array<void*, 5> faces_{};
};

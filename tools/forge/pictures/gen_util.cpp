// Helpers of the picture generators.
#include "tools/forge/pictures/gen_util.h"

#include <algorithm>
#include <cmath>

namespace gen {

// Tilts the flat normal (0, 0, 1) against the height slope and renormalises it. For example, with
// heights 2 at x - 1 and 4 at x + 1, a flat column in y and scale 1, dx is 1 and the normal is
// (-1, 0, 1)/√2, leaning towards falling height.
Vec NormalAt(const Mask& height, int x, int y, double scale, bool wrap) {
    const double dx = (height.Get(x + 1, y, wrap) - height.Get(x - 1, y, wrap)) * 0.5 * scale;
    const double dy = (height.Get(x, y + 1, wrap) - height.Get(x, y - 1, wrap)) * 0.5 * scale;
    return Normalised({-dx, -dy, 1.0});
}

Light LightAt(const Mask& height, int x, int y, double scale, Vec toLight, double shininess, bool wrap) {
    const Vec n = NormalAt(height, x, y, scale, wrap);
    const Vec l = Normalised(toLight);
    // The half vector lies between the light and the viewer; with the light straight above, h
    // equals l.
    const Vec h = Normalised({l.x, l.y, l.z + 1.0});   // viewer along +z
    const double d = std::max(0.0, Dot(n, l));
    // int() truncates the shininess, so 12.9 gives the same highlight as 12.
    const double s = PowInt(std::max(0.0, Dot(n, h)), int(shininess));
    return {d, s};
}

double EdgeWindow(int x, int y, int w, int h, double edge) {
    // d is the distance in pixels to the nearest border, so each corner and border pixel has d =
    // 0; at x = 2, y = 100 of a 320 x 200 picture, d is 2, halfway to an `edge` of 4.
    const double d = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
    return fmath::Smoothstep(0.0, edge, d);
}

void FadeEdges(Canvas& c, double edge) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.at(x, y) = c.at(x, y) * EdgeWindow(x, y, c.width, c.height, edge);
}

void FinishOverlay(Canvas& c, const Mask& opaque) {
    // The mask is indexed with the canvas's own pixel index, so `opaque` must have the canvas's
    // size.
    for (size_t i = 0; i < c.px.size(); ++i) {
        Rgb& p = c.px[i];
        if (opaque.v[i] < 0.5) {
            p = {0, 0, 0};
            continue;
        }
        // Clamping comes first so that the darkness test below sees the values that will be
        // stored.
        p = {fmath::Clamp01(p.r), fmath::Clamp01(p.g), fmath::Clamp01(p.b)};
        if (std::max(p.r, std::max(p.g, p.b)) < 1.5 / 255.0) p = {1.5 / 255.0, 1.5 / 255.0, 2.5 / 255.0};
    }
}

bool SpriteText(GenContext& ctx, const std::string& picture, Font font, double slant, const std::string& text,
                int width, int height, int margin, double fill, Mask& out, std::string& error) {
    // `margin` is taken from both sides, so a 129 x 31 sprite with margin 2 leaves 125 x 27 pixels
    // of room.
    const int roomW = width - 2 * margin, roomH = height - 2 * margin;
    // The largest size at which tall and deep letters fit the height, the same for any text.
    TextStyle style{font, double(height), 0.0, slant, 0.0};
    while (ctx.type.Measure(style, "Hgjl|").Height() > roomH && style.size > 4) style.size -= 0.5;
    // The size is chosen with the probe string, not the text, and shrinks by half points until the
    // probe fits or the size reaches 4.
    InkBox box = ctx.type.Measure(style, text);
    // An empty text or one of only spaces measures 0 wide and is refused here.
    if (box.Width() == 0) {
        error = "the text for [" + picture + "] has no visible letters";
        return false;
    }
    if (box.Width() > roomW) {
        error = "text \"" + text + "\" is " + std::to_string(box.Width()) + " pixels wide at " +
                std::to_string(int(style.size)) + " px; the " + std::to_string(width) + " x " +
                std::to_string(height) + " sprite has room for " + std::to_string(roomW);
        return false;
    }
    // Spread the letters towards the wanted fill, by whole quarter pixels.
    const int letters = int(text.size());
    if (letters > 1) {
        const double want = fill * roomW;
        // Example: room 125 and fill 0.9 give want 112.5; a 100-pixel text of 6 letters gives 12.5
        // / 5 = 2.5 per gap, already on the quarter grid. A text wider than `want` gives t ≤ 0,
        // and the loop is skipped.
        double t = std::floor((want - box.Width()) / (letters - 1) * 4.0) / 4.0;
        // Spacing is capped at three tenths of the letter size, however short the text.
        t = std::min(t, style.size * 0.3);
        while (t > 0) {
            TextStyle spread = style;
            spread.tracking = t;
            // The first quarter-pixel step whose spread text fits the room is kept; if none fits,
            // t falls to 0 and the style keeps its own spacing.
            if (ctx.type.Measure(spread, text).Width() <= roomW) break;
            t -= 0.25;
        }
        if (t > 0) style.tracking = t;
    }
    out = Mask(width, height);
    // Drawn at the sprite's centre, so any room left over is split evenly on both sides.
    ctx.type.DrawCentred(out, style, width / 2.0, height / 2.0, text);
    return true;
}

}  // namespace gen

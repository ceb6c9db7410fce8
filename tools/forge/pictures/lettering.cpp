// The pictures that carry words from the text file: credits (added), poems (cross-faded
// backdrops), the greetings square (added), the motion-blurred words and names, and the caption.
#include <algorithm>
#include <cmath>

#include "tools/forge/pictures/generators.h"
#include "tools/forge/pictures/gen_util.h"
#include "tools/forge/pictures/noise.h"

namespace {

using namespace fmath;

constexpr int W = 320, H = 200;

// A soft glow of a text mask: blurred and brightened.
Mask Glow(const Mask& m, int radius, double gain) {
    Mask g = m;
    BoxBlur(g, radius, 3);
    for (double& v : g.v) v = std::min(1.0, v * gain);
    return g;
}

bool TooWide(const InkBox& box, int room, const std::string& text, std::string& error) {
    if (box.Width() <= room) return false;
    error = "text \"" + text + "\" is " + std::to_string(box.Width()) + " pixels wide; there is room for " +
            std::to_string(room);
    return true;
}

// --- Credits: a spaced role line over one or two large names, at one of six places. -------------

struct CreditPlace {
    double x, y;   // anchor of the block, as a fraction of the screen
    int align;     // -1 left, 0 centre, 1 right
    uint32_t accent;
};
// The globe and its ring fill the middle of the screen and the pedestal the bottom centre: the
// blocks stand in the corners, where the names are added over the darker ground.
constexpr CreditPlace kCreditPlaces[6] = {{0.06, 0.84, -1, 0xFF9A40},   {0.08, 0.2, -1, 0x40C0FF}, {0.92, 0.72, 1, 0xFF5AA0},
                                          {0.92, 0.2, 1, 0x80FF60}, {0.08, 0.72, -1, 0xC080FF}, {0.94, 0.84, 1, 0xFFD040}};

bool MakeCredit(GenContext& ctx, Canvas& c, int index, std::string& error) {
    const std::string name = "cred0" + std::to_string(index);
    const std::vector<std::string>* lines = ctx.Lines(name, error);
    if (!lines) return false;
    if (lines->size() < 2 || lines->size() > 4) {
        error = ctx.texts.source + ": [" + name + "] needs a role line and one to three name lines";
        return false;
    }
    const CreditPlace& place = kCreditPlaces[index];
    const TextStyle role{Font::Sans, 11, 2.5, 0, 0};
    const TextStyle big{Font::SansBold, 25, 0.5, 0.12, 0.4};
    const int room = W - 24;
    // Measure the block: the role, a gap, then the names 28 pixels apart.
    std::vector<InkBox> boxes;
    int blockW = 0;
    for (size_t i = 0; i < lines->size(); ++i) {
        InkBox b = ctx.type.Measure(i == 0 ? role : big, (*lines)[i]);
        if (TooWide(b, room, (*lines)[i], error)) return false;
        blockW = std::max(blockW, b.Width());
        boxes.push_back(b);
    }
    const int blockH = 14 + 28 * int(lines->size() - 1);
    const double top = std::clamp(place.y * H - blockH / 2.0, 12.0, H - 12.0 - blockH);
    Mask roleMask(W, H), nameMask(W, H), lineMask(W, H);
    auto left = [&](const InkBox& b) {
        const double ax = place.x * W;
        const double x = place.align < 0 ? ax : place.align > 0 ? ax - b.Width() : ax - b.Width() / 2.0;
        return std::clamp(x, 12.0, double(W - 12 - b.Width())) - b.x0;
    };
    ctx.type.Draw(roleMask, role, left(boxes[0]), top + 10, (*lines)[0]);
    // A thin rule under the role, as long as the widest line.
    const double ruleX0 = place.align < 0 ? place.x * W : place.align > 0 ? place.x * W - blockW : place.x * W - blockW / 2.0;
    for (int x = std::max(12, int(ruleX0)); x < std::min(W - 12, int(ruleX0) + blockW); ++x) {
        const double fade = Smoothstep(0.0, 20.0, x - ruleX0) * Smoothstep(0.0, 20.0, ruleX0 + blockW - x);
        lineMask.at(x, int(top) + 15) = fade;
    }
    for (size_t i = 1; i < lines->size(); ++i)
        ctx.type.Draw(nameMask, big, left(boxes[i]), top + 14 + 28.0 * double(i) - 3, (*lines)[i]);
    const Rgb accent = Hex(place.accent);
    AddLight(c, Glow(nameMask, 4, 1.6), accent * 0.55);
    AddLight(c, Glow(roleMask, 2, 1.2), accent * 0.35);
    AddLight(c, roleMask, accent * 1.1 + Hex(0x404040));
    AddLight(c, lineMask, accent * 0.8);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double m = nameMask.at(x, y);
            if (m <= 0) continue;
            const double t = Fract((y - top) / 28.0);   // light at the top of each line
            c.at(x, y) = Mix(c.at(x, y), Mix(Hex(0xFFFFFF), Mix(Hex(0xFFFFFF), accent, 0.6), t), m);
        }
    gen::FadeEdges(c, 4.0);
    return true;
}

// --- Poems: four moods of ground, the poem set in serif on top. ------------------------------

Rgb PoemGround(int index, double u, double v) {
    const double x = u * 1.6;
    switch (index) {
        case 0: {   // dusk: violet to rose, slow clouds
            const double cl = Smoothstep(-0.1, 0.5, noise::FbmAniso(u, v, 3, 8, 5, 0.55, 301));
            Rgb sky = Ramp({{0.0, Hex(0x1A1040)}, {0.6, Hex(0x5A2A6A)}, {1.0, Hex(0xA04A6A)}}, v);
            return Mix(sky, Hex(0xD07A8A) * (0.5 + 0.3 * v), cl * 0.45);
        }
        case 1: {   // dark green marble with fine pale veins
            const double t = noise::Fbm(u, v, 3, 6, 0.55, 311);
            const double ridge = 1.0 - std::fabs(Sin(kTwoPi * (1.2 * x + 0.7 * v) + 5.0 * t));
            const double cloud = 0.5 + 0.5 * noise::Fbm(u, v, 2, 5, 0.6, 312);
            Rgb col = Ramp({{0.0, Hex(0x02140C)}, {0.6, Hex(0x0A3024)}, {1.0, Hex(0x1A5A40)}}, cloud);
            return col + Hex(0x90D8B0) * (0.25 * PowInt(ridge, 6) + 0.35 * PowInt(ridge, 40));
        }
        case 2: {   // old red paper, darker at the edges
            const double f = 0.5 + 0.5 * noise::Fbm(u, v, 4, 6, 0.6, 321);
            const double spots = Smoothstep(0.6, 0.8, 0.5 + 0.5 * noise::Fbm(u, v, 6, 3, 0.5, 322));
            const double edge = Smoothstep(0.9, 0.3, Sqrt((u - 0.5) * (u - 0.5) * 1.6 + (v - 0.5) * (v - 0.5)));
            Rgb paper = Mix(Hex(0x3A0C0C), Hex(0x7A2A1A), f) * (0.55 + 0.45 * edge);
            return paper * (1.0 - 0.3 * spots);
        }
        default: {   // night: deep blue, stars, a low moon
            Rgb sky = Ramp({{0.0, Hex(0x02041A)}, {1.0, Hex(0x102A5A)}}, v);
            const int sx = int(u * W), sy = int(v * H);
            if (noise::Hash01(sx, sy, 0, 331) > 0.994) sky = sky + Hex(0xC0D8FF) * (0.4 + 0.6 * noise::Hash01(sx, sy, 1, 331));
            const double mx = (u - 0.84) * 1.6, my = v - 0.26, md = Sqrt(mx * mx + my * my);
            const double crater = 0.85 + 0.15 * noise::Fbm(u * 4, v * 4, 4, 3, 0.5, 332);
            sky = sky + Hex(0x405A90) * (0.6 * Exp(-md * 8.0));
            return Mix(sky, Hex(0xE8ECF8) * crater, Smoothstep(0.1, 0.095, md));
        }
    }
}

constexpr uint32_t kPoemInk[4] = {0xFFE8D0, 0xF0E0A0, 0xFFD8C0, 0xD0ECFF};

bool MakePoem(GenContext& ctx, Canvas& c, int index, std::string& error) {
    const std::string name = "dikt0" + std::to_string(index);
    const std::vector<std::string>* lines = ctx.Lines(name, error);
    if (!lines) return false;
    const TextStyle title{Font::SerifBold, 15, 1.0, 0, 0};
    const TextStyle verse{Font::Serif, 12.5, 0.2, 0.19, 0};
    constexpr int lead = 14, titleLead = 22;
    const int height = titleLead + lead * int(lines->size() - 1);
    if (height > H - 24) {
        error = "[" + name + "] has " + std::to_string(lines->size()) + " lines; a poem picture holds at most " +
                std::to_string(1 + (H - 24 - titleLead) / lead);
        return false;
    }
    int blockW = 0;
    for (size_t i = 0; i < lines->size(); ++i) {
        const InkBox b = ctx.type.Measure(i == 0 ? title : verse, (*lines)[i]);
        if (TooWide(b, W - 40, (*lines)[i], error)) return false;
        blockW = std::max(blockW, b.x1);
    }
    // The block sits left or right of the middle, alternately, and is centred in height.
    const double x0 = index % 2 == 0 ? 28.0 : double(W - 28 - blockW);
    const double y0 = (H - height) / 2.0 + 12;
    Mask ink(W, H);
    ctx.type.Draw(ink, title, x0, y0, (*lines)[0]);
    for (size_t i = 1; i < lines->size(); ++i)
        ctx.type.Draw(ink, verse, x0 + 6, y0 + titleLead + lead * double(i - 1), (*lines)[i]);
    gen::Shade(c, [&](double u, double v) { return PoemGround(index, u, v); });
    // A soft darkening behind the block keeps the verses readable over any ground.
    Mask backing = Dilate(ink, 3);
    BoxBlur(backing, 8, 3);
    Paint(c, backing, Hex(0x000000), 0.55);
    Mask shadow = Shifted(ink, 1, 1);
    BoxBlur(shadow, 1, 2);
    Paint(c, shadow, Hex(0x000000), 0.8);
    const Mask glow = Glow(ink, 3, 1.0);
    AddLight(c, glow, Hex(kPoemInk[index]) * 0.12);
    Paint(c, ink, Hex(kPoemInk[index]));
    return true;
}

// --- Greetings: the names in four blocks, one per quarter of the square, on black. -----------
// The show turns the square about its centre (its corner k at angle S + k * 90 degrees, y down)
// and shows the quarter that passes the screen, up and left of the centre: the top-left quarter
// passes upright (at S = 225 degrees), the top-right one a quarter turn earlier, the bottom-right
// one half a turn and the bottom-left one three quarters. Each block is set upright and turned
// back by the angle its quarter has when it passes, so every name reads upright on the screen.

// Copies a Q x Q block into the square's quarter at (x0, y0), turned clockwise by `quarterTurns`
// right angles (an exact permutation of the pixels).
void PlaceTurned(Canvas& c, const Canvas& block, int x0, int y0, int quarterTurns) {
    const int q = block.width;
    for (int ys = 0; ys < q; ++ys)
        for (int xs = 0; xs < q; ++xs) {
            int xd = xs, yd = ys;
            if (quarterTurns == 1) xd = q - 1 - ys, yd = xs;
            else if (quarterTurns == 2) xd = q - 1 - xs, yd = q - 1 - ys;
            else if (quarterTurns == 3) xd = ys, yd = q - 1 - xs;
            c.at(x0 + xd, y0 + yd) = block.at(xs, ys);
        }
}

bool MakeGreets(GenContext& ctx, Canvas& c, std::string& error) {
    const std::vector<std::string>* lines = ctx.Lines("greets", error);
    if (!lines) return false;
    constexpr int Q = 128;
    const int names = int(lines->size()) - 1;
    if (names < 4 || names > 12) {
        error = ctx.texts.source + ": [greets] needs a heading and four to twelve names";
        return false;
    }
    const TextStyle head{Font::Sans, 9, 2.0, 0, 0};
    const TextStyle nameStyle{Font::SansBold, 13, 0.3, 0.1, 0.2};
    static const uint32_t kColours[6] = {0xFF8A3A, 0x3AC8FF, 0xFF4A9A, 0x9AFF5A, 0xC08AFF, 0xFFE04A};
    // Quarters in the order top-left, top-right, bottom-left, bottom-right, and how far each
    // block turns clockwise to pass upright.
    static const int kTurns[4] = {0, 1, 3, 2};
    const double lead = 19;
    int next = 1;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int count = names / 4 + (quarter < names % 4 ? 1 : 0);
        Canvas block(Q, Q);
        const double qx = Q / 2.0, qy = Q / 2.0;
        const double extra = quarter == 0 ? 16 : 0;   // room for the heading
        double baseline = qy - (count * lead + extra) / 2.0 + extra + 14;
        if (quarter == 0) {
            const std::string& h = lines->front();
            const InkBox hb = ctx.type.Measure(head, h);
            if (TooWide(hb, Q - 12, h, error)) return false;
            Mask hm(Q, Q);
            ctx.type.Draw(hm, head, std::floor(qx - (hb.x0 + hb.x1) / 2.0), baseline - 16, h);
            AddLight(block, hm, Hex(0xE0E0E0));
        }
        for (int k = 0; k < count; ++k, ++next, baseline += lead) {
            const std::string& text = (*lines)[size_t(next)];
            const InkBox box = ctx.type.Measure(nameStyle, text);
            if (TooWide(box, Q - 10, text, error)) return false;
            Mask m(Q, Q);
            ctx.type.Draw(m, nameStyle, std::floor(qx - (box.x0 + box.x1) / 2.0), baseline, text);
            const Rgb col = Hex(kColours[(next - 1) % 6]);
            AddLight(block, Glow(m, 3, 1.4), col * 0.5);
            for (size_t i = 0; i < m.v.size(); ++i) block.px[i] = Mix(block.px[i], Mix(Hex(0xFFFFFF), col, 0.45), m.v[i]);
        }
        PlaceTurned(c, block, (quarter % 2) * Q, (quarter / 2) * Q, kTurns[quarter]);
    }
    gen::FadeEdges(c, 6.0);
    return true;
}

// --- Blurred sprites: one line of bright letters on black. -----------------------------------

bool MakeSpriteWord(GenContext& ctx, Canvas& c, const std::string& name, Font font, double slant, Rgb top, Rgb bottom,
                    std::string& error) {
    const std::vector<std::string>* lines = ctx.Lines(name, error);
    if (!lines) return false;
    if (lines->size() != 1) {
        error = ctx.texts.source + ": [" + name + "] must be one line";
        return false;
    }
    Mask m;
    if (!gen::SpriteText(ctx, name, font, slant, lines->front(), c.width, c.height, 2, 0.9, m, error)) return false;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.at(x, y) = Mix(top, bottom, double(y) / (c.height - 1)) * m.at(x, y);
    return true;
}

// The caption: a large title with a warm glow over a small spaced line.
bool MakeWhat(GenContext& ctx, Canvas& c, std::string& error) {
    const std::vector<std::string>* lines = ctx.Lines("what", error);
    if (!lines) return false;
    if (lines->size() > 2) {
        error = ctx.texts.source + ": [what] holds one or two lines";
        return false;
    }
    const int w = c.width, h = c.height;
    const TextStyle big{Font::SerifBold, 34, 0.5, 0, 0};
    const TextStyle small{Font::SansBold, 10, 3.5, 0, 0};
    const InkBox bb = ctx.type.Measure(big, (*lines)[0]);
    if (TooWide(bb, w - 16, (*lines)[0], error)) return false;
    Mask title(w, h), sub(w, h);
    const double titleY = lines->size() == 2 ? 30.0 : h / 2.0;
    ctx.type.DrawCentred(title, big, w / 2.0, titleY, (*lines)[0]);
    if (lines->size() == 2) {
        if (TooWide(ctx.type.Measure(small, (*lines)[1]), w - 16, (*lines)[1], error)) return false;
        ctx.type.DrawCentred(sub, small, w / 2.0, 58, (*lines)[1]);
    }
    AddLight(c, Glow(title, 5, 1.5), Hex(0xFF7A20) * 0.6);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double t = Clamp01((y - (titleY - 16)) / 32.0);
            const Rgb gold = Ramp({{0.0, Hex(0xFFFFF0)}, {0.5, Hex(0xFFD070)}, {1.0, Hex(0xC06A20)}}, t);
            c.at(x, y) = Mix(c.at(x, y), gold, title.at(x, y));
            c.at(x, y) = Mix(c.at(x, y), Hex(0x80D8FF), sub.at(x, y));
        }
    gen::FadeEdges(c, 4.0);
    return true;
}

struct SpriteSize {
    const char* name;
    int w, h;
};
constexpr SpriteSize kWords[8] = {{"mblur00", 129, 31}, {"mblur01", 99, 26}, {"mblur02", 193, 25}, {"mblur03", 199, 20},
                                  {"mblur04", 152, 18}, {"mblur05", 204, 21}, {"mblur06", 67, 22},  {"mblur07", 278, 23}};
constexpr SpriteSize kNames[6] = {{"who00", 159, 34}, {"who01", 183, 27}, {"who02", 189, 29},
                                  {"who03", 183, 29}, {"who04", 168, 28}, {"who05", 111, 23}};

}  // namespace

void AddLetteringRecipes(std::vector<PictureRecipe>& out) {
    for (int i = 0; i < 6; ++i)
        out.push_back({"cred0" + std::to_string(i), W, H,
                       [i](GenContext& ctx, Canvas& c, std::string& e) { return MakeCredit(ctx, c, i, e); }});
    for (int i = 0; i < 4; ++i)
        out.push_back({"dikt0" + std::to_string(i), W, H,
                       [i](GenContext& ctx, Canvas& c, std::string& e) { return MakePoem(ctx, c, i, e); }});
    out.push_back({"greets", 256, 256, MakeGreets});
    for (const SpriteSize& s : kWords)
        out.push_back({s.name, s.w, s.h, [name = std::string(s.name)](GenContext& ctx, Canvas& c, std::string& e) {
                           return MakeSpriteWord(ctx, c, name, Font::SansBold, 0.0, Hex(0xFFFFFF), Hex(0xFFC080), e);
                       }});
    for (const SpriteSize& s : kNames)
        out.push_back({s.name, s.w, s.h, [name = std::string(s.name)](GenContext& ctx, Canvas& c, std::string& e) {
                           return MakeSpriteWord(ctx, c, name, Font::SansBold, 0.2, Hex(0xFFFFFF), Hex(0x80D0FF), e);
                       }});
    out.push_back({"what", 280, 73, MakeWhat});
}

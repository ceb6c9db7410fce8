// Running, checking and storing the show's pictures.
#include "tools/forge/pictures/forge_pictures.h"

#include <cstdio>
#include <set>

#ifndef RU99_FONT_DIR
// Used only when the build does not supply its own font directory; DefaultFontDir returns it and
// ForgePictures opens the typesetter there.
#define RU99_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace {

// A border channel may be at most 4: a border pixel of 0x000005 fails, one of 0x040404 passes.
constexpr uint32_t kDarkBorder = 4;   // highest channel value allowed on an added picture's border

std::string Member(const std::string& name) { return "\"" + name + ".tga\""; }

std::string Size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// The rule of the picture's use, on the finished pixels.
bool CheckUse(const ForgedPicture& p, std::string& error) {
    // Added and blur-sprite pictures are checked only on their outermost row and column, so the
    // `continue` skips every inner pixel.
    if (p.use == PictureUse::Added || p.use == PictureUse::BlurSprite) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                if (y != 0 && y != p.height - 1 && x != 0 && x != p.width - 1) continue;
                const uint32_t v = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
                // Only the low three bytes, read as three channels, are compared; the top byte of
                // each pixel is not checked.
                if ((v >> 16 & 255) > kDarkBorder || (v >> 8 & 255) > kDarkBorder || (v & 255) > kDarkBorder) {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "%06X", v);
                    error = "picture " + Member(p.name) + " is added to the frame, but its border is not black (pixel " +
                            std::to_string(x) + ", " + std::to_string(y) + " is " + hex + ")";
                    return false;
                }
            }
    }
    if (p.use == PictureUse::Overlay) {
        size_t zeros = 0;
        for (uint32_t v : p.pixels) zeros += v == 0;
        // An overlay must have at least one pixel equal to 0 and at least one that is not.
        if (zeros == 0 || zeros == p.pixels.size()) {
            error = "overlay " + Member(p.name) + (zeros == 0 ? " has no transparent (0) pixel" : " is transparent everywhere");
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns null and sets error when the section is missing or has no lines, so a non-null result
// always holds at least one line.
const std::vector<std::string>* GenContext::Lines(const std::string& name, std::string& error) const {
    const std::vector<std::string>* lines = texts.Find(name);
    if (!lines || lines->empty()) {
        error = texts.source + " has no text for [" + name + "]";
        return nullptr;
    }
    return lines;
}

// Duplicate names are checked across all recipes before any picture is drawn. `out` is cleared
// only after that check, so it is left untouched on that error, but holds the pictures made so far
// on any later one.
bool MakePictures(const std::vector<PictureRecipe>& recipes, GenContext& ctx, std::vector<ForgedPicture>& out,
                  std::string& error) {
    std::set<std::string> seen;
    for (const PictureRecipe& r : recipes)
        if (!seen.insert(r.name).second) {
            error = "the recipes name the picture " + Member(r.name) + " twice";
            return false;
        }
    out.clear();
    for (const PictureRecipe& r : recipes) {
        const PictureEntry* entry = FindPicture(r.name);
        if (!entry) {
            error = "a recipe makes " + Member(r.name) + ", which the show does not load";
            return false;
        }
        // The recipe's size is checked against the show's entry before drawing, and the canvas is
        // checked again after, because `make` receives the canvas by reference and could resize
        // it.
        if (r.width != entry->width || r.height != entry->height) {
            error = "picture " + Member(r.name) + " is drawn at " + Size(r.width, r.height) + ", but its use (" +
                    std::string(UseName(entry->use)) + ": " + std::string(entry->role) + ") needs " +
                    Size(entry->width, entry->height);
            return false;
        }
        Canvas canvas(r.width, r.height);
        std::string why;
        if (!r.make(ctx, canvas, why)) {
            error = "picture " + Member(r.name) + ": " + why;
            return false;
        }
        if (canvas.width != entry->width || canvas.height != entry->height) {
            error = "picture " + Member(r.name) + " came out " + Size(canvas.width, canvas.height) + ", its use needs " +
                    Size(entry->width, entry->height);
            return false;
        }
        // The use rule is checked on the converted pixels, so it sees exactly what will be stored.
        ForgedPicture p{r.name, canvas.width, canvas.height, entry->use, ToPixels(canvas)};
        if (!CheckUse(p, error)) return false;
        out.push_back(std::move(p));
    }
    return true;
}

// Every picture the show loads must appear exactly once with matching size, and every text section
// must name a picture the show loads.
bool CheckShowPictures(const std::vector<ForgedPicture>& pictures, const Texts& texts, std::string& error) {
    for (const PictureEntry& entry : ShowPictures()) {
        int found = 0;
        for (const ForgedPicture& p : pictures) {
            if (p.name != entry.name) continue;
            ++found;
            // Also checks that the pixel count matches the stated size, so later encoding never
            // indexes past the vector.
            if (p.width != entry.width || p.height != entry.height || p.pixels.size() != size_t(p.width) * size_t(p.height)) {
                error = "picture " + Member(p.name) + " is " + Size(p.width, p.height) + ", the show needs " +
                        Size(entry.width, entry.height);
                return false;
            }
        }
        if (found != 1) {
            error = "the show loads " + Member(std::string(entry.name)) +
                    (found == 0 ? ", but no recipe makes it" : ", and it was made more than once");
            return false;
        }
    }
    for (const auto& [name, section] : texts.sections)
        if (!FindPicture(name)) {
            error = texts.source + ":" + std::to_string(section.line) + ": section [" + name + "] names no picture of the show";
            return false;
        }
    return true;
}

// All names are checked against the archive before anything is added. If AddMember then fails
// partway through, the pictures added before it stay in the archive.
bool AddPictures(const std::vector<ForgedPicture>& pictures, Archive& archive, std::string& error) {
    for (const ForgedPicture& p : pictures)
        if (FindMember(archive, p.name + ".tga") >= 0) {
            error = Member(p.name) + " is already in the archive " + std::string(archive.name);
            return false;
        }
    for (const ForgedPicture& p : pictures) {
        const std::vector<uint8_t> tga = EncodeTga(p.width, p.height, p.pixels);
        const std::string member = p.name + ".tga";
        std::string why;
        if (!AddMember(archive, tga, member.c_str(), &why)) {
            error = "cannot add " + Member(p.name) + ": " + why;
            return false;
        }
    }
    return true;
}

std::string DefaultFontDir() { return RU99_FONT_DIR; }

// The steps run in order: read texts, open fonts, make, check, add. Any failure returns at once
// with error set.
bool ForgePictures(const std::string& dataSourceDir, Archive& archive, std::string& error,
                   std::vector<ForgedPicture>* keep) {
    Texts texts;
    if (!ReadTexts(dataSourceDir + "/texts.txt", texts, error)) return false;
    Typesetter type;
    if (!type.Open(DefaultFontDir(), error)) return false;
    GenContext ctx{type, texts};
    std::vector<ForgedPicture> pictures;
    if (!MakePictures(ShowRecipes(), ctx, pictures, error)) return false;
    if (!CheckShowPictures(pictures, texts, error)) return false;
    if (!AddPictures(pictures, archive, error)) return false;
    // `keep` receives the pictures only after they are all in the archive; the vector is moved, so
    // the local copy is empty afterwards.
    if (keep) *keep = std::move(pictures);
    return true;
}

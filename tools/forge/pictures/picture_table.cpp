// The table of the show's pictures. Sizes are those the parts load them at.
#include "tools/forge/pictures/picture_table.h"

#include <array>

namespace {

using U = PictureUse;

// The table of every picture, in the order ShowPictures hands them out. The element count follows
// from the initialisers. Names are the lookup keys for FindPicture, which returns the first match,
// so a repeated name would hide its later entries. Each name and role is a string literal, so the
// views stay valid for the whole run. The sizes fall into fixed groups: textures and greets 256 x
// 256, full-screen pictures 320 x 200, stills 128 x 128, profiles 21 x 21. Only the blurred
// sprites vary in size.
constexpr std::array kPictures = {
    // Textures, 256 x 256, all repeating.
    PictureEntry{"t001", 256, 256, U::Texture, "blob surface: added (bouncing blobs, model balls), blended (twin blobs)"},
    PictureEntry{"t003", 256, 256, U::Texture, "blob surface added in the sphere; model skin; greetings sphere backdrop"},
    PictureEntry{"t004", 256, 256, U::Texture, "sky sphere behind the model"},
    PictureEntry{"t005", 256, 256, U::Texture, "profile object surface; first twin-blob texture"},
    PictureEntry{"t006", 256, 256, U::Texture, "bending tube (added) and wobbling tunnel walls; rippled credits ground"},
    PictureEntry{"t007", 256, 256, U::Texture, "stills tube (added); sphere backdrops"},
    PictureEntry{"desert", 256, 256, U::Texture, "ray-traced floor"},
    PictureEntry{"water", 256, 256, U::Texture, "ray-traced ceiling"},
    PictureEntry{"mcubes", 256, 256, U::Texture, "scene metaball mesh, mapped by surface gradient"},
    PictureEntry{"suit", 256, 256, U::Texture, "walking figure's body suit (cylindrical, twice around)"},
    PictureEntry{"tiles", 256, 256, U::Texture, "marble colonnade floor"},
    PictureEntry{"stone", 256, 256, U::Texture, "sandstone columns, plinths, lintels and the credits pedestal"},
    PictureEntry{"planet", 256, 256, U::Texture, "globe of the credits scene (spherical, once around)"},
    PictureEntry{"greets", 256, 256, U::Added, "greetings square, clamped, added over the backdrop"},
    // Full-screen pictures.
    PictureEntry{"fader01", 320, 200, U::Backdrop, "opening walk cross-fade"},
    PictureEntry{"fader02", 320, 200, U::Backdrop, "opening walk cross-fade"},
    PictureEntry{"fader03", 320, 200, U::Backdrop, "opening walk cross-fade"},
    PictureEntry{"fader04", 320, 200, U::Backdrop, "opening walk cross-fade"},
    PictureEntry{"fader05", 320, 200, U::Backdrop, "stills cross-fade cycle"},
    PictureEntry{"fader06", 320, 200, U::Backdrop, "stills cross-fade cycle"},
    PictureEntry{"fader07", 320, 200, U::Backdrop, "stills cross-fade cycle"},
    PictureEntry{"fader08", 320, 200, U::Backdrop, "stills cross-fade cycle"},
    PictureEntry{"cred00", 320, 200, U::Added, "credits, added over the ripple"},
    PictureEntry{"cred01", 320, 200, U::Added, "credits, added over the ripple"},
    PictureEntry{"cred02", 320, 200, U::Added, "credits, added over the ripple"},
    PictureEntry{"cred03", 320, 200, U::Added, "credits, added over the ripple"},
    PictureEntry{"cred04", 320, 200, U::Added, "credits, added over the ripple"},
    PictureEntry{"cred05", 320, 200, U::Added, "credits, added over the ripple"},
    PictureEntry{"dikt00", 320, 200, U::Backdrop, "poem behind the first closing walk"},
    PictureEntry{"dikt01", 320, 200, U::Backdrop, "poem behind the second closing walk"},
    PictureEntry{"dikt02", 320, 200, U::Backdrop, "poem behind the third closing walk"},
    PictureEntry{"dikt03", 320, 200, U::Backdrop, "poem behind the fourth closing walk"},
    PictureEntry{"screen04", 320, 200, U::Overlay, "frame over the tube and tunnel"},
    PictureEntry{"screen05", 320, 200, U::Overlay, "frame over the bouncing blobs"},
    // Stills and the glow, 128 x 128, drawn scaled and added.
    PictureEntry{"st00", 128, 128, U::Added, "pulsing still"},
    PictureEntry{"st01", 128, 128, U::Added, "pulsing still"},
    PictureEntry{"st02", 128, 128, U::Added, "pulsing still"},
    PictureEntry{"st03", 128, 128, U::Added, "pulsing still"},
    PictureEntry{"st04", 128, 128, U::Added, "pulsing still"},
    PictureEntry{"st05", 128, 128, U::Added, "pulsing still (shown twice)"},
    PictureEntry{"parttex1", 128, 128, U::Added, "glow at every bouncing ball"},
    // Motion-blurred words of the opening walk.
    PictureEntry{"mblur00", 129, 31, U::BlurSprite, "opening walk word"},
    PictureEntry{"mblur01", 99, 26, U::BlurSprite, "opening walk word"},
    PictureEntry{"mblur02", 193, 25, U::BlurSprite, "opening walk word"},
    PictureEntry{"mblur03", 199, 20, U::BlurSprite, "opening walk word"},
    PictureEntry{"mblur04", 152, 18, U::BlurSprite, "opening walk word"},
    PictureEntry{"mblur05", 204, 21, U::BlurSprite, "opening walk word"},
    PictureEntry{"mblur06", 67, 22, U::BlurSprite, "opening walk word"},
    PictureEntry{"mblur07", 278, 23, U::BlurSprite, "opening walk word"},
    // Motion-blurred names of the fly scenes.
    PictureEntry{"who00", 159, 34, U::BlurSprite, "fly scenes name"},
    PictureEntry{"who01", 183, 27, U::BlurSprite, "fly scenes name"},
    PictureEntry{"who02", 189, 29, U::BlurSprite, "fly scenes name"},
    PictureEntry{"who03", 183, 29, U::BlurSprite, "fly scenes name"},
    PictureEntry{"who04", 168, 28, U::BlurSprite, "fly scenes name"},
    PictureEntry{"who05", 111, 23, U::BlurSprite, "fly scenes name"},
    // The caption: blurred over the sphere blobs, then alone at the end.
    PictureEntry{"what", 280, 73, U::BlurSprite, "caption"},
    // Profiles of the morphing object.
    PictureEntry{"nod1", 21, 21, U::Profile, "first profile, extruded three ways"},
    PictureEntry{"nod2", 21, 21, U::Profile, "second profile, extruded three ways"},
};

}  // namespace

// The span covers the whole static array, so it stays valid for the run and needs no copying.
// Callers see the entries in table order, grouped as listed above.
std::span<const PictureEntry> ShowPictures() { return kPictures; }

// A linear scan that compares each entry's name with `name`, exactly and case-sensitively. The
// name carries no ".tga" suffix. For example, "nod1" finds the profile entry of size 21 x 21,
// while "nod1.tga" or "NOD1" finds nothing.
const PictureEntry* FindPicture(std::string_view name) {
    // With only a few dozen entries, a straight scan keeps lookups simple; no index or map has to
    // be kept in step with the array.
    for (const PictureEntry& p : kPictures)
        if (p.name == name) return &p;
    // Unknown names give null, so callers must check the pointer before use. A non-null result
    // points into the static array and is never owned or freed by the caller.
    return nullptr;
}

// Turns a use into the word used in messages and listings. Each of the six enumerators has its own
// case. There is no default, so a compiler that warns on unhandled enumerators flags any new
// PictureUse left out of this switch.
std::string_view UseName(PictureUse use) {
    switch (use) {
        case U::Texture: return "texture";
        case U::Backdrop: return "backdrop";
        // Two words, so a listing reads "added picture" rather than just "added".
        case U::Added: return "added picture";
        // Likewise a phrase, naming the blur that sets these apart from plain added pictures.
        case U::BlurSprite: return "blurred sprite";
        case U::Overlay: return "overlay";
        case U::Profile: return "profile";
    }
    // Reached only for a value outside the six named enumerators, for example one cast from an
    // integer. It gives "?" rather than an empty view.
    return "?";
}

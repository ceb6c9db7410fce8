// The table of the show's pictures. Sizes are those the parts load them at.
#include "tools/forge/pictures/picture_table.h"

#include <array>

namespace {

using U = PictureUse;

constexpr std::array kPictures = {
    // Textures, 256 x 256, all repeating.
    PictureSpec{"t001", 256, 256, U::Texture, "blob surface: added (bouncing blobs, model balls), blended (twin blobs)"},
    PictureSpec{"t003", 256, 256, U::Texture, "blob surface added in the sphere; model skin; greetings sphere backdrop"},
    PictureSpec{"t004", 256, 256, U::Texture, "sky sphere behind the model"},
    PictureSpec{"t005", 256, 256, U::Texture, "profile object surface; first twin-blob texture"},
    PictureSpec{"t006", 256, 256, U::Texture, "bending tube (added) and wobbling tunnel walls; rippled credits ground"},
    PictureSpec{"t007", 256, 256, U::Texture, "stills tube (added); sphere backdrops"},
    PictureSpec{"desert", 256, 256, U::Texture, "ray-traced floor"},
    PictureSpec{"water", 256, 256, U::Texture, "ray-traced ceiling"},
    PictureSpec{"mcubes", 256, 256, U::Texture, "scene metaball mesh, mapped by surface gradient"},
    PictureSpec{"greets", 256, 256, U::Added, "greetings square, clamped, added over the backdrop"},
    // Full-screen pictures.
    PictureSpec{"fader01", 320, 200, U::Backdrop, "opening walk cross-fade"},
    PictureSpec{"fader02", 320, 200, U::Backdrop, "opening walk cross-fade"},
    PictureSpec{"fader03", 320, 200, U::Backdrop, "opening walk cross-fade"},
    PictureSpec{"fader04", 320, 200, U::Backdrop, "opening walk cross-fade"},
    PictureSpec{"fader05", 320, 200, U::Backdrop, "stills cross-fade cycle"},
    PictureSpec{"fader06", 320, 200, U::Backdrop, "stills cross-fade cycle"},
    PictureSpec{"fader07", 320, 200, U::Backdrop, "stills cross-fade cycle"},
    PictureSpec{"fader08", 320, 200, U::Backdrop, "stills cross-fade cycle"},
    PictureSpec{"cred00", 320, 200, U::Added, "credits, added over the ripple"},
    PictureSpec{"cred01", 320, 200, U::Added, "credits, added over the ripple"},
    PictureSpec{"cred02", 320, 200, U::Added, "credits, added over the ripple"},
    PictureSpec{"cred03", 320, 200, U::Added, "credits, added over the ripple"},
    PictureSpec{"cred04", 320, 200, U::Added, "credits, added over the ripple"},
    PictureSpec{"cred05", 320, 200, U::Added, "credits, added over the ripple"},
    PictureSpec{"dikt00", 320, 200, U::Backdrop, "poem behind the first closing walk"},
    PictureSpec{"dikt01", 320, 200, U::Backdrop, "poem behind the second closing walk"},
    PictureSpec{"dikt02", 320, 200, U::Backdrop, "poem behind the third closing walk"},
    PictureSpec{"dikt03", 320, 200, U::Backdrop, "poem behind the fourth closing walk"},
    PictureSpec{"screen04", 320, 200, U::Overlay, "frame over the tube and tunnel"},
    PictureSpec{"screen05", 320, 200, U::Overlay, "frame over the bouncing blobs"},
    // Stills and the glow, 128 x 128, drawn scaled and added.
    PictureSpec{"st00", 128, 128, U::Added, "pulsing still"},
    PictureSpec{"st01", 128, 128, U::Added, "pulsing still"},
    PictureSpec{"st02", 128, 128, U::Added, "pulsing still"},
    PictureSpec{"st03", 128, 128, U::Added, "pulsing still"},
    PictureSpec{"st04", 128, 128, U::Added, "pulsing still"},
    PictureSpec{"st05", 128, 128, U::Added, "pulsing still (shown twice)"},
    PictureSpec{"parttex1", 128, 128, U::Added, "glow at every bouncing ball"},
    // Motion-blurred words of the opening walk.
    PictureSpec{"mblur00", 129, 31, U::BlurSprite, "opening walk word"},
    PictureSpec{"mblur01", 99, 26, U::BlurSprite, "opening walk word"},
    PictureSpec{"mblur02", 193, 25, U::BlurSprite, "opening walk word"},
    PictureSpec{"mblur03", 199, 20, U::BlurSprite, "opening walk word"},
    PictureSpec{"mblur04", 152, 18, U::BlurSprite, "opening walk word"},
    PictureSpec{"mblur05", 204, 21, U::BlurSprite, "opening walk word"},
    PictureSpec{"mblur06", 67, 22, U::BlurSprite, "opening walk word"},
    PictureSpec{"mblur07", 278, 23, U::BlurSprite, "opening walk word"},
    // Motion-blurred names of the fly scenes.
    PictureSpec{"who00", 159, 34, U::BlurSprite, "fly scenes name"},
    PictureSpec{"who01", 183, 27, U::BlurSprite, "fly scenes name"},
    PictureSpec{"who02", 189, 29, U::BlurSprite, "fly scenes name"},
    PictureSpec{"who03", 183, 29, U::BlurSprite, "fly scenes name"},
    PictureSpec{"who04", 168, 28, U::BlurSprite, "fly scenes name"},
    PictureSpec{"who05", 111, 23, U::BlurSprite, "fly scenes name"},
    // The caption: blurred over the sphere blobs, then alone at the end.
    PictureSpec{"what", 280, 73, U::BlurSprite, "caption"},
    // Profiles of the morphing object.
    PictureSpec{"nod1", 21, 21, U::Profile, "first profile, extruded three ways"},
    PictureSpec{"nod2", 21, 21, U::Profile, "second profile, extruded three ways"},
};

}  // namespace

std::span<const PictureSpec> ShowPictures() { return kPictures; }

const PictureSpec* FindPictureSpec(std::string_view name) {
    for (const PictureSpec& p : kPictures)
        if (p.name == name) return &p;
    return nullptr;
}

std::string_view UseName(PictureUse use) {
    switch (use) {
        case U::Texture: return "texture";
        case U::Backdrop: return "backdrop";
        case U::Added: return "added picture";
        case U::BlurSprite: return "blurred sprite";
        case U::Overlay: return "overlay";
        case U::Profile: return "profile";
    }
    return "?";
}

// The one table of every picture the show loads: member name, size, and how the show draws it.
#pragma once

#include <span>
#include <string_view>

enum class PictureUse {
    Texture,     // 256 x 256, mapped with wrapping coordinates (tiles seamlessly)
    Backdrop,    // 320 x 200, cross-faded with the frame: fills the whole picture
    Added,       // added to the frame with saturation: black where nothing should show
    BlurSprite,  // added after a sideways box blur: black ground, border black
    Overlay,     // 320 x 200, pixels of value 0 are transparent, every other value replaces
    Profile,     // 21 x 21, height = red / 256 + green / 65536
};

struct PictureEntry {
    std::string_view name;   // member name without ".tga"
    int width, height;
    PictureUse use;
    std::string_view role;   // where the show uses it
};

std::span<const PictureEntry> ShowPictures();
// The entry for `name`, or null.
const PictureEntry* FindPicture(std::string_view name);
std::string_view UseName(PictureUse use);

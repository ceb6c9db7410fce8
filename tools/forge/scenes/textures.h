// The textures the forged objects name: every surface's colour and reflection image must be
// in this table. Those marked as the show's own are already among the show's pictures; the
// others are made for the scenes by the picture forge from the description given here.
// All are 256 x 256; surfaces name them "name.jpg" and the render driver loads "name.tga".
#pragma once

#include <span>
#include <string_view>

namespace forge3d {

struct SceneTexture {
    std::string_view name;   // member name without extension
    bool showPicture;        // already made for another part of the show
    std::string_view look;   // what the picture should show (for those not yet made)
    std::string_view usedBy; // which objects name it, and how it is mapped
};

std::span<const SceneTexture> SceneTextures();
// The entry for a base name ("t006") or an image file name ("t006.jpg"), or null.
const SceneTexture* FindSceneTexture(std::string_view name);

}  // namespace forge3d

// The scene texture table.
#include "tools/forge/scenes/textures.h"

namespace forge3d {

namespace {
constexpr SceneTexture kTextures[] = {
    {"t001", true, "", ""},
    {"t005", true, "", ""},
    {"t006", true, "", ""},
    {"t007", true, "", ""},
    {"desert", true, "", ""},
    {"water", true, "", ""},
    {"mcubes", true, "", ""},
    {"suit", false, "", ""},
    {"tiles", false, "", ""},
    {"stone", false, "", ""},
};
}  // namespace

std::span<const SceneTexture> SceneTextures() { return kTextures; }

const SceneTexture* FindSceneTexture(std::string_view name) {
    name = name.substr(0, name.find('.'));
    for (const SceneTexture& t : kTextures)
        if (t.name == name) return &t;
    return nullptr;
}

}  // namespace forge3d

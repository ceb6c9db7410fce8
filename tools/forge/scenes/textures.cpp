// The scene texture table.
#include "tools/forge/scenes/textures.h"

namespace forge3d {

namespace {

// Mapped textures repeat: planar maps tile across, cylindrical and spherical maps wrap around,
// so the pictures should tile seamlessly (left to right at least).
constexpr SceneTexture kTextures[] = {
    {"t001", true, "", "lamp heads and the dragonflies' eyes (spherical), the drone's shell (compiled), canopies and "
                       "afterburners (transparent: added to the picture)"},
    {"t003", true, "", "the moon of the credits scene (spherical)"},
    {"t005", true, "", "the figure's helmet (spherical), gloves and boots, dragonfly bodies, the drone's ring, the "
                       "credits band (cylindrical), the mirrored rings (cylindrical)"},
    {"t006", true, "", "standing stones, the night deck and the city grid (planar), hulls and rotor blades"},
    {"t007", true, "", "dragonfly wings (transparent), the manta skin (spherical), the standing rings over the water"},
    {"desert", true, "", "the dunes of walk0 (planar, 6 units a tile)"},
    {"water", true, "", "the water of walk3 (planar, 5 units a tile), under a reflection map"},
    {"mcubes", true, "", "the reflection map of every mirrored surface: helmet, water, hulls, rings, the globe"},
    {"suit", false,
     "a close-fitting body suit seen flat: dark blue-grey fabric with a fine woven grain, thin glowing cyan seams "
     "running straight down at a few places across the width and two bright bands across (a belt at about 55 % of "
     "the height from the top, a chest band at about 25 %); tiles left to right",
     "the walking figure's body and limbs (cylindrical about the body's axis, twice around, the full height once)"},
    {"tiles", false,
     "a polished marble floor: a 2 x 2 checkerboard of cream and slate-grey marble squares with soft veins and thin "
     "dark joints; tiles in both directions",
     "the colonnade floor of walk2 (planar, one picture per column spacing, about 2.2 units)"},
    {"stone", false,
     "weathered sandstone: warm ochre and buff with faint horizontal strata, speckles and a few shallow chips; tiles "
     "in both directions",
     "the columns (cylindrical), plinths and lintels of walk2, and the credits pedestal"},
    {"planet", false,
     "a map of an imaginary world, longitude across and latitude down: deep blue oceans, two or three green and "
     "ochre continents with ragged coasts, white ice towards the top and bottom rows, wisps of cloud; the left and "
     "right edges must meet",
     "the globe of the credits scene (spherical about y, once around)"},
};

}  // namespace

// The span covers the whole table in its written order, twelve entries, and the table is static,
// so the span stays valid for the whole run.
std::span<const SceneTexture> SceneTextures() { return kTextures; }

// The search is a linear scan with an exact, case-sensitive comparison, and the first matching
// entry wins; the pointer returned points into the static table.
const SceneTexture* FindSceneTexture(std::string_view name) {
    // Everything from the first dot on is dropped, so "t006.jpg" and "t006.tga" both look up
    // "t006", and "a.b.jpg" looks up "a"; a name without a dot stays whole, because substr clamps
    // the npos length.
    name = name.substr(0, name.find('.'));
    for (const SceneTexture& t : kTextures)
        if (t.name == name) return &t;
    // Names not in the table, including names that only match after a different cut, give null.
    return nullptr;
}

}  // namespace forge3d

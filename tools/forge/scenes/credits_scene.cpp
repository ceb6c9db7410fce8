// (being written)
#include "tools/forge/scenes/recipes.h"
namespace forge3d {
}
void forge3d::CreditsScene(SceneSet&, const SceneLengths&) {}

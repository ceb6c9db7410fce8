// (being written)
#include "tools/forge/scenes/recipes.h"
std::vector<forge3d::MacFileObject> forge3d::BustModel() { return {}; }

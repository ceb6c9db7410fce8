// The recipes: the show's scenes and objects as forge code, one function per group of scenes.
#pragma once

#include <vector>

#include "tools/forge/scenes/forge_scenes.h"
#include "tools/forge/scenes/mac_format.h"

namespace forge3d {

// Scene lengths chosen by design (frames at 30 a second); the rest follow from the timeline.
inline constexpr int kWalk0Frames = 210, kWalk1Frames = 180, kWalk2Frames = 180;
inline constexpr int kFluga0Frames = 150, kFluga1Frames = 150, kFluga2Frames = 165;

void WalkScenes(SceneSet& set, const SceneLengths& lengths);     // walk0 ... walk3
void FlyScenes(SceneSet& set, const SceneLengths& lengths);      // fluga0 ... fluga3
void CreditsScene(SceneSet& set, const SceneLengths& lengths);   // ide1
std::vector<MacFileObject> BustModel();                          // dovorod.mac

}  // namespace forge3d

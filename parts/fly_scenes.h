// The fly scenes: its precalculation and its frame loop.
#pragma once

void PrecalcFlyScenes();
void RunFlyScenes();

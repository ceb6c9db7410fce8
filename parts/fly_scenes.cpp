// The fly scenes (black frames for now, with the part's length).
#include "parts/fly_scenes.h"

#include "parts/placeholder.h"

void PrecalcFlyScenes() {}

void RunFlyScenes() {
    PlayForSeconds(30.0);  // the length of the four fly scenes
}

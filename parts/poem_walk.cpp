// The poem walk scenes and the closing caption (black frames for now, with the part's length).
#include "parts/poem_walk.h"

#include "parts/placeholder.h"

void PrecalcPoemWalk() {}

void RunPoemWalk() {
    PlayForSeconds(45.0);  // the length of the poem walks
}

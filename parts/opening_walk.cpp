// The opening walk scenes (black frames for now, with the part's length).
#include "parts/opening_walk.h"

#include "parts/placeholder.h"

void PrecalcOpeningWalk() {}

void RunOpeningWalk() { PlayUntilMark(254); }

// The bending tube and the wobbling tunnel (black frames for now, with the part's length).
#include "parts/bent_tube.h"

#include "parts/placeholder.h"

void PrecalcBentTube() {}

void RunBentTube() { PlayUntilMark(253); }

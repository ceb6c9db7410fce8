// Fading pictures, pulsing stills and a wobbling tube (black frames for now, with the part's length).
#include "parts/stills.h"

#include "parts/placeholder.h"

void PrecalcStills() {}

void RunStills() { PlayUntilMark(255); }

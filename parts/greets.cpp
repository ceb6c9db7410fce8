// Greetings and the morphing profile object (black frames for now, with the part's length).
#include "parts/greets.h"

#include "parts/placeholder.h"

void PrecalcGreets() {}

void RunGreets() { PlayUntilMark(238); }

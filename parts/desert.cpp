// The ray-traced desert and water (black frames for now, with the part's length).
#include "parts/desert.h"

#include "parts/placeholder.h"

void PrecalcDesert(int, int) {}

void RunDesert() { PlayUntilMark(240); }

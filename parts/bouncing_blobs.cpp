// Bouncing metaballs (black frames for now, with the part's length).
#include "parts/bouncing_blobs.h"

#include "parts/placeholder.h"

void PrecalcBouncingBlobs() {}

void RunBouncingBlobs() { PlayUntilMark(239); }

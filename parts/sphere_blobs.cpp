// Metaballs inside a sphere (black frames for now, with the part's length).
#include "parts/sphere_blobs.h"

#include "parts/placeholder.h"

void PrecalcSphereBlobs() {}

void RunSphereBlobs() { PlayUntilMark(255); }

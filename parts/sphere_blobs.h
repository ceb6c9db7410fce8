// Metaballs inside a sphere: its precalculation and its frame loop.
#pragma once

void PrecalcSphereBlobs();
void RunSphereBlobs();

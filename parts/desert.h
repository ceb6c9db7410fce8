// The ray-traced desert and water: its precalculation and its frame loop.
#pragma once

void PrecalcDesert(int centreX, int centreY);
void RunDesert();

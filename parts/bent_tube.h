// The bending tube and the wobbling tunnel: its precalculation and its frame loop.
#pragma once

void PrecalcBentTube();
void RunBentTube();

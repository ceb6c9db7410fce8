// The textured model over metaballs and a sphere backdrop: its precalculation and its frame loop.
#pragma once

void PrecalcModelBalls();
void RunModelBalls();

// The textured model over metaballs and a sphere backdrop (black frames for now, with the part's length).
#include "parts/model_balls.h"

#include "parts/placeholder.h"

void PrecalcModelBalls() {}

void RunModelBalls() { PlayUntilMark(170); }

// The opening walk scenes: its precalculation and its frame loop.
#pragma once

void PrecalcOpeningWalk();
void RunOpeningWalk();

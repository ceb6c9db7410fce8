// The credits scene: its precalculation and its frame loop.
#pragma once

void PrecalcCredits();
void RunCredits();

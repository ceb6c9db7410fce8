// The poem walk scenes and the closing caption: its precalculation and its frame loop.
#pragma once

void PrecalcPoemWalk();
void RunPoemWalk();

// Bouncing metaballs: its precalculation and its frame loop.
#pragma once

void PrecalcBouncingBlobs();
void RunBouncingBlobs();

// Fading pictures, pulsing stills and a wobbling tube: its precalculation and its frame loop.
#pragma once

void PrecalcStills();
void RunStills();

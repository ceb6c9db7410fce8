// Greetings and the morphing profile object: its precalculation and its frame loop.
#pragma once

void PrecalcGreets();
void RunGreets();

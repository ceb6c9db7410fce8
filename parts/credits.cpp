// The credits scene (black frames for now, with the part's length).
#include "parts/credits.h"

#include "parts/placeholder.h"

void PrecalcCredits() {}

void RunCredits() {
    PlayForSeconds(20.0);  // the length of the credits scene
}

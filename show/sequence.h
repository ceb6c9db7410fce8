// The show's parts: their names, and the orders in which they are precalculated and played.
#pragma once

#include <span>

struct ShowPart {
    const char* name;     // as the timeline table and --log name it
    void (*precalc)();
    void (*run)();
    int endMark;          // the sync mark that ends it, or -1 when it ends on its own time
};

std::span<const ShowPart> FirstModuleParts();   // played to test.xm, in order
std::span<const ShowPart> SecondModuleParts();  // played to kx2.xm, in order
std::span<const ShowPart> PrecalcOrder();       // every part, in the order their tables are built

// The show's parts: their names, and the orders in which they are precalculated and played.
#pragma once

#include <span>
#include <string>

struct ShowPart {
    const char* name;     // as the timeline table and --log name it
    void (*precalc)();
    void (*run)();
    int endMark;          // the sync mark that ends it, or -1 when it ends on its own time
};

std::span<const ShowPart> FirstModuleParts();   // played to test.xm, in order
std::span<const ShowPart> SecondModuleParts();  // played to kx2.xm, in order
std::span<const ShowPart> PrecalcOrder();       // every part, in the order their tables are built
std::span<const ShowPart> PlayedParts();        // every part in the order of the show (first module's first)

// A part by its name ("stills") or its number in the show (1 for the first); -1 when neither.
int FindPart(const std::string& nameOrNumber);
// "1 opening-walk, 2 stills, ...": the valid names, for an error line.
std::string PartNameList();

// The show's parts: their names, and the orders in which they are precalculated and played.
#pragma once

#include <span>
#include <string>

#include "runtime/showstate.h"

std::span<const ShowPart> FirstModuleParts();   // played to test.xm, in order
std::span<const ShowPart> SecondModuleParts();  // played to kx2.xm, in order
std::span<const ShowPart> PrecalcOrder();       // every part, in the order their tables are built
std::span<const ShowPart> PlayedParts();        // every part in the order of the show (first module's first)

// A part by its name ("stills") or its number in the show (1 for the first); -1 when neither.
int FindPart(const std::string& nameOrNumber);
// "1 opening-walk, 2 stills, ...": the valid names, for an error line.
std::string PartNameList();

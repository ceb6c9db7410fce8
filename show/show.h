// The program's spine: start-up, the fixed sequence of parts against the two modules, and the
// end of the show.
#pragma once

#include <string>

#include "render/metaballs.h"

#include "runtime/showstate.h"

// What of the show is played and what is done with it (filled from the command line).
struct ShowSettings {
    int firstPart = 0;         // --start: index in PlayedParts(); earlier parts are played unseen
    int lastPart = -1;         // --end: the last part played (-1: to the end of the show)
    bool bench = false;        // --bench: frame times per part, printed at the end
    bool hash = false;         // --hash: the log gives a hash of each part's presented pictures
    bool pacing = false;       // --pacing: frame intervals and sync offsets, printed at the end
    std::string record;        // --record FILE: the video file written through ffmpeg
    int recordWidth = 1280;    // --record-size
    int recordHeight = 960;
    MetaballChoice metaballs = MetaballChoice::ByProcessor;  // --metaballs exact|approx
};
extern ShowSettings ShowConfig;

// Plays the whole show; returns the exit status (0 after the banner).
int RunShow();
void PrecalcAllParts();
// -2 no CPUID, -1 no extended function 80000001h, 1 when it reports 3DNow!, else 0.
int DetectHas3DNow();
// The start-up pause before the first part: 2,240,000 square roots, discarded.
void BusyDelay();

// Closes everything the show opened (sound silent, window closed, terminal restored).
void ShutdownShow();

// A reader of XM module bytes for what the show needs beyond playing them: the order list and
// every sync command (effect S = 1Ch, effect W = 20h, extended effect EFx) on every row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct XmSyncCommand {
    int channel;   // 0 = the module's first channel
    int value;     // 0..255 (EFx gives 0..15)
};

struct XmPatternSyncs {
    int rows = 0;
    std::vector<std::vector<XmSyncCommand>> byRow;  // [row] -> commands in channel order
    // Flow commands per row (-1: none; the last channel's wins): pattern jump Bxx to an order,
    // pattern break Dxx to a row of the next pattern.
    std::vector<int> jumpTo;
    std::vector<int> breakTo;
};

struct XmSyncMap {
    int channels = 0;
    int songLength = 0;
    int restart = 0;
    int tempo = 0;   // ticks per row at start
    int bpm = 0;
    std::vector<int> orders;                 // songLength pattern numbers
    std::vector<XmPatternSyncs> patterns;
    // Where every S and W command sits in the module bytes: what StripSyncEffects clears.
    struct EffectSite {
        size_t typeOffset;  // the effect type byte
        bool hasParam;      // the parameter byte follows it
    };
    std::vector<EffectSite> syncEffects;
};

// Reads the header, order list and patterns, and checks that every instrument, sample header
// and sample's data lies inside the bytes. Returns false with a reason for anything that does
// not fit them (never reads outside them).
bool ReadXmSync(const uint8_t* data, size_t size, XmSyncMap& out, std::string& error);

// Clears every S and W command (type and parameter to 0, which is "no effect") in a copy of the
// module. Players treat these effect numbers as an arpeggio; the show uses them only as marks.
std::vector<uint8_t> StripSyncEffects(const uint8_t* data, size_t size, const XmSyncMap& map);

// The sync values on `channel` in the order the module plays them: from order 0 row 0 along the
// order list, pattern jumps and breaks, and from the restart position after the last order, until
// a row is played a second time from the same place (from there on the song repeats). The values
// from position `loopStart` on repeat for ever.
struct XmPlayedMarks {
    std::vector<int> values;
    size_t loopStart = 0;
};
XmPlayedMarks PlayedMarks(const XmSyncMap& map, int channel);

// Whether marks[0], marks[1], ... are each played after the one before (a mark in the repeating
// part counts as reached whatever came before). The index of the first one never reached, or -1.
int FirstUnreachedMark(const XmPlayedMarks& played, const std::vector<int>& marks);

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

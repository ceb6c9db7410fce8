// A small XM module writer for tests: patterns of notes and effects, one looped square-wave
// instrument. Enough to drive the player and the sync reader with exact rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XmFixtureNote {
    uint8_t note = 0;        // 1..96, 0 none
    uint8_t instrument = 0;  // 1 = the square wave
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct XmFixturePattern {
    int rows = 64;
    // [row][channel]
    std::vector<std::vector<XmFixtureNote>> cells;
};

struct XmFixture {
    int channels = 2;
    int tempo = 6;
    int bpm = 125;
    std::vector<int> orders;
    std::vector<XmFixturePattern> patterns;

    XmFixturePattern& AddPattern(int rows);  // empty rows, returns it
    XmFixtureNote& At(int pattern, int row, int channel) {
        return patterns[pattern].cells[row][channel];
    }
    std::vector<uint8_t> Bytes() const;
};

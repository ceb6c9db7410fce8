// An in-memory XM module (header, order list, patterns, instruments with one 16-bit sample
// each) and its writer into the FastTracker 2 file layout, version 0104h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct XmCell {
    uint8_t note = 0;        // 0 none, 1..96 = C-0..B-7, 97 key off
    uint8_t instrument = 0;  // 0 none, 1..128
    uint8_t volume = 0;      // volume column: 0 none, 10h..50h set volume 0..64, others as FT2
    uint8_t effect = 0;      // 0..35 (0-9, A-Z)
    uint8_t param = 0;
    bool operator==(const XmCell&) const = default;
};

constexpr uint8_t kXmKeyOff = 97;

struct XmPattern {
    int rows = 64;               // 1..256
    std::vector<XmCell> cells;   // rows * channels, row-major
    bool operator==(const XmPattern&) const = default;
};

struct XmEnvelope {
    std::vector<std::pair<int, int>> points;  // (tick 0..65535, value 0..64), ticks rising; at most 12
    int sustain = -1;                         // point index, -1 none
    int loopStart = -1, loopEnd = -1;         // point indices, -1 none
};

struct XmSample {
    std::string name;
    std::vector<int16_t> data;  // stored delta-coded, 16 bit
    int loopStart = 0, loopLength = 0;  // in samples; loopLength 0 = no loop
    bool pingPong = false;
    int volume = 64;            // 0..64
    int finetune = 0;           // -128..127, 1/128 semitone
    int panning = 128;          // 0..255
    int relativeNote = 0;       // -96..95 semitones
};

struct XmInstrument {
    std::string name;
    XmSample sample;
    XmEnvelope volume, panning;  // off when it has no points
    int vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    int fadeout = 0;             // 0..4095: subtracted from 32768 per tick after key off
};

struct XmModule {
    std::string name;            // up to 20 characters
    int channels = 8;            // 1..32
    int tempo = 6;               // ticks per row, 1..31
    int bpm = 125;               // 32..255
    int restart = 0;
    std::vector<uint8_t> orders;  // pattern numbers, 1..256 entries
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;  // up to 128
};

// Checks every count and range, then writes the file. False with a reason when anything is
// out of range (nothing is clamped silently).
bool WriteXm(const XmModule& module, std::vector<uint8_t>& out, std::string& error);

// One cell in the packed pattern form: a flag byte (bit 7 set, bits 0..4 = which of note,
// instrument, volume, effect, parameter follow) or, with all five present, the five bytes.
void PackXmCell(const XmCell& cell, std::vector<uint8_t>& out);

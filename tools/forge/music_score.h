// The forge's score format (data/music/*.txt) and its arrangement into a grid of XM cells.
//
//   title TEXT                                   module name (20 characters at most)
//   key TONIC SCALE [allow NOTE...]              e.g. "key A minor allow G#": every pitched note
//                                                must be in the scale or listed; ~N transposes
//                                                by scale degrees
//   instrument NAME KIND [like OTHER] key=value...
//       KIND: kick snare clap hat crash riser tone (synthesis parameters: music_synth.cpp)
//       XM keys: vol=0..64 pan=0..255 env=T:V,T:V,... sus=I fade=0..4095 vib=TYPE:SWEEP:DEPTH:RATE
//   channel NAME [echo=SRC delay=ROWS vol=PERCENT [inst=NAME]]   in order; the first is channel 0
//   group NAME CHANNEL...                        several channels fed by one phrase's voices
//   phrase NAME ROWS [inst=NAME] [vol=N] [note=C-4]
//       [N>] TOKEN...   one token per row; "N>" starts voice N (of a group); "|" is ignored
//   end
//   section NAME LENGTH                          LENGTH: rows, "16b" bars of 16 rows, or "14b8"
//       CHANNEL-OR-GROUP ITEM... [fade=FROM:TO]  ITEM: PHRASE[+N|-N|~N][*K] or _ROWS (rest);
//   end                                          the items repeat to fill the section
//
// Tokens: "." nothing, "^" key off, "x" the phrase's note, "X" accented, "o" soft, or a note
// such as C-4 / F#3; then any of vNN (volume 0..64), !EPP (effect E = 0-9A-Z, PP hex) and last
// @NAME (instrument); "*K" at the end repeats the token K times.
#pragma once

#include <string>
#include <vector>

#include "tools/forge/music_synth.h"
#include "tools/forge/xm_writer.h"

struct ScoreInstrument {
    std::string name, kind;
    SynthParams synth;
    int volume = 64, panning = 128, fadeout = 0;
    XmEnvelope envelope;
    int vibrato[4] = {0, 0, 0, 0};  // type, sweep, depth, rate
    int line = 0;
};

struct ScoreEvent {
    int note = 0;        // 0 none, 1..96, kXmKeyOff
    int instrument = 0;  // 1-based, 0 none
    int volume = -1;     // -1 none, 0..64
    int effect = -1, param = 0;
};

struct ScorePhrase {
    std::string name;
    int rows = 0;
    std::vector<std::vector<ScoreEvent>> voices;  // [voice][row]
    int line = 0;
};

struct ScoreChannel {
    std::string name;
    int echoOf = -1;          // source channel of an echo, -1 for a played channel
    int delay = 0, percent = 100;
    int echoInstrument = 0;   // 1-based; 0 keeps the source's
};

struct ScoreItem {
    int phrase = -1;  // -1: a rest of `rows`
    int rows = 0;
    int semitones = 0, degrees = 0;
};

struct ScoreLine {
    std::vector<int> channels;
    std::vector<ScoreItem> items;
    int fadeFrom = 100, fadeTo = 100;
    int line = 0;
};

struct ScoreSection {
    std::string name;
    int rows = 0;
    std::vector<ScoreLine> lines;
    int line = 0;
};

struct Score {
    std::string title;
    int tonic = 0;                 // pitch class, 0 = C
    std::vector<int> scale;        // seven pitch classes above the tonic
    std::vector<int> allowed;      // extra pitch classes (absolute)
    std::vector<ScoreInstrument> instruments;
    std::vector<ScoreChannel> channels;
    std::vector<std::pair<std::string, std::vector<int>>> groups;
    std::vector<ScorePhrase> phrases;
    std::vector<ScoreSection> sections;
};

// Parses a score. Errors read "NAME:LINE: reason".
bool ParseScore(const std::string& text, const std::string& name, Score& out, std::string& error);

// Moves a note by scale degrees of the score's key; a note outside the scale keeps its
// distance above the scale note below it.
int TransposeDegrees(const Score& score, int note, int degrees);

struct ScoreGrid {
    int rows = 0, channels = 0;
    std::vector<XmCell> cells;  // rows * channels
    std::vector<std::pair<int, std::string>> sectionStarts;  // (row, section name)
    XmCell& At(int row, int channel) { return cells[static_cast<size_t>(row) * channels + channel]; }
};

// Lays the sections out row by row, fills echo channels, ends notes of channels a section
// leaves out, and checks the key. Fails when a note leaves 1..96 after transposing.
bool ArrangeScore(const Score& score, ScoreGrid& grid, std::string& error);

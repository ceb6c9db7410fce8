// Instrument synthesis for the forge's modules: drums, noise risers and oscillator tones,
// rendered at 44100 Hz with integer arithmetic only (same bytes on every build) into 16-bit
// samples, with the XM tuning that makes the score's notes sound at their pitch.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr int kSynthRate = 44100;

// Parameters as written in the score: name -> value text (whole numbers, note names, words).
using SynthParams = std::map<std::string, std::string>;

struct SynthSample {
    std::vector<int16_t> data;
    int loopStart = 0, loopLength = 0;  // loopLength 0: one-shot
    int relativeNote = 0, finetune = 0; // XM tuning: the score's notes sound at concert pitch
};

// Kinds: kick, snare, clap, hat, crash, riser, tone. Unknown kinds or parameters, and values
// out of range, fail with a reason naming the parameter.
bool SynthesizeSample(const std::string& kind, const SynthParams& params, SynthSample& out,
                      std::string& error);

// XM note number (1 = C-0 .. 96 = B-7) from "C-4", "C#4"; 0 when the text is not a note.
int ParseNoteName(const std::string& text);

// sin(2 pi phase / 2^32) in Q30, from an integer-built table with linear interpolation.
int32_t SinQ30(uint32_t phase);

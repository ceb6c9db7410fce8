// Instrument synthesis: the integer sine, every kind's sample, seamless loops and tuning.
#include "tools/forge/music_synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The frequency at which XM plays a sample at `note`, from its relative note and finetune.
double PlaybackRate(const SynthSample& s, int note) {
    // Traced: note 49 with relativeNote 0 and finetune 0 gives exactly 8363 Hz. Each step of note
    // or relativeNote is one semitone, a factor of 2^(1/12). Finetune counts 1/128 of a semitone,
    // so finetune 64 adds half a semitone.
    return 8363.0 * std::pow(2.0, (note - 49 + s.relativeNote + s.finetune / 128.0) / 12.0);
}

TEST(MusicSynth, IntegerSineFollowsSine) {
    const double pi = 3.14159265358979323846;
    double worst = 0;
    for (uint32_t i = 0; i < 4096; ++i) {
        // 1048573 is 2^20 − 3, so the 4096 phases cover just under one turn (4096 × 1048573 = 2^32
        // − 12288) while their low bits vary instead of staying zero.
        uint32_t phase = i * 1048573u;
        double want = std::sin(2.0 * pi * phase / 4294967296.0);
        // Dividing by 2^30 puts SinQ30 on the scale of std::sin; the 2e-6 bound below is about
        // 2147 units of SinQ30's own scale.
        worst = std::max(worst, std::abs(SinQ30(phase) / 1073741824.0 - want));
    }
    EXPECT_LT(worst, 2e-6);
    // A quarter turn is 0x40000000 and three quarters is 0xC0000000, so these pin the peak and
    // trough at ±2^30, within 100 units.
    EXPECT_EQ(SinQ30(0), 0);
    EXPECT_NEAR(SinQ30(0x40000000u), 1 << 30, 100);
    EXPECT_NEAR(SinQ30(0xC0000000u), -(1 << 30), 100);
}

TEST(MusicSynth, NoteNames) {
    const std::pair<const char*, int> cases[] = {{"C-0", 1},  {"C-4", 49}, {"A-4", 58}, {"F#3", 43},
                                                 {"B-7", 96}, {"C#5", 62}, {"H-4", 0},  {"C-8", 0},
                                                 {"C4", 0},   {"c-4", 0},  {"Db4", 0},  {"", 0}};
    // As the cases show, a note name is an upper-case letter, '-' or '#', and an octave from 0 to
    // 7, numbered 1 + 12 × octave + semitone: A-4 is 1 + 48 + 9 = 58. C-8 (which would be 97),
    // lower case, flats, a missing separator and the empty string all give 0.
    for (auto [text, note] : cases) EXPECT_EQ(ParseNoteName(text), note) << text;
}

TEST(MusicSynth, EveryKindMakesANormalisedSample) {
    const std::pair<const char*, SynthParams> cases[] = {
        {"kick", {{"len", "400"}}},
        {"snare", {}},
        {"clap", {{"bursts", "4"}}},
        {"hat", {{"decay", "30"}}},
        {"crash", {}},
        {"riser", {{"len", "1000"}, {"lo", "8000"}, {"hi", "400"}}},
        {"tone", {{"wave", "square"}, {"len", "300"}, {"loop", "0"}, {"decay", "100"}}},
    };
    for (const auto& [kind, params] : cases) {
        SynthSample s;
        std::string error;
        ASSERT_TRUE(SynthesizeSample(kind, params, s, error)) << kind << ": " << error;
        ASSERT_FALSE(s.data.empty()) << kind;
        int peak = 0;
        for (int16_t v : s.data) peak = std::max(peak, std::abs(int{v}));
        // Whatever the kind and parameters, the loudest sample in either polarity lands exactly on
        // 28000.
        EXPECT_EQ(peak, 28000) << kind;
        EXPECT_EQ(s.data.back(), 0) << kind << " ends on a step";
        EXPECT_EQ(s.loopLength, 0) << kind;
        // Drums play at 44100 Hz at C-4.
        if (std::string(kind) != "tone") {
            // One finetune step at 44100 Hz is about 20 Hz (44100 × (2^(1/1536) − 1)), so the
            // nearest relativeNote and finetune pair lands within about 10 Hz, inside the 30 Hz
            // allowed.
            EXPECT_NEAR(PlaybackRate(s, 49), 44100.0, 30.0) << kind;
        }
    }
    SynthSample kick;
    std::string error;
    ASSERT_TRUE(SynthesizeSample("kick", {{"len", "400"}}, kick, error));
    // len is in milliseconds at 44100 samples per second: 0.4 × 44100 = 17640.
    EXPECT_EQ(kick.data.size(), 17640u);
}

TEST(MusicSynth, SustainedTonesLoopSeamlessly) {
    const SynthParams cases[] = {
        {{"wave", "saw"}, {"voices", "5"}, {"detune", "30"}, {"root", "A-4"}},
        {{"wave", "pulse"}, {"pw", "20"}, {"cutoff", "800"}, {"reso", "80"}, {"fenv", "4000"}, {"fdecay", "60"}},
        {{"wave", "square"}, {"root", "E-2"}, {"sub", "50"}, {"cutoff", "300"}, {"drive", "40"}},
        {{"wave", "tri"}, {"chord", "0,3,7"}, {"voices", "2"}, {"detune", "8"}},
    };
    for (const SynthParams& p : cases) {
        SynthSample s;
        std::string error;
        ASSERT_TRUE(SynthesizeSample("tone", p, s, error)) << error;
        // With no loop parameter a tone sustains: a head of loopStart samples is followed by a
        // 65536-sample loop that runs to the very end of the data.
        ASSERT_EQ(s.loopLength, 65536);
        ASSERT_EQ(s.data.size(), static_cast<size_t>(s.loopStart) + s.loopLength);
        // Looping is seamless when the sample after the loop's end would be the one at its
        // start: the loop's last sample continues into data[loopStart] as it continued into
        // data[loopStart] from data[loopStart - 1].
        int before = s.data[s.loopStart - 1], last = s.data[s.loopStart + s.loopLength - 1];
        // 60 units is about 0.2% of the 28000 peak.
        EXPECT_LE(std::abs(before - last), 60) << "seam " << before << " vs " << last;
    }
}

TEST(MusicSynth, TonesSoundAtTheirNotes) {
    // A sine played at its root note must sound at that note's pitch: count its cycles.
    for (const char* root : {"A-3", "C-2", "F#5"}) {
        SynthSample s;
        std::string error;
        ASSERT_TRUE(SynthesizeSample("tone", {{"wave", "sine"}, {"root", root}}, s, error)) << error;
        int cycles = 0;
        // Counts rising crossings (negative to non-negative) over one pass of the loop; each cycle
        // of the sine gives exactly one.
        for (int i = s.loopStart; i < s.loopStart + s.loopLength; ++i) {
            // At the last sample, the next one is taken from loopStart, as a looping player would
            // play it.
            int a = s.data[i], b = s.data[i + 1 < static_cast<int>(s.data.size()) ? i + 1 : s.loopStart];
            if (a < 0 && b >= 0) ++cycles;
        }
        int rootNote = ParseNoteName(root);
        // The loop lasts 65536 / PlaybackRate seconds, so frequency = cycles × rate / 65536. For
        // example, 256 cycles at 44100 Hz is about 172 Hz.
        double hz = PlaybackRate(s, rootNote) * cycles / 65536.0;
        // Note 58 is A-4 at 440 Hz. So A-3 (46) wants 220 Hz, and F#5 (67) wants 440 × 2^(9/12) ≈
        // 740 Hz.
        double want = 440.0 * std::pow(2.0, (rootNote - 58) / 12.0);
        // The error in cents, 1200 × log2 of the ratio, must be within 2 cents.
        EXPECT_NEAR(1200.0 * std::log2(hz / want), 0.0, 2.0) << root << ": " << hz << " Hz";
    }
}

TEST(MusicSynth, RefusesUnknownKindsAndParameters) {
    const std::tuple<const char*, SynthParams, const char*> cases[] = {
        {"flute", {}, "unknown instrument kind 'flute'"},
        {"kick", {{"f00", "100"}}, "unknown parameter f00"},
        {"kick", {{"f0", "10"}}, "f0=10 must be a whole number 20..4000"},
        {"snare", {{"len", "1.5"}}, "len=1.5"},
        {"tone", {{"wave", "noise"}}, "wave=noise"},
        {"tone", {{"root", "X-4"}}, "root=X-4 is not a note"},
        {"tone", {{"chord", "0,3,,7"}}, "chord=0,3,,7"},
        {"tone", {{"voices", "10"}}, "voices=10"},
    };
    for (const auto& [kind, params, why] : cases) {
        SynthSample s;
        std::string error;
        // Each case must fail, and its error must contain the quoted text. f00 is unknown, while
        // f0 is known but outside its 20..4000 range.
        EXPECT_FALSE(SynthesizeSample(kind, params, s, error)) << kind;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

}  // namespace

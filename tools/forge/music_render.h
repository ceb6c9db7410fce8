// Listening to forged modules: rendering through libxmp as the show's player does, the
// figures the forge reports (sample peak, integrated loudness) and WAV output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RenderedModule {
    std::vector<int16_t> pcm;  // interleaved stereo
    int rate = 44100;
    double seconds = 0.0;      // libxmp's own figure for one pass of the order list
};

// Plays the module from its first order until the order list ends (the first loop back),
// with its sync commands cleared, at `rate` Hz, full stereo separation and linear
// interpolation, as the show's music kit plays it.
bool RenderModule(const std::vector<uint8_t>& bytes, int rate, RenderedModule& out, std::string& error);

// Integrated loudness in LUFS (ITU-R BS.1770-4: K-weighting, 400 ms blocks with 75 % overlap,
// absolute gate -70 LUFS, relative gate -10 LU) of interleaved stereo at `rate` Hz.
double IntegratedLoudness(const std::vector<int16_t>& stereo, int rate);

// Largest absolute sample value, 0..32768.
int PeakSample(const std::vector<int16_t>& pcm);

bool WriteWav(const std::string& path, const std::vector<int16_t>& stereo, int rate, std::string& error);

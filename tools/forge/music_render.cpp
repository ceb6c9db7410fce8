// libxmp rendering, loudness measurement and WAV writing for the forge's modules.
#include "tools/forge/music_render.h"

#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "runtime/xmsync.h"

// Parses the sync commands first, so StripSyncEffects knows where they sit. libxmp then plays a
// copy without them, and the module bytes themselves are not changed.
bool RenderModule(const std::vector<uint8_t>& bytes, int rate, RenderedModule& out, std::string& error) {
    out = RenderedModule{};
    out.rate = rate;
    XmSyncMap map;
    if (!ReadXmSync(bytes.data(), bytes.size(), map, error)) return false;
    std::vector<uint8_t> silent = StripSyncEffects(bytes.data(), bytes.size(), map);
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, silent.data(), static_cast<long>(silent.size())) != 0) {
        xmp_free_context(ctx);
        error = "libxmp could not load the module";
        return false;
    }
    // Flags 0 ask libxmp for its default output, 16-bit signed interleaved stereo, which the
    // int16_t reads below rely on.
    bool ok = xmp_start_player(ctx, rate, 0) == 0;
    if (ok) {
        // A mix of 100 gives full stereo separation.
        xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
        xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
        xmp_frame_info info;
        // At most 256 orders of 256 rows of 31 ticks: anything longer is a fault.
        for (long ticks = 0; ticks < 256L * 256 * 31; ++ticks) {
            if (xmp_play_frame(ctx) != 0) break;
            xmp_get_frame_info(ctx, &info);
            // loop_count becomes positive once the player has wrapped back to the start. The frame
            // that wrapped is not kept, so the render is exactly one pass.
            if (info.loop_count > 0) break;
            const int16_t* s = static_cast<const int16_t*>(info.buffer);
            // buffer_size counts bytes, so halving it gives the number of int16 samples, left and
            // right interleaved.
            out.pcm.insert(out.pcm.end(), s, s + info.buffer_size / 2);
            out.seconds = info.total_time / 1000.0;
        }
        xmp_end_player(ctx);
    } else {
        error = "libxmp could not start the player";
    }
    // The module is released whether or not the player started.
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return ok;
}

namespace {

// A biquad in transposed direct form II with a0 already divided out. z1 and z2 carry the state
// from sample to sample, so each channel needs its own instance.
struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double Run(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages of BS.1770 (a high shelf near 1.7 kHz, a high-pass near 38 Hz)
// for any sample rate.
void KWeighting(int rate, Biquad& shelf, Biquad& highPass) {
    const double pi = 3.14159265358979323846;
    // Bilinear transform with the corner frequency prewarped by k = tan(π·f/rate), so the curve
    // holds at any sample rate, not only at 48 kHz.
    double k = std::tan(pi * 1681.974450955533 / rate);
    double q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    // The high-pass numerator is the unscaled 1, −2, 1. Only the denominator terms are divided by
    // a0.
    highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

}  // namespace

double IntegratedLoudness(const std::vector<int16_t>& stereo, int rate) {
    size_t frames = stereo.size() / 2;
    // Left and right each have weight 1, so their K-weighted squares simply add frame by frame.
    std::vector<double> power(frames, 0.0);  // K-weighted squares, summed over both channels
    for (int ch = 0; ch < 2; ++ch) {
        // Each channel starts from fresh filter state, so one channel's history never leaks into
        // the other.
        Biquad shelf{}, hp{};
        KWeighting(rate, shelf, hp);
        for (size_t i = 0; i < frames; ++i) {
            double y = hp.Run(shelf.Run(stereo[2 * i + ch] / 32768.0));
            power[i] += y * y;
        }
    }
    // Blocks are 400 ms long with a 100 ms step, which is 75 % overlap. At 44100 Hz that is 17640
    // frames per block and a 4410-frame step. A render shorter than one block gives no blocks at
    // all.
    size_t block = static_cast<size_t>(rate) * 4 / 10, step = block / 4;
    std::vector<double> blocks;
    for (size_t start = 0; start + block <= frames; start += step) {
        double sum = 0.0;
        for (size_t i = start; i < start + block; ++i) sum += power[i];
        blocks.push_back(sum / block);
    }
    auto loudness = [](double z) { return -0.691 + 10.0 * std::log10(z); };
    double sum = 0.0;
    int count = 0;
    // Absolute gate: blocks at −70 LUFS or quieter, and silent blocks (z = 0, whose log would be
    // −∞), are dropped.
    for (double z : blocks)
        if (z > 0 && loudness(z) > -70.0) sum += z, ++count;
    // Returns −∞ for silence or for too little audio to fill a block.
    if (count == 0) return -HUGE_VAL;
    // The relative gate lies 10 LU below the loudness of the mean power of the blocks that passed
    // the first gate.
    double relative = loudness(sum / count) - 10.0;
    sum = 0.0;
    count = 0;
    // At least one gated block has power at or above their mean, so it passes the relative gate
    // and `count` is never zero here.
    for (double z : blocks)
        if (z > 0 && loudness(z) > -70.0 && loudness(z) > relative) sum += z, ++count;
    return loudness(sum / count);
}

// Works in int, so the value −32768 gives 32768 instead of overflowing int16_t.
int PeakSample(const std::vector<int16_t>& pcm) {
    int peak = 0;
    for (int16_t v : pcm) peak = std::max(peak, std::abs(int{v}));
    return peak;
}

// Builds the whole file in memory. Values are written low byte first by shifting, so the
// little-endian RIFF layout holds on any host.
bool WriteWav(const std::string& path, const std::vector<int16_t>& stereo, int rate, std::string& error) {
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto put16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * 2);
    tag("RIFF");
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the fmt chunk and
    // 8 of the data header, 36 in all, plus the samples.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(2);
    put32(static_cast<uint32_t>(rate));
    // Byte rate is rate × 4 and block align is 4, from 2 channels of 2 bytes each.
    put32(static_cast<uint32_t>(rate) * 4);
    put16(4);
    put16(16);
    tag("data");
    put32(dataBytes);
    // The uint16_t cast keeps the two's-complement bits, so negative samples are written
    // correctly.
    for (int16_t v : stereo) put16(static_cast<uint16_t>(v));
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()))) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

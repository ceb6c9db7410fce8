// Integer synthesis of drums, risers and oscillator tones into XM samples.
#include "tools/forge/music_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

constexpr int64_t kOne = int64_t{1} << 30;  // 1.0 in Q30
constexpr int kLoop = 65536;                 // loop length of sustained tones: phase step = cycles << 16
constexpr int kPeak = 28000;                 // every sample is normalised to this peak (-1.4 dBFS)

// sin(x) for x = 0 .. pi/2 in Q30, Taylor series to x^11 in Horner form (error < 1e-7).
int64_t TaylorSinQ30(int64_t x) {
    int64_t x2 = x * x >> 30;
    int64_t t = kOne - x2 / 110;
    for (int d : {72, 42, 20, 6}) t = kOne - (x2 * t >> 30) / d;
    return x * t >> 30;
}

struct SineTable {
    int32_t v[4097];  // one turn, Q30, with a guard entry
    SineTable() {
        constexpr int64_t kHalfPiQ30 = 1686629713;  // pi/2 * 2^30
        for (int i = 0; i <= 1024; ++i) {
            int32_t s = static_cast<int32_t>(TaylorSinQ30(kHalfPiQ30 * i / 1024));
            v[i] = s;
            v[2048 - i] = s;
            v[2048 + i] = -s;
            v[4096 - i] = -s;
        }
        v[4096] = v[0];
    }
};

const SineTable& Sine() {
    static const SineTable table;
    return table;
}

// White noise, Q15 (-32768..32767), from a 32-bit linear congruential generator.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    int32_t Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<int32_t>(state >> 16) - 32768;
    }
};

// Exponential decay from 1.0 (Q30) with time constant `ms`: level *= 1 - 1/n per sample.
struct Decay {
    int64_t level = kOne, mul = 0;
    explicit Decay(int ms) {
        int64_t n = std::max<int64_t>(1, int64_t{ms} * kSynthRate / 1000);
        mul = kOne - kOne / n;
    }
    int64_t Step() {
        int64_t now = level;
        level = level * mul >> 30;
        return now;
    }
};

int MsToSamples(int ms) { return static_cast<int>(int64_t{ms} * kSynthRate / 1000); }

// Chamberlin state-variable filter, run twice per sample (88.2 kHz) for stability up to
// 16 kHz. State in Q8 of the sample unit; coefficients f and q in Q16.
struct Svf {
    int64_t low = 0, band = 0, high = 0;
    int64_t f = 0, q = 0;
    void Set(int cutoffHz, int resoPercent) {
        cutoffHz = std::clamp(cutoffHz, 20, 16000);
        // f = 2 sin(pi fc / (2 rate)): the phase fc / (4 rate) of a turn, in 2^32 units.
        uint32_t phase = static_cast<uint32_t>((int64_t{cutoffHz} << 30) / kSynthRate);
        f = (int64_t{2} * SinQ30(phase)) >> 14;
        q = 92682 - int64_t{87000} * std::clamp(resoPercent, 0, 95) / 100;  // 1/Q: 1.41 .. 0.15
    }
    void Run(int32_t in) {
        int64_t x = int64_t{in} << 8;
        for (int pass = 0; pass < 2; ++pass) {
            low += f * band >> 16;
            high = x - low - (q * band >> 16);
            band += f * high >> 16;
        }
    }
    int32_t Low() const { return static_cast<int32_t>(low >> 8); }
    int32_t Band() const { return static_cast<int32_t>(band >> 8); }
    int32_t High() const { return static_cast<int32_t>(high >> 8); }
};

// Soft clip with gain 1 + drive/25: y = u - 4u^3/27 for |u| <= 1.5, else +-1 (Q15).
int32_t Drive(int64_t x, int drivePercent) {
    if (drivePercent <= 0) return static_cast<int32_t>(x);
    int64_t u = x * (25 + drivePercent) / 25;
    u = std::clamp<int64_t>(u, -49152, 49152);
    return static_cast<int32_t>(u - 4 * u * u * u / (27 * (int64_t{1} << 30)));
}

// 2^(s/12) in Q16 for s = 0..24 semitones.
constexpr int64_t kSemitoneQ16[25] = {
    65536,  69433,  73562,  77936,  82570,  87480,  92682,  98193,  104032, 110218,
    116772, 123715, 131072, 138866, 147123, 155872, 165140, 174960, 185364, 196386,
    208064, 220436, 233544, 247431, 262144};

// Reads and checks the parameters a generator knows; anything left over is an error.
class Params {
public:
    Params(const SynthParams& p, std::string& error) : p_(p), error_(error) {}
    int Int(const std::string& key, int def, int lo, int hi) {
        used_.insert(key);
        auto it = p_.find(key);
        if (it == p_.end()) return def;
        char* end = nullptr;
        long v = std::strtol(it->second.c_str(), &end, 10);
        if (it->second.empty() || *end != 0 || v < lo || v > hi) {
            Fail(key + "=" + it->second + " must be a whole number " + std::to_string(lo) + ".." +
                 std::to_string(hi));
            return def;
        }
        return static_cast<int>(v);
    }
    int Note(const std::string& key, int def) {
        used_.insert(key);
        auto it = p_.find(key);
        if (it == p_.end()) return def;
        int n = ParseNoteName(it->second);
        if (n == 0) Fail(key + "=" + it->second + " is not a note such as C-4 or F#3");
        return n ? n : def;
    }
    std::string Word(const std::string& key, const std::string& def, std::initializer_list<const char*> allowed) {
        used_.insert(key);
        auto it = p_.find(key);
        if (it == p_.end()) return def;
        for (const char* a : allowed)
            if (it->second == a) return it->second;
        Fail(key + "=" + it->second + " is not one of the known choices");
        return def;
    }
    std::vector<int> List(const std::string& key, int lo, int hi) {
        used_.insert(key);
        std::vector<int> values;
        auto it = p_.find(key);
        if (it == p_.end()) return values;
        size_t pos = 0;
        const std::string& s = it->second;
        while (pos <= s.size()) {
            size_t comma = s.find(',', pos);
            std::string item = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            char* end = nullptr;
            long v = std::strtol(item.c_str(), &end, 10);
            if (item.empty() || *end != 0 || v < lo || v > hi) {
                Fail(key + "=" + s + " must list whole numbers " + std::to_string(lo) + ".." + std::to_string(hi));
                return {};
            }
            values.push_back(static_cast<int>(v));
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
        return values;
    }
    bool Done() {
        for (const auto& [key, value] : p_)
            if (!used_.count(key)) Fail("unknown parameter " + key);
        return ok_;
    }

private:
    void Fail(const std::string& why) {
        if (ok_) error_ = why;
        ok_ = false;
    }
    const SynthParams& p_;
    std::string& error_;
    std::set<std::string> used_;
    bool ok_ = true;
};

// Phase step per sample for a frequency in Q16 Hz.
uint32_t StepQ16(int64_t hzQ16) { return static_cast<uint32_t>(hzQ16 * 65536 / kSynthRate); }

// Linear fade over the last `ms` of a one-shot, so it never ends on a step.
void FadeOut(std::vector<int32_t>& s, int ms) {
    int n = std::min<int>(MsToSamples(ms), static_cast<int>(s.size()));
    size_t start = s.size() - n;
    for (int i = 0; i < n; ++i) s[start + i] = static_cast<int32_t>(int64_t{s[start + i]} * (n - 1 - i) / n);
}

// Kick (and zaps, toms): a sine falling exponentially from f0 to f1, a noise click, drive.
bool Kick(Params& p, std::vector<int32_t>& out) {
    int f0 = p.Int("f0", 160, 20, 4000), f1 = p.Int("f1", 45, 20, 4000);
    int pdecay = p.Int("pdecay", 35, 1, 2000), decay = p.Int("decay", 300, 1, 5000);
    int hold = p.Int("hold", 0, 0, 1000), click = p.Int("click", 30, 0, 100);
    int drive = p.Int("drive", 30, 0, 100), len = p.Int("len", 500, 10, 5000);
    if (!p.Done()) return false;
    out.assign(MsToSamples(len), 0);
    Decay pitch(pdecay), amp(decay), clickEnv(3);
    Noise noise(0x4B1C);
    Svf clickFilter;
    clickFilter.Set(5000, 0);
    uint32_t phase = 0;
    int holdSamples = MsToSamples(hold);
    for (size_t n = 0; n < out.size(); ++n) {
        int64_t hz = (int64_t{f1} << 16) + (((int64_t{f0} - f1) << 16) * pitch.Step() >> 30);
        phase += StepQ16(hz);
        int64_t a = static_cast<int>(n) < holdSamples ? kOne : amp.Step();
        int64_t body = (int64_t{SinQ30(phase)} >> 15) * a >> 30;
        clickFilter.Run(noise.Next());
        int64_t c = int64_t{clickFilter.Low()} * clickEnv.Step() >> 30;
        out[n] = Drive(body + c * click / 100, drive);
    }
    FadeOut(out, 5);
    return true;
}

// Snare: two decaying sines (tone, tone x 1.6) and band-passed noise.
bool Snare(Params& p, std::vector<int32_t>& out) {
    int tone = p.Int("tone", 185, 40, 2000), tdecay = p.Int("tdecay", 45, 1, 2000);
    int ncut = p.Int("ncut", 1800, 100, 16000), ndecay = p.Int("ndecay", 160, 1, 4000);
    int mix = p.Int("mix", 40, 0, 100), drive = p.Int("drive", 20, 0, 100);
    int len = p.Int("len", 400, 10, 5000);
    if (!p.Done()) return false;
    out.assign(MsToSamples(len), 0);
    Decay tEnv(tdecay), nEnv(ndecay);
    Noise noise(0x5A4E);
    Svf band;
    band.Set(ncut, 10);
    uint32_t p1 = 0, p2 = 0;
    for (size_t n = 0; n < out.size(); ++n) {
        p1 += StepQ16(int64_t{tone} << 16);
        p2 += StepQ16((int64_t{tone} << 16) * 8 / 5);
        int64_t t = (int64_t{SinQ30(p1)} + SinQ30(p2) / 2) >> 15;
        t = t * tEnv.Step() >> 30;
        band.Run(noise.Next());
        int64_t nz = (int64_t{band.Band()} + band.High() / 2) * nEnv.Step() >> 30;
        out[n] = Drive((t * mix + nz * (100 - mix)) / 100, drive);
    }
    FadeOut(out, 5);
    return true;
}

// Clap: band-passed noise in a few quick bursts, then a decaying tail.
bool Clap(Params& p, std::vector<int32_t>& out) {
    int cut = p.Int("cut", 1200, 100, 16000), decay = p.Int("decay", 150, 1, 4000);
    int bursts = p.Int("bursts", 3, 1, 8), spacing = p.Int("spacing", 10, 1, 100);
    int len = p.Int("len", 450, 10, 5000);
    if (!p.Done()) return false;
    out.assign(MsToSamples(len), 0);
    Noise noise(0xC1A9);
    Svf band;
    band.Set(cut, 30);
    int step = MsToSamples(spacing);
    std::vector<Decay> env;
    for (int b = 0; b <= bursts; ++b) env.emplace_back(b < bursts ? 4 : decay);
    for (size_t n = 0; n < out.size(); ++n) {
        band.Run(noise.Next());
        int64_t level = 0;
        for (int b = 0; b <= bursts; ++b)
            if (static_cast<int>(n) >= b * step) level += env[b].Step();
        out[n] = static_cast<int32_t>(int64_t{band.Band()} * std::min(level, kOne) >> 30);
    }
    FadeOut(out, 5);
    return true;
}

// Hats and cymbals: six square waves at inharmonic ratios plus noise, high-passed, decaying.
bool Metal(Params& p, std::vector<int32_t>& out, int defCut, int defDecay, int defLen, int defMetal) {
    int cut = p.Int("cut", defCut, 500, 16000), decay = p.Int("decay", defDecay, 1, 8000);
    int metal = p.Int("metal", defMetal, 0, 100), tune = p.Int("tune", 100, 25, 400);
    int len = p.Int("len", defLen, 10, 8000);
    if (!p.Done()) return false;
    static const int kRatios[6] = {2053, 3044, 3696, 5227, 5400, 8000};  // 0.1 Hz
    out.assign(MsToSamples(len), 0);
    Noise noise(0x4A7);
    Svf high1, high2;
    high1.Set(cut, 20);
    high2.Set(cut, 20);
    uint32_t phase[6] = {0, 0, 0, 0, 0, 0};
    Decay env(decay), attack(1);
    for (size_t n = 0; n < out.size(); ++n) {
        int64_t m = 0;
        for (int i = 0; i < 6; ++i) {
            phase[i] += StepQ16((int64_t{kRatios[i]} * tune << 16) / 1000);
            m += (phase[i] & 0x80000000u) ? -5000 : 5000;
        }
        int64_t x = (m * metal + int64_t{noise.Next()} * (100 - metal)) / 100;
        high1.Run(static_cast<int32_t>(x));
        high2.Run(high1.High());
        out[n] = static_cast<int32_t>(int64_t{high2.High()} * env.Step() >> 30);
    }
    FadeOut(out, std::min(20, len / 4));
    return true;
}

// Riser: noise through a resonant band-pass sweeping exponentially from lo to hi Hz, rising in level.
bool Riser(Params& p, std::vector<int32_t>& out) {
    int lo = p.Int("lo", 300, 50, 16000), hi = p.Int("hi", 9000, 50, 16000);
    int reso = p.Int("reso", 50, 0, 95), len = p.Int("len", 3840, 100, 20000);
    if (!p.Done()) return false;
    out.assign(MsToSamples(len), 0);
    Noise noise(0x715E);
    Svf band;
    int64_t total = static_cast<int64_t>(out.size());
    // Cutoff lo * (hi/lo)^(n/total), by integer interpolation of the semitone table in
    // 1/64-semitone steps; a falling sweep (hi < lo) runs the same steps downwards.
    int64_t span = std::llround(std::log2(double(std::max(hi, lo)) / std::min(hi, lo)) * 12 * 64);
    for (int64_t n = 0; n < total; ++n) {
        int64_t at = span * n / total;  // 1/64 semitones above lo
        if (hi < lo) at = span - at;
        int64_t hz = int64_t{std::min(hi, lo)} << 16;
        for (int64_t oct = at / (12 * 64); oct > 0; --oct) hz *= 2;
        int64_t rest = at % (12 * 64);
        int64_t semi = rest / 64, frac = rest % 64;
        int64_t ratio = kSemitoneQ16[semi] + (kSemitoneQ16[semi + 1] - kSemitoneQ16[semi]) * frac / 64;
        hz = (hz * ratio >> 16) >> 16;
        if ((n & 31) == 0) band.Set(static_cast<int>(hz), reso);
        band.Run(noise.Next());
        out[n] = static_cast<int32_t>(int64_t{band.Band()} * (n + 1) / total);
    }
    FadeOut(out, 10);
    return true;
}

// One cycle of a band-limited wave, 2048 points, peak 2^23. Harmonics above two thirds of
// `harmonics` are tapered linearly to soften the band edge.
std::vector<int32_t> WaveTable(const std::string& wave, int harmonics) {
    std::vector<int64_t> acc(2048, 0);
    int top = wave == "sine" ? 1 : harmonics;
    for (int h = 1; h <= top; ++h) {
        bool odd = h % 2 == 1;
        if ((wave == "square" || wave == "tri") && !odd) continue;
        int64_t a = wave == "tri" ? (int64_t{1} << 24) / (int64_t{h} * h) : (int64_t{1} << 24) / h;
        if (wave == "tri" && h % 4 == 3) a = -a;
        int knee = std::max(1, 2 * top / 3);
        if (h > knee) a = a * (top + 1 - h) / (top + 1 - knee);
        for (int i = 0; i < 2048; ++i) {
            uint32_t phase = static_cast<uint32_t>(h) * static_cast<uint32_t>(i) << 21;
            acc[i] += a * SinQ30(phase) >> 20;
        }
    }
    int64_t peak = 1;
    for (int64_t v : acc) peak = std::max(peak, std::abs(v));
    std::vector<int32_t> table(2049);
    for (int i = 0; i < 2048; ++i) table[i] = static_cast<int32_t>(acc[i] * (int64_t{1} << 23) / peak);
    table[2048] = table[0];
    return table;
}

int32_t TableAt(const std::vector<int32_t>& t, uint32_t phase) {
    uint32_t i = phase >> 21;
    int64_t frac = (phase >> 5) & 0xFFFF;
    return static_cast<int32_t>(t[i] + ((t[i + 1] - int64_t{t[i]}) * frac >> 16));
}

// Cycles per 65536 samples of a note's fundamental at 44100 Hz.
int64_t CyclesFor(int note) {
    double hz = 440.0 * std::pow(2.0, (note - 58) / 12.0);  // XM note 58 = A-4
    return std::max<int64_t>(1, std::llround(hz * kLoop / kSynthRate));
}

// Oscillator tone: detuned voices (and chord tones) of a band-limited wave, a sub octave, a
// resonant low-pass with a decaying envelope on its cutoff, drive. Sustained tones loop over
// exactly 65536 samples, in which every oscillator runs a whole number of cycles, once the
// filter envelope has settled; one-shots decay instead.
bool Tone(Params& p, std::vector<int32_t>& out, int& loopStart, int& loopLength, int64_t& cycles) {
    std::string wave = p.Word("wave", "saw", {"saw", "square", "tri", "sine", "pulse"});
    int pw = p.Int("pw", 25, 5, 50);
    int root = p.Note("root", ParseNoteName("C-4")), top = p.Note("top", 0);
    int voices = p.Int("voices", 1, 1, 9), detune = p.Int("detune", 0, 0, 100);
    int sub = p.Int("sub", 0, 0, 100);
    std::vector<int> chord = p.List("chord", 0, 24);
    int cutoff = p.Int("cutoff", 0, 0, 16000), reso = p.Int("reso", 0, 0, 95);
    int fenv = p.Int("fenv", 0, 0, 16000), fdecay = p.Int("fdecay", 100, 1, 5000);
    int drive = p.Int("drive", 0, 0, 100), attack = p.Int("attack", 2, 1, 5000);
    int loop = p.Int("loop", 1, 0, 1), len = p.Int("len", 600, 10, 10000);
    int decay = p.Int("decay", 0, 0, 10000), seed = p.Int("seed", 1, 0, 1000000);
    if (!p.Done()) return false;
    if (chord.empty()) chord.push_back(0);
    if (top == 0) top = root + 12;
    if (top < root) top = root;

    cycles = CyclesFor(root);
    if (sub > 0 && cycles % 2) ++cycles;  // the sub octave needs a whole number of cycles too
    double topHz = 440.0 * std::pow(2.0, (top - 58) / 12.0) *
                   std::pow(2.0, (*std::max_element(chord.begin(), chord.end())) / 12.0);
    int harmonics = std::clamp(static_cast<int>(15000.0 / topHz), 1, 1000);
    std::vector<int32_t> table = WaveTable(wave == "pulse" ? "saw" : wave, harmonics);
    std::vector<int32_t> subTable = WaveTable("sine", 1);

    // Voices spread evenly over +-detune/2 cents; 1731 ~ 1200 / ln 2 turns cents into ratios.
    struct Voice {
        uint32_t phase, step;
    };
    std::vector<Voice> osc;
    Noise start(static_cast<uint32_t>(seed) * 2654435761u + 1);
    for (int c : chord) {
        int64_t k = cycles * kSemitoneQ16[c] >> 16;
        for (int v = 0; v < voices; ++v) {
            int cents = voices > 1 ? detune * (2 * v - (voices - 1)) / (2 * (voices - 1)) : 0;
            int64_t kv = k + (k * cents + (cents >= 0 ? 865 : -865)) / 1731;
            osc.push_back({static_cast<uint32_t>(start.Next()) << 16, static_cast<uint32_t>(kv << 16)});
        }
    }
    uint32_t subPhase = 0, subStep = static_cast<uint32_t>((cycles / 2) << 16);
    uint32_t pwPhase = static_cast<uint32_t>((int64_t{pw} << 32) / 100);

    int settle = fenv > 0 ? fdecay * 7 + 60 : 60;
    int pre = MsToSamples(std::max(attack, settle));
    int total = loop ? pre + kLoop : MsToSamples(len);
    out.assign(total, 0);
    Svf filter;
    Decay fEnv(fdecay), aEnv(std::max(decay, 1));
    int attackSamples = MsToSamples(attack);
    for (int n = 0; n < total; ++n) {
        int64_t sum = 0;
        for (Voice& o : osc) {
            sum += TableAt(table, o.phase);
            if (wave == "pulse") sum -= TableAt(table, o.phase + pwPhase);
            o.phase += o.step;
        }
        int64_t x = (sum / static_cast<int64_t>(osc.size())) >> 8;  // Q15
        if (sub > 0) x += (int64_t{TableAt(subTable, subPhase)} >> 8) * sub / 100;
        subPhase += subStep;
        if (cutoff > 0) {
            int64_t e = fEnv.Step();
            if (e < kOne / 1000) e = fEnv.level = 0;  // the envelope ends: constant cutoff in the loop
            filter.Set(static_cast<int>(cutoff + (int64_t{fenv} * e >> 30)), reso);
            filter.Run(static_cast<int32_t>(x));
            x = filter.Low();
        }
        x = Drive(x, drive);
        if (n < attackSamples) x = x * n / attackSamples;
        if (!loop && decay > 0) x = x * aEnv.Step() >> 30;
        out[n] = static_cast<int32_t>(x);
    }
    if (loop) {
        loopStart = pre;
        loopLength = kLoop;
    } else {
        FadeOut(out, 3);
    }
    return true;
}

// Tuning that plays a sample whose fundamental runs `cycles` per 65536 samples at concert
// pitch: note n at 8363 * 2^((n - 49 + rel + fine/128) / 12) Hz with C-4 = 261.6256 Hz.
void Tune(double semitonesAboveC4Rate, SynthSample& out) {
    int64_t t = std::llround(semitonesAboveC4Rate * 128);
    int64_t rel = t >= 0 ? t / 128 : -((-t + 127) / 128);
    out.relativeNote = static_cast<int>(rel);
    out.finetune = static_cast<int>(t - rel * 128);
}

}  // namespace

int32_t SinQ30(uint32_t phase) {
    const SineTable& t = Sine();
    uint32_t i = phase >> 20;
    int64_t frac = (phase >> 4) & 0xFFFF;
    return static_cast<int32_t>(t.v[i] + ((t.v[i + 1] - int64_t{t.v[i]}) * frac >> 16));
}

int ParseNoteName(const std::string& text) {
    static const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (text.size() != 3 || text[2] < '0' || text[2] > '7') return 0;
    for (int i = 0; i < 12; ++i)
        if (text.compare(0, 2, kNames[i]) == 0) return (text[2] - '0') * 12 + i + 1;
    return 0;
}

bool SynthesizeSample(const std::string& kind, const SynthParams& params, SynthSample& out,
                      std::string& error) {
    out = SynthSample{};
    Params p(params, error);
    std::vector<int32_t> buf;
    bool ok = false;
    int64_t cycles = 0;
    if (kind == "kick") ok = Kick(p, buf);
    else if (kind == "snare") ok = Snare(p, buf);
    else if (kind == "clap") ok = Clap(p, buf);
    else if (kind == "hat") ok = Metal(p, buf, 7500, 40, 300, 50);
    else if (kind == "crash") ok = Metal(p, buf, 4500, 700, 3000, 30);
    else if (kind == "riser") ok = Riser(p, buf);
    else if (kind == "tone") ok = Tone(p, buf, out.loopStart, out.loopLength, cycles);
    else {
        error = "unknown instrument kind '" + kind + "'";
        return false;
    }
    if (!ok) return false;
    int64_t peak = 1;
    for (int32_t v : buf) peak = std::max<int64_t>(peak, std::abs(int64_t{v}));
    out.data.resize(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) out.data[i] = static_cast<int16_t>(int64_t{buf[i]} * kPeak / peak);
    if (cycles > 0)
        Tune(12.0 * std::log2(261.6255653 * kLoop / (8363.0 * static_cast<double>(cycles))), out);
    else
        Tune(12.0 * std::log2(double(kSynthRate) / 8363.0), out);  // C-4 plays at 44100 Hz
    return true;
}

// XM file writer: module header, order list, packed patterns, instruments and delta-coded samples.
#include "tools/forge/xm_writer.h"

namespace {

// Turns an in-memory XmModule into the bytes of an XM file. WriteXm first checks every count,
// range and cross-reference, using CheckInstrument and CheckEnvelope for each instrument, and only
// then appends output. It writes the module header and 256-entry order table, then each pattern
// packed with PackXmCell, then each instrument through PutInstrument. All multi-byte values are
// little-endian through Put16 and Put32, and fixed-width text goes through PutText.
void Put8(std::vector<uint8_t>& out, int v) { out.push_back(static_cast<uint8_t>(v)); }
void Put16(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A fixed-size text field, cut or padded with `pad`.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size, char pad = 0) {
    // Text longer than `size` is cut and shorter text is padded, so the field always takes exactly
    // `size` bytes. For example, a 20-byte name field holding "intro" gets 15 pad bytes.
    for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(i < text.size() ? text[i] : pad));
}

// Enforces what PutEnvelopePoints and EnvelopeFlags assume. There are at most 12 points, the first
// point is at tick 0, ticks strictly rise, and each sustain or loop index names an existing point
// or is negative.
bool CheckEnvelope(const XmEnvelope& env, const std::string& what, std::string& error) {
    if (env.points.size() > 12) {
        error = what + " has more than 12 points";
        return false;
    }
    for (size_t i = 0; i < env.points.size(); ++i) {
        auto [tick, value] = env.points[i];
        if (tick < 0 || tick > 65535 || value < 0 || value > 64 ||
            (i > 0 && tick <= env.points[i - 1].first) || (i == 0 && tick != 0)) {
            error = what + " point " + std::to_string(i) + " is out of range or out of order";
            return false;
        }
    }
    int n = static_cast<int>(env.points.size());
    if (env.sustain >= n || env.loopStart >= n || env.loopEnd >= n || env.loopEnd < env.loopStart ||
        (env.loopStart < 0) != (env.loopEnd < 0)) {
        error = what + " has a sustain or loop point outside its points";
        return false;
    }
    return true;
}

bool CheckInstrument(const XmInstrument& ins, int index, std::string& error) {
    // The number is 1-based, so it matches the instrument numbers that pattern cells use.
    std::string what = "instrument " + std::to_string(index + 1) + " (" + ins.name + ")";
    const XmSample& s = ins.sample;
    if (!CheckEnvelope(ins.volume, what + " volume envelope", error) ||
        !CheckEnvelope(ins.panning, what + " panning envelope", error))
        return false;
    // The sample limit of 2^30 samples keeps the byte length written later (size * 2) within a
    // uint32. The loop end is summed in size_t, after both loop values are known to be
    // non-negative.
    if (s.data.size() > (1u << 30) || s.loopStart < 0 || s.loopLength < 0 ||
        static_cast<size_t>(s.loopStart) + s.loopLength > s.data.size()) {
        error = what + " sample loop lies outside its data";
        return false;
    }
    if (s.volume < 0 || s.volume > 64 || s.finetune < -128 || s.finetune > 127 || s.panning < 0 ||
        s.panning > 255 || s.relativeNote < -96 || s.relativeNote > 95 || ins.fadeout < 0 ||
        ins.fadeout > 4095 || ins.vibratoType < 0 || ins.vibratoType > 3 || ins.vibratoSweep < 0 ||
        ins.vibratoSweep > 255 || ins.vibratoDepth < 0 || ins.vibratoDepth > 15 ||
        ins.vibratoRate < 0 || ins.vibratoRate > 63) {
        error = what + " has a volume, tuning, panning, fadeout or vibrato out of range";
        return false;
    }
    return true;
}

// Always writes 12 (tick, value) slots, 48 bytes, and pads unused slots with zeros, so the
// instrument header keeps its fixed layout.
void PutEnvelopePoints(std::vector<uint8_t>& out, const XmEnvelope& env) {
    for (size_t i = 0; i < 12; ++i) {
        Put16(out, i < env.points.size() ? env.points[i].first : 0);
        Put16(out, i < env.points.size() ? env.points[i].second : 0);
    }
}

// Bit 0 turns the envelope on, bit 1 turns on sustain, and bit 2 turns on the loop. For example,
// an envelope with points, sustain 2 and no loop gives 1 | 2 = 3. An envelope with no points is
// off whatever its indices say.
int EnvelopeFlags(const XmEnvelope& env) {
    if (env.points.empty()) return 0;
    return 1 | (env.sustain >= 0 ? 2 : 0) | (env.loopStart >= 0 ? 4 : 0);
}

void PutInstrument(std::vector<uint8_t>& out, const XmInstrument& ins) {
    const XmSample& s = ins.sample;
    Put32(out, 263);  // instrument header size, as FT2 writes it
    PutText(out, ins.name, 22);
    Put8(out, 0);
    Put16(out, 1);    // one sample
    Put32(out, 40);   // sample header size
    for (int i = 0; i < 96; ++i) Put8(out, 0);  // every note plays sample 0
    PutEnvelopePoints(out, ins.volume);
    PutEnvelopePoints(out, ins.panning);
    Put8(out, static_cast<int>(ins.volume.points.size()));
    Put8(out, static_cast<int>(ins.panning.points.size()));
    for (const XmEnvelope* env : {&ins.volume, &ins.panning}) {
        // A negative index ("none") is written as 0; the flag byte written after this loop is what
        // tells a player the feature is off.
        Put8(out, env->sustain < 0 ? 0 : env->sustain);
        Put8(out, env->loopStart < 0 ? 0 : env->loopStart);
        Put8(out, env->loopEnd < 0 ? 0 : env->loopEnd);
    }
    Put8(out, EnvelopeFlags(ins.volume));
    Put8(out, EnvelopeFlags(ins.panning));
    Put8(out, ins.vibratoType);
    Put8(out, ins.vibratoSweep);
    Put8(out, ins.vibratoDepth);
    Put8(out, ins.vibratoRate);
    Put16(out, ins.fadeout);
    for (int i = 0; i < 22; ++i) Put8(out, 0);  // reserved: pads the header to 263 bytes

    // Sample header, then the sample's 16-bit data as differences from the previous value.
    Put32(out, static_cast<uint32_t>(s.data.size() * 2));
    // The lengths are in samples here and in bytes in the file, so each is doubled for 16-bit
    // data.
    Put32(out, static_cast<uint32_t>(s.loopStart * 2));
    Put32(out, static_cast<uint32_t>(s.loopLength * 2));
    Put8(out, s.volume);
    // Signed values are stored as two's-complement bytes; for example, finetune -16 becomes 0xF0.
    Put8(out, s.finetune & 0xFF);
    // Flag 0x10 marks 16-bit data. The low bits give the loop type: 1 forward and 2 ping-pong,
    // used only when the loop length is non-zero.
    Put8(out, 0x10 | (s.loopLength > 0 ? (s.pingPong ? 2 : 1) : 0));
    Put8(out, s.panning);
    Put8(out, s.relativeNote & 0xFF);
    Put8(out, 0);
    PutText(out, s.name, 22);
    int16_t previous = 0;
    for (int16_t v : s.data) {
        // The difference wraps modulo 65536, and a reader that adds the deltas back with the same
        // wrap gets the original values. For example, 100, 90, 95 is stored as 100, 0xFFF6 (-10),
        // 5.
        Put16(out, static_cast<uint16_t>(v - previous));
        previous = v;
    }
}

}  // namespace

// An empty cell costs one byte (0x80), and a note alone costs two (0x81, note). Only when all five
// fields are non-zero are the five raw bytes written with no flag byte, since that is no longer
// than a flag byte plus five.
void PackXmCell(const XmCell& cell, std::vector<uint8_t>& out) {
    const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
    uint8_t flags = 0x80;
    for (int i = 0; i < 5; ++i)
        if (fields[i]) flags |= static_cast<uint8_t>(1 << i);
    if (flags == 0x9F) {
        out.insert(out.end(), fields, fields + 5);
        return;
    }
    out.push_back(flags);
    for (int i = 0; i < 5; ++i)
        if (fields[i]) out.push_back(fields[i]);
}

bool WriteXm(const XmModule& m, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    // Everything that would not fit the file's fields is rejected before any byte is written. The
    // restart position must also index an existing order entry.
    if (m.channels < 1 || m.channels > 32 || m.tempo < 1 || m.tempo > 31 || m.bpm < 32 ||
        m.bpm > 255 || m.orders.empty() || m.orders.size() > 256 || m.patterns.empty() ||
        m.patterns.size() > 256 || m.instruments.size() > 128 || m.restart < 0 ||
        m.restart >= static_cast<int>(m.orders.size())) {
        error = "XM module has a channel, tempo, order, pattern or instrument count out of range";
        return false;
    }
    for (uint8_t order : m.orders)
        if (order >= m.patterns.size()) {
            error = "XM order list names pattern " + std::to_string(order) + " of " +
                    std::to_string(m.patterns.size());
            return false;
        }
    for (size_t p = 0; p < m.patterns.size(); ++p) {
        const XmPattern& pat = m.patterns[p];
        if (pat.rows < 1 || pat.rows > 256 ||
            pat.cells.size() != static_cast<size_t>(pat.rows) * m.channels) {
            error = "XM pattern " + std::to_string(p) + " has a bad row count or cell count";
            return false;
        }
        for (const XmCell& c : pat.cells)
            if (c.note > kXmKeyOff || c.instrument > m.instruments.size() || c.effect > 35) {
                error = "XM pattern " + std::to_string(p) + " has a note, instrument or effect out of range";
                return false;
            }
    }
    for (size_t i = 0; i < m.instruments.size(); ++i)
        if (!CheckInstrument(m.instruments[i], static_cast<int>(i), error)) return false;

    PutText(out, "Extended Module: ", 17);
    PutText(out, m.name, 20);
    Put8(out, 0x1A);
    PutText(out, "ru99 forge", 20, ' ');
    Put16(out, 0x0104);
    Put32(out, 276);  // header size from this field: 20 bytes of fields and the 256-byte order table
    Put16(out, static_cast<int>(m.orders.size()));
    Put16(out, m.restart);
    Put16(out, m.channels);
    Put16(out, static_cast<int>(m.patterns.size()));
    Put16(out, static_cast<int>(m.instruments.size()));
    Put16(out, 1);    // linear frequency table
    Put16(out, m.tempo);
    Put16(out, m.bpm);
    // The order table always takes 256 bytes; entries past the order count are zero.
    for (int i = 0; i < 256; ++i) Put8(out, i < static_cast<int>(m.orders.size()) ? m.orders[i] : 0);

    for (const XmPattern& pat : m.patterns) {
        std::vector<uint8_t> packed;
        for (const XmCell& c : pat.cells) PackXmCell(c, packed);
        // The packed size goes into a 16-bit field, so it is checked per pattern. This check runs
        // after earlier parts of the file have already been appended to `out`.
        if (packed.size() > 65535) {
            error = "XM pattern data exceeds 65535 bytes";
            return false;
        }
        // Pattern header: its own length (4 + 1 + 2 + 2 = 9 bytes), packing type 0, the row count
        // and the packed data size.
        Put32(out, 9);
        Put8(out, 0);
        Put16(out, pat.rows);
        Put16(out, static_cast<int>(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    }
    for (const XmInstrument& ins : m.instruments) PutInstrument(out, ins);
    return true;
}

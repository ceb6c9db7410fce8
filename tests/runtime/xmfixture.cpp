// The test module writer.
#include "xmfixture.h"

#include <cstring>

namespace {

// XM stores numbers little-endian: low byte first.
void Put16(std::vector<uint8_t>& b, int v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Writes exactly width bytes: shorter text is padded with zeros, longer text is cut.
void PutText(std::vector<uint8_t>& b, const char* text, size_t width) {
    size_t n = std::strlen(text);
    for (size_t i = 0; i < width; ++i) b.push_back(i < n ? static_cast<uint8_t>(text[i]) : 0);
}

}  // namespace

// Rows take the current channel count, so channels must be set before patterns are added; the
// returned reference can be invalidated by the next AddPattern.
XmFixturePattern& XmFixture::AddPattern(int rows) {
    XmFixturePattern p;
    p.rows = rows;
    p.cells.assign(rows, std::vector<XmFixtureNote>(channels));
    patterns.push_back(std::move(p));
    return patterns.back();
}

std::vector<uint8_t> XmFixture::Bytes() const {
    std::vector<uint8_t> b;
    PutText(b, "Extended Module: ", 17);
    PutText(b, "fixture", 20);
    b.push_back(0x1A);
    PutText(b, "ru99 tests", 20);
    Put16(b, 0x0104);
    // The header size counts from this field: its 4 bytes, eight 16-bit fields (20 so far) and the
    // 256-byte order table make 276.
    Put32(b, 276);
    Put16(b, static_cast<int>(orders.size()));
    Put16(b, 0);
    Put16(b, channels);
    Put16(b, static_cast<int>(patterns.size()));
    Put16(b, 1);
    Put16(b, 1);  // linear frequencies
    Put16(b, tempo);
    Put16(b, bpm);
    // Orders past 256 are dropped and each is written as one byte.
    for (int i = 0; i < 256; ++i) b.push_back(i < static_cast<int>(orders.size()) ? orders[i] : 0);

    for (const XmFixturePattern& p : patterns) {
        std::vector<uint8_t> data;
        for (const auto& row : p.cells)
            for (const XmFixtureNote& n : row) {
                // Packed cell: a byte with the high bit set and one bit per present field, then
                // only the nonzero fields; an empty cell is the single byte 0x80.
                uint8_t flags = 0x80;
                if (n.note) flags |= 1;
                if (n.instrument) flags |= 2;
                if (n.effect) flags |= 8;
                if (n.param) flags |= 16;
                data.push_back(flags);
                if (n.note) data.push_back(n.note);
                if (n.instrument) data.push_back(n.instrument);
                if (n.effect) data.push_back(n.effect);
                if (n.param) data.push_back(n.param);
            }
        // Pattern header length 9: this field, packing type, rows and packed size (4+1+2+2).
        Put32(b, 9);
        b.push_back(0);
        Put16(b, p.rows);
        Put16(b, static_cast<int>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
    }

    // One instrument with one looped 8-bit square wave of 32 samples.
    size_t start = b.size();
    Put32(b, 263);
    PutText(b, "square", 22);
    b.push_back(0);
    Put16(b, 1);
    Put32(b, 40);
    b.resize(start + 263, 0);  // note map, envelopes (none), vibrato, fadeout: all zero
    Put32(b, 32);              // length
    Put32(b, 0);               // loop start
    Put32(b, 32);              // loop length
    b.push_back(48);           // volume
    b.push_back(0);            // finetune
    b.push_back(1);            // forward loop, 8 bit
    b.push_back(128);          // panning
    b.push_back(0);            // relative note
    b.push_back(0);
    PutText(b, "square", 22);
    int8_t previous = 0;
    for (int i = 0; i < 32; ++i) {
        int8_t v = i < 16 ? 60 : -60;
        // Deltas: 60 first, 0 up to sample 15, -120 at sample 16, then 0.
        b.push_back(static_cast<uint8_t>(v - previous));  // delta coded
        previous = v;
    }
    return b;
}

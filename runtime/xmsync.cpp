// XM header and pattern reader for sync commands.
#include "runtime/xmsync.h"

namespace {

// Little-endian reads. Le32 widens the top byte to uint32_t before shifting it by 24, so a byte of
// 80h or more does not shift into int's sign bit.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint8_t kEffectJump = 0x0B;
constexpr uint8_t kEffectBreak = 0x0D;
constexpr uint8_t kEffectExtended = 0x0E;
constexpr uint8_t kEffectS = 0x1C;
constexpr uint8_t kEffectW = 0x20;

// One packed note: a first byte with bit 7 set says which of the five fields follow;
// otherwise the byte is the note and all four others follow.
bool ReadNote(const uint8_t* data, size_t& pos, size_t end, size_t& effectAt, bool& hasEffect) {
    // 1Fh means all five fields. When bit 7 is clear the note byte is not skipped here but
    // consumed as field 0, so an unpacked note takes five bytes. A packed first byte of 98h has
    // bits 3 and 4 set, giving only the effect type and its parameter.
    uint8_t flags = 0x1F;
    if (pos >= end) return false;
    if (data[pos] & 0x80) flags = data[pos++] & 0x1F;
    hasEffect = false;
    for (int field = 0; field < 5; ++field) {
        if (!(flags & (1 << field))) continue;
        // On a field past the end, pos is left partway through the note; the caller reports this
        // as truncated pattern data.
        if (pos >= end) return false;
        if (field == 3) {
            effectAt = pos;
            hasEffect = true;
        }
        ++pos;
    }
    return true;
}

// Walks the instruments that follow the patterns: each header, its sample headers and the sample
// data they declare must lie inside the file. Players load a module cut short without a word and
// play its lost samples as silence; the show wants the damaged file named instead.
bool CheckXmInstruments(const uint8_t* data, size_t size, size_t pos, int count, std::string& error) {
    // The caller keeps pos at or below size, so size - pos never wraps. Each step advances pos
    // only by amounts just checked against what is left.
    for (int i = 0; i < count; ++i) {
        const std::string which = "XM instrument " + std::to_string(i + 1);
        if (size - pos < 29) {
            error = which + " header is truncated";
            return false;
        }
        const uint32_t headerSize = Le32(data + pos);
        const int samples = Le16(data + pos + 27);
        // A header with samples must reach 33 bytes because the sample header size is read at
        // offset 29.
        if (headerSize < 29 || headerSize > size - pos || (samples > 0 && headerSize < 33)) {
            error = which + " header has a bad length";
            return false;
        }
        if (samples > 0) {
            const uint32_t sampleHeaderSize = Le32(data + pos + 29);
            // At most 16 samples and sample headers of 4..64 bytes are accepted. The first 4 bytes
            // of each sample header are its data length, which is what gets summed below.
            if (samples > 16 || sampleHeaderSize < 4 || sampleHeaderSize > 64) {
                error = which + " has impossible sample counts";
                return false;
            }
            pos += headerSize;
            // The product is taken in 64 bits so that it cannot wrap before the comparison; the
            // largest accepted case is 16 * 64 = 1024 bytes.
            if (uint64_t(samples) * sampleHeaderSize > size - pos) {
                error = which + " sample headers run past the end of the file";
                return false;
            }
            uint64_t bytes = 0;
            for (int k = 0; k < samples; ++k) bytes += Le32(data + pos + size_t(k) * sampleHeaderSize);
            pos += size_t(samples) * sampleHeaderSize;
            if (bytes > size - pos) {
                error = which + " sample data runs past the end of the file (" + std::to_string(bytes) +
                        " bytes declared, " + std::to_string(size - pos) + " left)";
                return false;
            }
            pos += size_t(bytes);
        } else {
            pos += headerSize;
        }
    }
    return true;
}

}  // namespace

bool ReadXmSync(const uint8_t* data, size_t size, XmSyncMap& out, std::string& error) {
    out = XmSyncMap{};
    // 80 bytes cover every fixed field read below, up to offset 79, where the order list begins at
    // 80.
    if (size < 80 || std::string(reinterpret_cast<const char*>(data), 17) != "Extended Module: ") {
        error = "not an XM module (no \"Extended Module: \" signature)";
        return false;
    }
    // The header size counts from offset 60, so the header ends at 60 + headerSize. The order list
    // starts at 80 = 60 + 20, hence the minimum of 20, and the later check of 20 + songLength
    // keeps the whole list inside the header.
    uint32_t headerSize = Le32(data + 60);
    if (headerSize < 20 || headerSize > size - 60) {
        error = "XM header size does not fit the file";
        return false;
    }
    out.songLength = Le16(data + 64);
    out.restart = Le16(data + 66);
    out.channels = Le16(data + 68);
    int patternCount = Le16(data + 70);
    out.tempo = Le16(data + 76);
    out.bpm = Le16(data + 78);
    if (out.channels < 1 || out.channels > 64 || out.songLength < 1 || out.songLength > 256 ||
        patternCount > 256 || headerSize < 20u + out.songLength) {
        error = "XM header has impossible counts (channels, song length or patterns)";
        return false;
    }
    for (int i = 0; i < out.songLength; ++i) {
        int pattern = data[80 + i];
        if (pattern >= patternCount) {
            error = "XM order list names pattern " + std::to_string(pattern) + " of " +
                    std::to_string(patternCount);
            return false;
        }
        out.orders.push_back(pattern);
    }

    size_t pos = 60 + static_cast<size_t>(headerSize);
    for (int p = 0; p < patternCount; ++p) {
        // A pattern header holds its 4-byte length, a packing byte at +4 that is not read, the row
        // count at +5 and the packed data size at +7.
        if (size - pos < 9) {
            error = "XM pattern " + std::to_string(p) + " header is truncated";
            return false;
        }
        uint32_t length = Le32(data + pos);
        int rows = Le16(data + pos + 5);
        size_t packed = Le16(data + pos + 7);
        if (length < 9 || length > size - pos || rows < 1 || rows > 256) {
            error = "XM pattern " + std::to_string(p) + " header has a bad length or row count";
            return false;
        }
        pos += length;
        if (packed > size - pos) {
            error = "XM pattern " + std::to_string(p) + " data runs past the end of the file";
            return false;
        }
        XmPatternSyncs syncs;
        syncs.rows = rows;
        syncs.byRow.resize(rows);
        syncs.jumpTo.assign(size_t(rows), -1);
        syncs.breakTo.assign(size_t(rows), -1);
        size_t at = pos, end = pos + packed;
        // Packed data of size 0 is an empty pattern: its rows are kept but carry no syncs and no
        // flow commands.
        if (packed > 0) {
            for (int row = 0; row < rows; ++row) {
                for (int ch = 0; ch < out.channels; ++ch) {
                    size_t effectAt = 0;
                    bool hasEffect = false;
                    if (!ReadNote(data, at, end, effectAt, hasEffect)) {
                        error = "XM pattern " + std::to_string(p) + " data is truncated at row " +
                                std::to_string(row);
                        return false;
                    }
                    // The parameter byte follows the type byte only when both were packed;
                    // a missing parameter reads as 0.
                    if (!hasEffect) continue;
                    uint8_t type = data[effectAt];
                    // ReadNote moves past the parameter only when field 4 was present, so `at`
                    // sits two bytes past the type byte with a parameter and one byte past it
                    // without.
                    bool paramPresent = effectAt + 1 < at;
                    uint8_t param = paramPresent ? data[effectAt + 1] : 0;
                    if (type == kEffectJump) syncs.jumpTo[size_t(row)] = param;
                    // The Dxx row is read as two decimal digits: 21h gives row 2 * 10 + 1 = 21.
                    if (type == kEffectBreak) syncs.breakTo[size_t(row)] = (param >> 4) * 10 + (param & 15);
                    // S and W keep their whole parameter and are recorded as sites to strip. EFx
                    // keeps only its low nibble (EF5 gives 5) and is not recorded, so
                    // StripSyncEffects leaves it in the module.
                    if (type == kEffectS || type == kEffectW) {
                        syncs.byRow[row].push_back({ch, param});
                        out.syncEffects.push_back({effectAt, paramPresent});
                    } else if (type == kEffectExtended && paramPresent && (param >> 4) == 0xF) {
                        syncs.byRow[row].push_back({ch, param & 0x0F});
                    }
                }
            }
        }
        out.patterns.push_back(std::move(syncs));
        // pos jumps to the end of the packed data whether or not every byte was used by the rows.
        pos = end;
    }
    // The instrument count comes from offset 72 of the header.
    return CheckXmInstruments(data, size, pos, Le16(data + 72), error);
}

std::vector<uint8_t> StripSyncEffects(const uint8_t* data, size_t size, const XmSyncMap& map) {
    std::vector<uint8_t> copy(data, data + size);
    for (const XmSyncMap::EffectSite& site : map.syncEffects) {
        if (site.typeOffset >= size) continue;
        copy[site.typeOffset] = 0;
        // The parameter byte is zeroed only when it was packed; otherwise the byte after the type
        // belongs to the next field or note.
        if (site.hasParam && site.typeOffset + 1 < size) copy[site.typeOffset + 1] = 0;
    }
    return copy;
}

XmPlayedMarks PlayedMarks(const XmSyncMap& map, int channel) {
    XmPlayedMarks played;
    const int length = int(map.orders.size());
    if (length == 0) return played;
    // Where in `values` each (order, row) was first played; -1 not yet.
    std::vector<int> seenAt(size_t(length) * 256, -1);
    int order = 0, row = 0;
    for (;;) {
        if (order >= length) {   // past the last order: the song goes on from its restart position
            // A restart position past the order list falls back to order 0.
            order = map.restart < length ? map.restart : 0;
            row = 0;
        }
        const int pattern = map.orders[size_t(order)];
        // An order naming no read pattern ends the walk with an empty repeating part, because
        // loopStart becomes values.size().
        if (pattern < 0 || pattern >= int(map.patterns.size())) break;
        const XmPatternSyncs& p = map.patterns[size_t(pattern)];
        if (row >= p.rows) row = 0;
        int& seen = seenAt[size_t(order) * 256 + size_t(row)];
        if (seen >= 0) {
            // The repeat begins at the values index where this position was first entered: if
            // order 2 row 0 was first played when 3 values had been gathered, loopStart is 3.
            played.loopStart = size_t(seen);
            return played;
        }
        seen = int(played.values.size());
        if (size_t(row) < p.byRow.size())
            for (const XmSyncCommand& c : p.byRow[size_t(row)])
                if (c.channel == channel) played.values.push_back(c.value);
        const int jump = size_t(row) < p.jumpTo.size() ? p.jumpTo[size_t(row)] : -1;
        const int brk = size_t(row) < p.breakTo.size() ? p.breakTo[size_t(row)] : -1;
        if (jump >= 0 || brk >= 0) {
            // A jump chooses the order and a break chooses the row. A break alone goes to the next
            // order, and a jump alone starts its order at row 0.
            order = jump >= 0 ? jump : order + 1;
            row = brk >= 0 ? brk : 0;
        } else if (++row >= p.rows) {
            ++order;
            row = 0;
        }
    }
    played.loopStart = played.values.size();
    return played;
}

// A greedy search: each mark is looked for after the previous match, then in the repeating part.
// With values {1,2,3}, loopStart 1 and marks {3,2}, 3 is found at 2 and 2 is found again in the
// loop at 1, giving -1. With marks {1,1} the result is 1.
int FirstUnreachedMark(const XmPlayedMarks& played, const std::vector<int>& marks) {
    const size_t n = played.values.size();
    size_t at = 0;
    for (size_t k = 0; k < marks.size(); ++k) {
        size_t found = n;
        for (size_t i = at; i < n && found == n; ++i)
            if (played.values[i] == marks[k]) found = i;
        // Not ahead: the repeating part comes round again.
        for (size_t i = played.loopStart; i < n && found == n; ++i)
            if (played.values[i] == marks[k]) found = i;
        if (found == n) return int(k);
        at = found + 1;
    }
    return -1;
}

// XM writer: the bytes of a small module, read back by the sync reader and by libxmp.
#include "tools/forge/xm_writer.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include "runtime/xmsync.h"

namespace {

// Little-endian readers of the written bytes. Le32 widens the top byte to uint32_t before shifting
// by 24, so a byte of 0x80 or more is not shifted into int's sign bit.
int Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Two channels, three orders over two patterns (16 and 8 rows), one looping instrument.
XmModule SmallModule() {
    XmModule m;
    m.name = "small";
    m.channels = 2;
    m.tempo = 5;
    m.bpm = 140;
    m.orders = {0, 1, 0};
    for (int rows : {16, 8}) {
        XmPattern p;
        p.rows = rows;
        // Cells are stored row by row with both channels side by side, so row r, channel c is
        // cells[2 × r + c], as used below.
        p.cells.assign(rows * 2, XmCell{});
        m.patterns.push_back(p);
    }
    // Cell fields are note, instrument, volume, effect and parameter, in the order the packing
    // cases below show.
    m.patterns[0].cells[0] = {49, 1, 0x50, 0, 0};               // C-4, full volume
    m.patterns[0].cells[2 * 4 + 0] = {0, 0, 0, 0x1C, 200};      // row 4, ch 0: S C8
    m.patterns[0].cells[2 * 6 + 1] = {0, 0, 0, 0x20, 17};       // row 6, ch 1: W 11
    // The sync reader reports this E F7 as value 7 on row 3 of pattern 1.
    m.patterns[1].cells[2 * 3 + 0] = {0, 0, 0, 0x0E, 0xF7};     // row 3, ch 0: E F7
    m.patterns[1].cells[2 * 7 + 0] = {kXmKeyOff, 0, 0, 0, 0};
    XmInstrument ins;
    ins.name = "tone";
    // (i × 977) mod 60000 − 30000 stays within −30000..29999 and jumps widely between neighbours.
    // The differences between neighbours therefore overflow 16 bits, so the delta coding checked
    // below must wrap.
    for (int i = 0; i < 1000; ++i) ins.sample.data.push_back(static_cast<int16_t>((i * 977) % 60000 - 30000));
    ins.sample.loopStart = 200;
    // The loop runs from 200 to exactly the end of the 1000 samples; a loop one sample longer is
    // refused in RefusesWhatDoesNotFit.
    ins.sample.loopLength = 800;
    ins.sample.volume = 48;
    ins.sample.finetune = -20;
    ins.sample.panning = 90;
    ins.sample.relativeNote = 12;
    // Points are (tick, value) pairs; sustain 1 holds at the point (4, 64).
    ins.volume.points = {{0, 0}, {4, 64}, {20, 32}};
    ins.volume.sustain = 1;
    ins.fadeout = 512;
    ins.vibratoType = 1;
    ins.vibratoDepth = 4;
    ins.vibratoRate = 10;
    m.instruments.push_back(ins);
    return m;
}

// A cell with all five fields set, as in the last case, is written as five plain bytes. Otherwise
// a leading byte with 0x80 set uses bits 1, 2, 4, 8 and 16 to mark note, instrument, volume,
// effect and parameter, and only the marked fields follow, in that order. For example, effect 0x1C
// with parameter 0xFE gives 0x80 | 8 | 16 = 0x98.
TEST(XmWriter, PacksCellsWithFlagsOrPlain) {
    struct Case {
        XmCell cell;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {{0, 0, 0, 0, 0}, {0x80}},
        {{49, 0, 0, 0, 0}, {0x81, 49}},
        {{49, 3, 0, 0, 0}, {0x83, 49, 3}},
        {{0, 0, 0x30, 0, 0}, {0x84, 0x30}},
        {{0, 0, 0, 0x1C, 0xFE}, {0x98, 0x1C, 0xFE}},
        {{0, 0, 0, 0, 0x37}, {0x90, 0x37}},  // arpeggio 37: type 0 is left out
        {{97, 0, 0, 0, 0}, {0x81, 97}},
        {{61, 2, 0x40, 0x0A, 0x0F}, {61, 2, 0x40, 0x0A, 0x0F}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        PackXmCell(c.cell, out);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(XmWriter, WritesHeaderInstrumentAndDeltaSamples) {
    XmModule m = SmallModule();
    std::vector<uint8_t> b;
    std::string error;
    ASSERT_TRUE(WriteXm(m, b, error)) << error;
    // Offsets follow the XM header: 17 bytes of ID text, a 20-byte name from offset 17, 0x1A at
    // 37, the version at 58 and the header size at 60.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
    EXPECT_EQ(std::string(b.begin() + 17, b.begin() + 22), "small");
    EXPECT_EQ(b[37], 0x1A);
    EXPECT_EQ(Le16(b, 58), 0x0104);
    // The header size counts from offset 60, so patterns start at 60 + 276 = 336.
    EXPECT_EQ(Le32(b, 60), 276u);
    EXPECT_EQ(Le16(b, 64), 3);    // song length
    EXPECT_EQ(Le16(b, 68), 2);    // channels
    EXPECT_EQ(Le16(b, 70), 2);    // patterns
    EXPECT_EQ(Le16(b, 72), 1);    // instruments
    EXPECT_EQ(Le16(b, 74), 1);    // linear frequencies
    EXPECT_EQ(Le16(b, 76), 5);
    EXPECT_EQ(Le16(b, 78), 140);
    // The order table begins at 80 and holds 0, 1, 0.
    EXPECT_EQ(b[80], 0);
    EXPECT_EQ(b[81], 1);
    EXPECT_EQ(b[82], 0);

    size_t pos = 336;
    for (int p = 0; p < 2; ++p) {
        // Each pattern header is 9 bytes, with rows at +5 and the packed data size at +7. Skipping
        // header plus data reaches the next pattern.
        EXPECT_EQ(Le32(b, pos), 9u);
        EXPECT_EQ(Le16(b, pos + 5), m.patterns[p].rows);
        pos += 9 + Le16(b, pos + 7);
    }
    // With one sample, the instrument header is 263 bytes and the sample header follows it
    // directly.
    EXPECT_EQ(Le32(b, pos), 263u);
    EXPECT_EQ(std::string(b.begin() + pos + 4, b.begin() + pos + 8), "tone");
    EXPECT_EQ(Le16(b, pos + 27), 1);                     // samples
    // Volume envelope points are 4 bytes each from +129, tick then value as 16-bit words, so the
    // second point sits at +133 and +135.
    EXPECT_EQ(Le16(b, pos + 129 + 4), 4);                // second envelope point: tick 4
    EXPECT_EQ(Le16(b, pos + 129 + 6), 64);
    EXPECT_EQ(b[pos + 225], 3);                          // volume points
    EXPECT_EQ(b[pos + 227], 1);                          // sustain point
    // 3 is envelope on (1) plus sustain (2).
    EXPECT_EQ(b[pos + 233], 3);                          // envelope on, with sustain
    EXPECT_EQ(b[pos + 234], 0);                          // no panning envelope
    EXPECT_EQ(b[pos + 235], 1);                          // vibrato type
    EXPECT_EQ(b[pos + 237], 4);
    EXPECT_EQ(b[pos + 238], 10);
    EXPECT_EQ(Le16(b, pos + 239), 512);
    size_t s = pos + 263;
    // Length, loop start and loop length are stored in bytes, twice the sample counts: 1000 →
    // 2000, 200 → 400, 800 → 1600.
    EXPECT_EQ(Le32(b, s), 2000u);                        // lengths in bytes
    EXPECT_EQ(Le32(b, s + 4), 400u);
    EXPECT_EQ(Le32(b, s + 8), 1600u);
    EXPECT_EQ(b[s + 12], 48);
    EXPECT_EQ(static_cast<int8_t>(b[s + 13]), -20);
    // 0x10 marks 16-bit data and 0x01 a forward loop.
    EXPECT_EQ(b[s + 14], 0x11);                          // 16 bit, forward loop
    EXPECT_EQ(b[s + 15], 90);
    EXPECT_EQ(static_cast<int8_t>(b[s + 16]), 12);
    // The 40-byte sample header is followed by the 2000 bytes of data and nothing more.
    ASSERT_EQ(b.size(), s + 40 + 2000);
    int16_t value = 0;
    for (size_t i = 0; i < 1000; ++i) {
        // Samples are stored as differences from the previous one, so a running sum with 16-bit
        // wrap-around recovers the original values.
        value = static_cast<int16_t>(value + static_cast<int16_t>(Le16(b, s + 40 + 2 * i)));
        ASSERT_EQ(value, m.instruments[0].sample.data[i]) << i;
    }
}

// ReadXmSync collects, per pattern and row, the cells carrying sync commands. Of SmallModule's
// cells only the three effect cells count, so the note on row 0 and the key-off add nothing to the
// total below.
TEST(XmWriter, SyncReaderFindsTheCommandsWritten) {
    std::vector<uint8_t> b;
    std::string error;
    ASSERT_TRUE(WriteXm(SmallModule(), b, error)) << error;
    XmSyncMap map;
    ASSERT_TRUE(ReadXmSync(b.data(), b.size(), map, error)) << error;
    EXPECT_EQ(map.channels, 2);
    EXPECT_EQ(map.orders, (std::vector<int>{0, 1, 0}));
    ASSERT_EQ(map.patterns.size(), 2u);
    ASSERT_EQ(map.patterns[0].byRow[4].size(), 1u);
    EXPECT_EQ(map.patterns[0].byRow[4][0].channel, 0);
    EXPECT_EQ(map.patterns[0].byRow[4][0].value, 200);
    ASSERT_EQ(map.patterns[0].byRow[6].size(), 1u);
    EXPECT_EQ(map.patterns[0].byRow[6][0].channel, 1);
    // The 0x20 effect with parameter 17 reads back on channel 1 with value 17.
    EXPECT_EQ(map.patterns[0].byRow[6][0].value, 17);
    ASSERT_EQ(map.patterns[1].byRow[3].size(), 1u);
    // E F7 reads back as its low nibble, 7.
    EXPECT_EQ(map.patterns[1].byRow[3][0].value, 7);
    size_t total = 0;
    for (const XmPatternSyncs& p : map.patterns)
        for (const auto& row : p.byRow) total += row.size();
    EXPECT_EQ(total, 3u);
}

TEST(XmWriter, LibxmpLoadsTheModuleAsWritten) {
    XmModule m = SmallModule();
    std::vector<uint8_t> b;
    std::string error;
    ASSERT_TRUE(WriteXm(m, b, error)) << error;
    xmp_context ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(ctx, b.data(), static_cast<long>(b.size())), 0);
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    const xmp_module* mod = info.mod;
    EXPECT_EQ(mod->chn, 2);
    EXPECT_EQ(mod->len, 3);
    EXPECT_EQ(mod->spd, 5);
    EXPECT_EQ(mod->bpm, 140);
    ASSERT_EQ(mod->ins, 1);
    ASSERT_EQ(mod->smp, 1);
    EXPECT_EQ(mod->xxs[0].len, 1000);
    EXPECT_EQ(mod->xxs[0].lps, 200);
    // lpe is the loop end in samples: 200 + 800 = 1000.
    EXPECT_EQ(mod->xxs[0].lpe, 1000);
    EXPECT_TRUE(mod->xxs[0].flg & XMP_SAMPLE_16BIT);
    EXPECT_TRUE(mod->xxs[0].flg & XMP_SAMPLE_LOOP);
    EXPECT_EQ(mod->xxi[0].aei.npt, 3);
    EXPECT_EQ(mod->xxi[0].rls, 1024);  // libxmp keeps the fadeout doubled
    EXPECT_EQ(mod->xxi[0].sub[0].vol, 48);
    // xpo carries the sample's relativeNote of 12.
    EXPECT_EQ(mod->xxi[0].sub[0].xpo, 12);
    ASSERT_EQ(xmp_start_player(ctx, 44100, 0), 0);
    int frames = 0;
    xmp_frame_info fi;
    // Each xmp_play_frame plays one tick. loop_count turns positive once playback wraps past the
    // last order, so frames counts a single pass of the song.
    while (xmp_play_frame(ctx) == 0) {
        xmp_get_frame_info(ctx, &fi);
        if (fi.loop_count > 0) break;
        ++frames;
    }
    EXPECT_EQ(frames, (16 + 8 + 16) * 5);  // every row of the three orders, 5 ticks each
    // Player, module and context are released in the reverse order of their creation.
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}

// Each case breaks one field of the valid SmallModule, and WriteXm must then fail with a non-empty
// error. The values refused include 33 channels, 257 rows, note 98, 13 envelope points, an
// envelope value of 65, falling ticks and a loop reaching past the data.
TEST(XmWriter, RefusesWhatDoesNotFit) {
    struct Case {
        const char* what;
        void (*spoil)(XmModule&);
    } cases[] = {
        {"no channels", [](XmModule& m) { m.channels = 0; }},
        {"33 channels", [](XmModule& m) { m.channels = 33; }},
        {"tempo 0", [](XmModule& m) { m.tempo = 0; }},
        {"bpm 31", [](XmModule& m) { m.bpm = 31; }},
        {"no orders", [](XmModule& m) { m.orders.clear(); }},
        {"order past the patterns", [](XmModule& m) { m.orders.push_back(2); }},
        {"cells for another channel count", [](XmModule& m) { m.patterns[1].cells.pop_back(); }},
        {"257 rows", [](XmModule& m) { m.patterns[0].rows = 257; }},
        {"note 98", [](XmModule& m) { m.patterns[0].cells[0].note = 98; }},
        {"instrument 2 of 1", [](XmModule& m) { m.patterns[0].cells[0].instrument = 2; }},
        {"effect 36", [](XmModule& m) { m.patterns[0].cells[0].effect = 36; }},
        {"loop past the data", [](XmModule& m) { m.instruments[0].sample.loopLength = 801; }},
        {"13 envelope points", [](XmModule& m) {
             auto& env = m.instruments[0].volume;
             env.points.clear();
             for (int i = 0; i < 13; ++i) env.points.push_back({i, 10});
         }},
        {"envelope ticks falling", [](XmModule& m) { m.instruments[0].volume.points[2].first = 3; }},
        {"envelope value 65", [](XmModule& m) { m.instruments[0].volume.points[1].second = 65; }},
        {"sustain past the points", [](XmModule& m) { m.instruments[0].volume.sustain = 3; }},
        {"volume 65", [](XmModule& m) { m.instruments[0].sample.volume = 65; }},
        {"fadeout 4096", [](XmModule& m) { m.instruments[0].fadeout = 4096; }},
    };
    for (const Case& c : cases) {
        // A fresh module per case, so only one thing is wrong at a time.
        XmModule m = SmallModule();
        c.spoil(m);
        std::vector<uint8_t> b;
        std::string error;
        EXPECT_FALSE(WriteXm(m, b, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace

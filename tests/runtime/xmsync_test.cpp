// The XM sync reader: which commands count as marks, and modules it must refuse.
#include "runtime/xmsync.h"

#include <gtest/gtest.h>

#include "xmfixture.h"

namespace {

XmFixture TwoPatterns() {
    XmFixture xm;
    xm.channels = 3;
    xm.AddPattern(16);
    xm.AddPattern(8);
    xm.orders = {0, 1};
    return xm;
}

XmSyncMap Read(const std::vector<uint8_t>& bytes) {
    XmSyncMap map;
    std::string error;
    EXPECT_TRUE(ReadXmSync(bytes.data(), bytes.size(), map, error)) << error;
    return map;
}

TEST(XmSync, FindsSWAndEFxOnEveryChannelAndNothingElse) {
    XmFixture xm = TwoPatterns();
    xm.At(0, 0, 0) = {0, 0, 0x1C, 254};   // S
    xm.At(0, 3, 0) = {0, 0, 0x20, 17};    // W
    xm.At(0, 5, 0) = {0, 0, 0x0E, 0xF9};  // EF9
    xm.At(0, 5, 2) = {0, 0, 0x1C, 40};    // S on the third channel
    xm.At(0, 7, 0) = {0, 0, 0x0E, 0x15};  // E1x: fine portamento, not a mark
    xm.At(0, 8, 0) = {49, 1, 0x00, 0x37}; // an arpeggio, not a mark
    xm.At(1, 2, 1) = {0, 0, 0x20, 3};     // W in the second pattern, second channel
    XmSyncMap map = Read(xm.Bytes());

    ASSERT_EQ(map.patterns.size(), 2u);
    EXPECT_EQ(map.channels, 3);
    EXPECT_EQ(map.orders, (std::vector<int>{0, 1}));
    struct Case { int pattern, row; std::vector<std::pair<int, int>> commands; };
    const Case cases[] = {
        {0, 0, {{0, 254}}}, {0, 3, {{0, 17}}}, {0, 5, {{0, 9}, {2, 40}}},
        {0, 7, {}},         {0, 8, {}},        {1, 2, {{1, 3}}},
        {1, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> got;
        for (const XmSyncCommand& s : map.patterns[c.pattern].byRow[c.row]) got.push_back({s.channel, s.value});
        EXPECT_EQ(got, c.commands) << "pattern " << c.pattern << " row " << c.row;
    }
}

TEST(XmSync, StripClearsOnlySAndW) {
    XmFixture xm = TwoPatterns();
    xm.At(0, 0, 0) = {0, 0, 0x1C, 254};
    xm.At(0, 1, 1) = {0, 0, 0x20, 9};
    xm.At(0, 2, 0) = {0, 0, 0x0E, 0xF3};
    std::vector<uint8_t> bytes = xm.Bytes();
    XmSyncMap map = Read(bytes);
    std::vector<uint8_t> stripped = StripSyncEffects(bytes.data(), bytes.size(), map);
    ASSERT_EQ(stripped.size(), bytes.size());
    XmSyncMap after = Read(stripped);
    EXPECT_TRUE(after.patterns[0].byRow[0].empty());
    EXPECT_TRUE(after.patterns[0].byRow[1].empty());
    ASSERT_EQ(after.patterns[0].byRow[2].size(), 1u);  // EFx is silent in the player: kept
    EXPECT_EQ(after.patterns[0].byRow[2][0].value, 3);
    EXPECT_TRUE(after.syncEffects.empty());
}

TEST(XmSync, RefusesModulesThatDoNotFit) {
    XmFixture xm = TwoPatterns();
    xm.At(0, 4, 0) = {49, 1, 0x1C, 1};
    const std::vector<uint8_t> good = xm.Bytes();
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 70)});
    auto bad = good; bad[0] = 'X'; cases.push_back({"signature", bad});
    bad = good; bad[60] = 0xFF; bad[61] = 0xFF; bad[62] = 0xFF; cases.push_back({"header size", bad});
    bad = good; bad[68] = 0; cases.push_back({"no channels", bad});
    bad = good; bad[80] = 7; cases.push_back({"order names a missing pattern", bad});
    bad = good; bad[64] = 0; bad[65] = 0; cases.push_back({"empty song", bad});
    size_t pattern = 60 + 276;
    bad = good; bad[pattern + 7] = 0xFF; bad[pattern + 8] = 0xFF; cases.push_back({"packed size past the end", bad});
    bad = good; bad[pattern + 5] = 0; bad[pattern + 6] = 0; cases.push_back({"zero rows", bad});
    bad = good; bad[pattern + 7] = 3; bad[pattern + 8] = 0; cases.push_back({"packed data shorter than its rows", bad});
    for (size_t cut : {good.size() / 2, pattern + 4, pattern + 12})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    for (const Case& c : cases) {
        XmSyncMap map;
        std::string error;
        EXPECT_FALSE(ReadXmSync(c.bytes.data(), c.bytes.size(), map, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A module cut anywhere in its instruments or samples is refused (players would load it and
// play the lost samples as silence); the whole module and padding after it are taken.
TEST(XmSync, RefusesModulesCutInsideTheirInstruments) {
    XmFixture xm = TwoPatterns();
    const std::vector<uint8_t> good = xm.Bytes();
    XmSyncMap map;
    std::string error;
    ASSERT_TRUE(ReadXmSync(good.data(), good.size(), map, error)) << error;
    std::vector<uint8_t> padded = good;
    padded.resize(good.size() + 16, 0);
    EXPECT_TRUE(ReadXmSync(padded.data(), padded.size(), map, error)) << error;
    // The instrument starts after the patterns: header, one sample header, 32 sample bytes.
    const size_t instrument = good.size() - 32 - 40 - 263;
    ASSERT_EQ(good[instrument], 263 - 256);  // the low byte of the fixture's instrument header size
    for (size_t cut = instrument; cut < good.size(); ++cut) {
        EXPECT_FALSE(ReadXmSync(good.data(), cut, map, error)) << cut;
        EXPECT_NE(error.find("XM instrument 1"), std::string::npos) << cut << ": " << error;
    }
    auto bad = good;
    bad[instrument + 27] = 200;  // two hundred samples
    EXPECT_FALSE(ReadXmSync(bad.data(), bad.size(), map, error));
    bad = good;
    bad[instrument + 263 + 3] = 0x7F;  // the sample declares more bytes than follow
    EXPECT_FALSE(ReadXmSync(bad.data(), bad.size(), map, error));
    EXPECT_NE(error.find("sample data runs past the end"), std::string::npos) << error;
}

// The marks in the order the module plays them: only patterns the order list plays, never what a
// jump skips, breaks into the middle of the next pattern, the song's restart position at its end.
TEST(XmSync, PlayedMarksFollowTheOrderListJumpsAndBreaks) {
    XmFixture xm;
    xm.channels = 2;
    for (int p = 0; p < 4; ++p) xm.AddPattern(8);
    xm.At(0, 1, 0) = {0, 0, 0x1C, 1};
    xm.At(0, 2, 1) = {0, 0, 0x1C, 99};    // second channel: not a mark of the first
    xm.At(1, 0, 0) = {0, 0, 0x1C, 2};
    xm.At(1, 3, 0) = {0, 0, 0x0D, 0x05};  // break to row 5 of the next pattern
    xm.At(1, 4, 0) = {0, 0, 0x1C, 3};     // skipped by the break
    xm.At(2, 2, 0) = {0, 0, 0x1C, 4};     // before row 5: skipped
    xm.At(2, 6, 0) = {0, 0, 0x1C, 5};
    xm.At(2, 7, 0) = {0, 0, 0x0B, 0x00};  // jump back to order 0: the song repeats from there
    xm.At(3, 0, 0) = {0, 0, 0x1C, 6};     // pattern 3 behind the jump: never played
    xm.orders = {0, 1, 2, 3};
    XmSyncMap map = Read(xm.Bytes());
    XmPlayedMarks played = PlayedMarks(map, 0);
    EXPECT_EQ(played.values, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(played.loopStart, 0u);

    struct Case { std::vector<int> marks; int unreached; };
    const Case cases[] = {
        {{1, 2, 5}, -1}, {{5, 1}, -1},   // 1 comes round again after 5
        {{3}, 0}, {{4}, 0}, {{6}, 0}, {{99}, 0}, {{1, 2, 6}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstUnreachedMark(played, c.marks), c.unreached) << c.marks.size();

    // A shortened song length (one flipped bit): only order 0 plays, again and again.
    map.orders = {0};
    played = PlayedMarks(map, 0);
    EXPECT_EQ(played.values, (std::vector<int>{1}));
    EXPECT_EQ(FirstUnreachedMark(played, {1, 2}), 1);

    // Past the last order the song goes on from its restart position: the later orders' marks
    // repeat, order 0's do not.
    // (Order 2's break runs past the last order: the song goes on at the restart position.)
    map.orders = {0, 3, 1};
    map.restart = 1;
    played = PlayedMarks(map, 0);
    EXPECT_EQ(played.values, (std::vector<int>{1, 6, 2}));
    EXPECT_EQ(played.loopStart, 1u);
    EXPECT_EQ(FirstUnreachedMark(played, {6, 2, 6, 2}), -1);
    EXPECT_EQ(FirstUnreachedMark(played, {2, 1}), 1);
}

}  // namespace

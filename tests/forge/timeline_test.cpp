// Timeline table: the real file and malformed lines.
#include "tools/forge/timeline.h"

#include <gtest/gtest.h>

namespace {

TEST(Timeline, ReadsTheShowsTable) {
    std::vector<TimelineModule> modules;
    std::string error;
    // RU99_SOURCE_DIR is a string literal joined to the path at compile time, so this reads the
    // table kept with the sources.
    ASSERT_TRUE(ReadTimeline(RU99_SOURCE_DIR "/data/timeline.txt", modules, error)) << error;
    ASSERT_EQ(modules.size(), 2u);

    const TimelineModule& a = modules[0];
    EXPECT_EQ(a.file, "test.xm");
    EXPECT_EQ(a.bpm, 125);
    EXPECT_EQ(a.speed, 6);
    EXPECT_EQ(a.rows, 1344);
    // The value matches speed × 2.5 / bpm: 6 × 2.5 / 125 = 0.12 seconds per row.
    EXPECT_DOUBLE_EQ(a.RowSeconds(), 0.12);
    ASSERT_EQ(a.parts.size(), 7u);
    EXPECT_EQ(a.parts[0].name, "opening-walk");
    EXPECT_TRUE(a.parts[0].endsOnMark);
    EXPECT_EQ(a.parts[0].mark, 254);
    EXPECT_FALSE(a.parts[4].endsOnMark);
    // A part on a time runs for its seconds and gets no end row, which shows as -1 below.
    EXPECT_DOUBLE_EQ(a.parts[4].seconds, 22.0);
    // Mark parts end at the first row setting their mark after the previous part's end.
    const int endRows[7] = {144, 288, 544, 752, -1, -1, 1264};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(a.parts[i].endRow, endRows[i]) << a.parts[i].name;
    // One sync at 144, 35 beats from 148 to 284, then seven single syncs.
    ASSERT_EQ(a.syncs.size(), 1u + 35u + 7u);
    // The beats step 4 rows with values cycling 1, 2, 3, 4. Row 148 is 1, 160 is 4 and 164 is back
    // to 1. Row 284 is beat index 34, so its value is 34 mod 4 + 1 = 3.
    EXPECT_EQ(a.syncs[1], std::make_pair(148, 1));
    EXPECT_EQ(a.syncs[4], std::make_pair(160, 4));
    EXPECT_EQ(a.syncs[5], std::make_pair(164, 1));
    EXPECT_EQ(a.syncs[35], std::make_pair(284, 3));
    EXPECT_EQ(a.syncs.back(), std::make_pair(1264, 170));
    // Rows strictly rise, so syncs end up sorted by row with at most one per row.
    for (size_t i = 1; i < a.syncs.size(); ++i) EXPECT_LT(a.syncs[i - 1].first, a.syncs[i].first);

    const TimelineModule& b = modules[1];
    EXPECT_EQ(b.file, "kx2.xm");
    EXPECT_EQ(b.bpm, 140);
    EXPECT_EQ(b.rows, 1024);
    ASSERT_EQ(b.parts.size(), 4u);
    EXPECT_EQ(b.parts[0].endRow, 232);
    EXPECT_EQ(b.parts[1].endRow, 464);
    EXPECT_EQ(b.parts[2].endRow, 696);
    // Two single syncs come first. Then 14 beats every 16 rows from 480 to 688, alternating 1 and
    // 2. One more single sync follows.
    ASSERT_EQ(b.syncs.size(), 3u + 14u);
    EXPECT_EQ(b.syncs[2], std::make_pair(480, 1));
    EXPECT_EQ(b.syncs[3], std::make_pair(496, 2));
    EXPECT_EQ(b.syncs[15], std::make_pair(688, 2));
}

TEST(Timeline, SortsSyncsAndFindsMarksInOrder) {
    std::vector<TimelineModule> m;
    std::string error;
    // Syncs are listed out of row order and the module line carries a trailing comment; both are
    // accepted.
    const char* text =
        "module a.xm bpm 125 speed 6 rows 256   # comment\n"
        "part one mark 5\n"
        "part two mark 5\n"
        "part three time 2.5\n"
        "sync 200 5\n"
        "sync 100 5\n"
        "beats 0 32 8 1 2\n";
    ASSERT_TRUE(ParseTimeline(text, "t", m, error)) << error;
    // beats 0 32 8 1 2 gives rows 0, 8, 16 and 24, with 32 itself left out, and values 1, 2, 1, 2.
    // With the two syncs that makes 6, and row 24 holds 2.
    ASSERT_EQ(m[0].syncs.size(), 6u);
    EXPECT_EQ(m[0].syncs[3], std::make_pair(24, 2));
    EXPECT_EQ(m[0].syncs[4], std::make_pair(100, 5));
    // Both mark parts wait for 5. "one" ends at the first such sync, row 100. "two" ends at the
    // next one after that, row 200, even though 200 comes first in the text.
    EXPECT_EQ(m[0].parts[0].endRow, 100);
    EXPECT_EQ(m[0].parts[1].endRow, 200);
    EXPECT_EQ(m[0].parts[2].endRow, -1);
    EXPECT_DOUBLE_EQ(m[0].parts[2].seconds, 2.5);
}

// One malformed input: whether the good module line goes in front of it, and what the error must
// contain.
struct BadTimeline {
    bool head;          // preceded by a good module line
    const char* text;
    const char* where;  // expected "t:LINE:" prefix, or "" for a module-level message
    const char* why;    // a part of the message
};

TEST(Timeline, RejectsMalformedLinesWithTheirLineNumber) {
    const std::string head = "module a.xm bpm 125 speed 6 rows 64\n";
    // Most errors begin "t:LINE:" for the line at fault, and the duplicate sync also names the
    // earlier line. beats 0 16 4 sets rows 0, 4, 8 and 12, so it clashes with the sync at row 8.
    // The last two cases are found only once the module is read, so their message has no line
    // prefix.
    const BadTimeline cases[] = {
        {false, "part a mark 1\n", "t:1:", "before the first module"},
        {false, "module a.xm bpm 125 speed 6\n", "t:1:", "expected: module"},
        {false, "module a.xm bpm 300 speed 6 rows 64\n", "t:1:", "bpm"},
        {false, "module a.xm bpm 125 speed 0 rows 64\n", "t:1:", "speed"},
        {false, "module a.xm bpm 125 speed 6 rows 0\n", "t:1:", "rows"},
        {false, "module a.xm bpm 125 speed 6 rows 6x\n", "t:1:", "rows"},
        {true, "sync 64 1\n", "t:2:", "outside the module"},
        {true, "sync 4 1\nsync 4 2\n", "t:3:", "already has a sync (line 2)"},
        {true, "sync 8 1\nbeats 0 16 4 1\n", "t:3:", "row 8 already has a sync"},
        {true, "sync 4 256\n", "t:2:", "sync value"},
        {true, "sync 4 1x\n", "t:2:", "sync value"},
        {true, "sync 4\n", "t:2:", "expected: sync ROW VALUE"},
        {true, "part a time -3\n", "t:2:", "positive number of seconds"},
        {true, "part a time 3s\n", "t:2:", "positive number of seconds"},
        {true, "part a fade 3\n", "t:2:", "'mark' or 'time'"},
        {true, "part a mark 300\n", "t:2:", "mark must be"},
        {true, "beats 10 5 1 1\n", "t:2:", "FROM < TO"},
        {true, "beats 0 16 0 1\n", "t:2:", "step"},
        {true, "beats 0 16 4\n", "t:2:", "expected: beats"},
        {true, "beats 0 16 4 1 999\n", "t:2:", "beat values"},
        {true, "bogus 1\n", "t:2:", "unknown keyword 'bogus'"},
        {true, "module a.xm bpm 125 speed 6 rows 64\n", "t:2:", "appears twice"},
        {true, "part a mark 9\nsync 4 1\n", "", "part a waits for mark 9"},
        {true, "part a mark 5\npart b mark 5\nsync 4 5\n", "", "part b waits for mark 5, which no sync sets after row 4"},
    };
    for (const BadTimeline& c : cases) {
        std::string text = c.head ? head + c.text : c.text;
        std::vector<TimelineModule> m;
        std::string error;
        EXPECT_FALSE(ParseTimeline(text, "t", m, error)) << text;
        EXPECT_NE(error.find(c.why), std::string::npos) << text << " -> " << error;
        if (*c.where) {
            // rfind with position 0 can only match at the start, so this checks that the error
            // begins with the prefix.
            EXPECT_EQ(error.rfind(c.where, 0), 0u) << text << " -> " << error;
        }
    }
    std::vector<TimelineModule> m;
    std::string error;
    // Text holding nothing but a comment has no module line and fails.
    EXPECT_FALSE(ParseTimeline("# only a comment\n", "t", m, error));
    EXPECT_NE(error.find("no module line"), std::string::npos);
    // A path that cannot be opened fails, with "cannot open" in the error.
    EXPECT_FALSE(ReadTimeline("/nonexistent/timeline.txt", m, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace

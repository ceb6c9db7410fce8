// The depth menu's key handling and the cells it draws.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "video/depthmenu.h"

namespace {

using platform::TextScreen;

// What one menu run produced: choice stays -1 until the menu returns, and shown holds a copy of
// the screen at each draw, so shown[k] is the screen after the first k keys.
struct MenuRun {
    int choice = -1;
    int draws = 0;
    bool ranOutOfKeys = false;
    TextScreen screen;
    std::vector<TextScreen> shown;
};

// Runs the menu on a list of key bytes; running out of keys answers Escape and is reported.
MenuRun RunMenu(std::deque<uint8_t> keys) {
    MenuRun run;
    auto read = [&]() -> uint8_t {
        // Escape makes the menu return 0, so a case that runs short still ends, and ranOutOfKeys
        // tells that apart from an Escape in the list.
        if (keys.empty()) {
            run.ranOutOfKeys = true;
            return platform::kKeyEscape;
        }
        uint8_t k = keys.front();
        keys.pop_front();
        return k;
    };
    // 320 and 200 are the sizes the heading prints as xres and yres.
    run.choice = video::RunDepthMenu(320, 200, run.screen, read, [&](const TextScreen& s) {
        ++run.draws;
        run.shown.push_back(s);
    });
    return run;
}

// An arrow key arrives as two bytes, a zero prefix and then the scan code, and the menu counts the
// pair as one key.
constexpr uint8_t kUp[] = {0, platform::kScanUp};
constexpr uint8_t kDown[] = {0, platform::kScanDown};

// Joins key groups in order, so Keys({Down, Return}) gives 0, the down scan code, then Return.
std::deque<uint8_t> Keys(std::initializer_list<std::vector<uint8_t>> groups) {
    std::deque<uint8_t> out;
    for (const auto& g : groups) out.insert(out.end(), g.begin(), g.end());
    return out;
}
const std::vector<uint8_t> Up(std::begin(kUp), std::end(kUp));
const std::vector<uint8_t> Down(std::begin(kDown), std::end(kDown));
const std::vector<uint8_t> Return{platform::kKeyReturn};
const std::vector<uint8_t> Escape{platform::kKeyEscape};

std::vector<uint8_t> Times(int n, const std::vector<uint8_t>& key) {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), key.begin(), key.end());
    return out;
}

struct KeyCase {
    const char* name;
    std::deque<uint8_t> keys;
    int choice;
    int draws;  // the menu is drawn once per key read (an extended key counts once)
};

class DepthMenuKeys : public ::testing::TestWithParam<KeyCase> {};

// ranOutOfKeys being false means the menu returned before the list ran dry, not that every key was
// used.
TEST_P(DepthMenuKeys, Choose) {
    const KeyCase& c = GetParam();
    MenuRun run = RunMenu(c.keys);
    EXPECT_FALSE(run.ranOutOfKeys);
    EXPECT_EQ(run.choice, c.choice);
    EXPECT_EQ(run.draws, c.draws);
}

// choice is the 1-based item number and 0 means Escape. There are 13 items, so 15 Downs stop at
// 13. In no_wrap, 12 Downs reach item 13, the next Down stays there, Up gives 12, and the 15 keys
// give 15 draws.
INSTANTIATE_TEST_SUITE_P(
    Keys, DepthMenuKeys,
    ::testing::Values(
        KeyCase{"return_at_once_is_32_bits", Keys({Return}), 1, 1},
        KeyCase{"escape_at_once", Keys({Escape}), 0, 1},
        KeyCase{"down_twice_is_16_bits", Keys({Down, Down, Return}), 3, 3},
        KeyCase{"up_on_the_first_item_stays", Keys({Up, Up, Return}), 1, 3},
        KeyCase{"down_past_the_last_item_stays", Keys({Times(15, Down), Return}), 13, 16},
        KeyCase{"no_wrap_from_last_to_first", Keys({Times(12, Down), Down, Up, Return}), 12, 15},
        KeyCase{"other_keys_redraw_and_change_nothing", Keys({{'x'}, {' '}, {'1'}, Return}), 1, 4},
        KeyCase{"other_extended_keys_change_nothing", Keys({Down, {0, 0x4B}, {0, 0x4D}, Return}), 2, 4},
        KeyCase{"escape_after_moving", Keys({Down, Down, Escape}), 0, 3},
        KeyCase{"extended_prefix_then_return_scan_byte", Keys({{0, 13}}), 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads count characters of one row starting at column, ignoring attributes.
std::string Cells(const TextScreen& s, int column, int row, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>(s.At(column + i, row).ch);
    return out;
}

// With only Return read, shown[0] is the first screen drawn, with item 1 selected.
TEST(DepthMenuCells, BoxHeadingsItemsAndArrows) {
    MenuRun run = RunMenu(Keys({Return}));
    ASSERT_EQ(run.shown.size(), 1u);
    const TextScreen& s = run.shown[0];

    // Box: columns 25..54, rows 6..20, attribute 1Ah, inside blank.
    EXPECT_EQ(s.At(25, 6), (platform::TextCell{0xC9, 0x1A}));
    EXPECT_EQ(s.At(54, 6), (platform::TextCell{0xBB, 0x1A}));
    EXPECT_EQ(s.At(25, 20), (platform::TextCell{0xC8, 0x1A}));
    EXPECT_EQ(s.At(54, 20), (platform::TextCell{0xBC, 0x1A}));
    for (int c = 26; c < 54; ++c) {
        EXPECT_EQ(s.At(c, 6), (platform::TextCell{0xCD, 0x1A})) << c;
        EXPECT_EQ(s.At(c, 20), (platform::TextCell{0xCD, 0x1A})) << c;
    }
    for (int r = 7; r < 20; ++r) {
        EXPECT_EQ(s.At(25, r), (platform::TextCell{0xBA, 0x1A})) << r;
        EXPECT_EQ(s.At(54, r), (platform::TextCell{0xBA, 0x1A})) << r;
        EXPECT_EQ(s.At(26, r), (platform::TextCell{' ', 0x1A})) << r;
    }
    EXPECT_EQ(s.At(24, 10), (platform::TextCell{' ', 0x07}));  // outside the box untouched
    EXPECT_EQ(s.At(55, 10), (platform::TextCell{' ', 0x07}));

    // Headings with their terminating zero bytes.
    EXPECT_EQ(Cells(s, 29, 3, 17), std::string("xres:320 yres:200") );
    EXPECT_EQ(s.At(46, 3), (platform::TextCell{0, 0x07}));
    EXPECT_EQ(Cells(s, 24, 4, 32), "what bit relution do you want ??");
    EXPECT_EQ(s.At(56, 4), (platform::TextCell{0, 0x07}));
    // The heading keeps the 0x07 attribute of untouched cells.
    EXPECT_EQ(s.At(24, 4).attr, 0x07);

    // Items at column 27, rows 7..19, each followed by a zero byte of its attribute.
    for (int i = 0; i < video::kDepthChoices; ++i) {
        std::string text = video::kDepthItems[i];
        int row = 7 + i;
        uint8_t attr = i == 0 ? 0x1A : 0x18;
        for (size_t k = 2; k < text.size(); ++k) {  // the arrow covers the first two cells of item 1
            EXPECT_EQ(s.At(27 + int(k), row).attr, attr) << "item " << i + 1 << " cell " << k;
            // Item 1's cell 2 is column 29, where the arrow's zero byte sits.
            if (!(i == 0 && k == 2)) {
                EXPECT_EQ(s.At(27 + int(k), row).ch, uint8_t(text[k])) << "item " << i + 1;
            }
        }
        // Each item's zero byte, at column 27 plus its length, keeps the item's attribute.
        EXPECT_EQ(s.At(27 + int(text.size()), row), (platform::TextCell{0, attr})) << "item " << i + 1;
        if (i != 0) {
            // Unselected items start with two blanks where the arrow would go.
            EXPECT_EQ(Cells(s, 27, row, 2), "  ");
        }
    }
    EXPECT_EQ(Cells(s, 27, 19, 21), "    Windows bakground");

    // The selection: "->" at column 27 and "<-" at 51, each with its zero byte, attribute 1Ah.
    EXPECT_EQ(s.At(27, 7), (platform::TextCell{'-', 0x1A}));
    EXPECT_EQ(s.At(28, 7), (platform::TextCell{'>', 0x1A}));
    EXPECT_EQ(s.At(29, 7), (platform::TextCell{0, 0x1A}));
    EXPECT_EQ(s.At(51, 7), (platform::TextCell{'<', 0x1A}));
    EXPECT_EQ(s.At(52, 7), (platform::TextCell{'-', 0x1A}));
    EXPECT_EQ(s.At(53, 7), (platform::TextCell{0, 0x1A}));
    EXPECT_EQ(s.At(54, 7), (platform::TextCell{0xBA, 0x1A}));  // the box edge survives
    EXPECT_EQ(Cells(s, 35, 7, 6), "32 Bpp");
}

// Four keys give four screens: shown[2] comes after two Downs and shown[3] after Up, and the row
// left behind must be fully plain again.
TEST(DepthMenuCells, MovingRedrawsTheOldRowPlainAndMarksTheNewOne) {
    MenuRun run = RunMenu(Keys({Down, Down, Up, Return}));
    ASSERT_EQ(run.choice, 2);
    ASSERT_EQ(run.shown.size(), 4u);
    const TextScreen& third = run.shown[2];  // item 3 selected
    EXPECT_EQ(Cells(third, 27, 9, 2), "->");
    EXPECT_EQ(Cells(third, 51, 9, 2), "<-");
    EXPECT_EQ(third.At(35, 9).attr, 0x1A);
    const TextScreen& last = run.shown[3];  // back on item 2
    EXPECT_EQ(Cells(last, 27, 9, 2), "  ");
    EXPECT_EQ(Cells(last, 51, 9, 2), "  ");
    EXPECT_EQ(last.At(35, 9).attr, 0x18);
    EXPECT_EQ(last.At(29, 9), (platform::TextCell{' ', 0x18}));  // the arrow's zero byte is gone too
    EXPECT_EQ(Cells(last, 27, 8, 2), "->");
    EXPECT_EQ(last.At(35, 8).attr, 0x1A);
    // Only row 8 stays highlighted; every other item row is back to 0x18.
    for (int r = 7; r < 20; ++r)
        if (r != 8) {
            EXPECT_EQ(last.At(35, r).attr, 0x18) << r;
        }
}

}  // namespace

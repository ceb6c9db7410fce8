// The sound setup screen's keys and pages.
#include "runtime/setupscreen.h"

#include <gtest/gtest.h>

namespace {

using R = SetupScreen::Result;
// Cursor keys arrive as two bytes, a zero prefix then the scan code, so each is fed in two calls.
constexpr unsigned char kUp[] = {0, 0x48}, kDown[] = {0, 0x50};

// Returns the second byte's result; the prefix alone changes nothing.
R Press(SetupScreen& s, const unsigned char (&key)[2]) {
    s.Key(key[0]);
    return s.Key(key[1]);
}

// Return on the device page opens page 1, where Return starts; Escape there goes back, and on page
// 0 quits.
TEST(SetupScreen, ReturnTwiceStartsEscapeTwiceQuits) {
    SetupScreen s({"Card A", "Card B"});
    EXPECT_EQ(s.Key(13), R::Continue);
    EXPECT_EQ(s.Page(), 1);
    EXPECT_EQ(s.Key(27), R::Continue);  // back to the device page
    EXPECT_EQ(s.Page(), 0);
    EXPECT_EQ(s.Key(27), R::Quit);

    // With one card the items are default, Card A and no sound; left untouched, selection 0 gives
    // the empty device name.
    SetupScreen t({"Card A"});
    EXPECT_EQ(t.Key(13), R::Continue);
    EXPECT_EQ(t.Key(13), R::Start);
    EXPECT_EQ(t.Device(), "");  // the default device
    EXPECT_FALSE(t.NoSound());
}

TEST(SetupScreen, CursorKeysStopAtTheEndsAndOtherKeysChangeNothing) {
    SetupScreen s({"Card A", "Card B"});  // items: default, A, B, no sound
    Press(s, kUp);
    EXPECT_EQ(s.Selected(), 0);
    Press(s, kDown);
    EXPECT_EQ(s.Device(), "Card A");
    // Five more presses from item 1 would reach 6, but the cursor stops at the last item, 3.
    for (int i = 0; i < 5; ++i) Press(s, kDown);
    EXPECT_EQ(s.Selected(), 3);
    EXPECT_TRUE(s.NoSound());
    EXPECT_EQ(s.Key('x'), R::Continue);
    EXPECT_EQ(s.Key(0), R::Continue);
    EXPECT_EQ(s.Key(0x4B), R::Continue);  // cursor left: nothing
    EXPECT_EQ(s.Selected(), 3);
    EXPECT_EQ(s.Page(), 0);
}

TEST(SetupScreen, DrawsTheDevicesAndMarksTheChoice) {
    SetupScreen s({"Card A"});
    Press(s, kDown);
    platform::TextScreen text;
    s.Draw(text);
    bool found = false;
    for (int row = 0; row < 25; ++row) {
        std::string line = text.RowText(row);
        if (line.find("Card A") != std::string::npos) {
            found = true;
            // The selected item is drawn with attribute 0x70; the default device, not selected, is
            // not.
            EXPECT_EQ(text.At(static_cast<int>(line.find("Card A")), row).attr, 0x70);
        }
        if (line.find("Default device") != std::string::npos) {
            EXPECT_NE(text.At(static_cast<int>(line.find("Default device")), row).attr, 0x70);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(text.At(14, 4).ch, 0xC9);  // the box's top left corner
}

}  // namespace

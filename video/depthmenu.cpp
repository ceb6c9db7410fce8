// The depth menu, drawn cell by cell into a text screen.
#include "video/depthmenu.h"

#include <cstdio>

#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/window.h"
#include "video/bios.h"

namespace video {

// Leading blanks place the words inside the box. "bakground" is the menu's own spelling.
const char* const kDepthItems[kDepthChoices] = {
    "        32 Bpp",     "        24 Bpp",      "        16 Bpp",   "        8 Bpp",
    "       Grey Scale",  "       Red Scale",    "      Green Scale", "       Blue Scale",
    "      Yellow Scale", "       Fakemode 1",   "       Fakemode 2", "       Fakemode 3",
    "    Windows bakground"};

namespace {

// The box spans columns 25..54 and rows 6..20; the 13 items fill rows 7..19, one row below the top
// edge, which leaves row 20 for the bottom edge.
constexpr int kBoxLeft = 25, kBoxTop = 6, kBoxRight = 54, kBoxBottom = 20;
constexpr int kItemColumn = 27, kFirstItemRow = 7;
// "<-" takes columns 51..52, inside the right edge at column 54.
constexpr int kRightArrowColumn = 51;

// Double-line box, columns 25..54, rows 6..20, the inside blank.
void DrawBox(platform::TextScreen& s) {
    // Every cell of the rectangle is written, so the inside is blanked each time before the items
    // are drawn over it.
    for (int row = kBoxTop; row <= kBoxBottom; ++row) {
        for (int col = kBoxLeft; col <= kBoxRight; ++col) {
            bool top = row == kBoxTop, bottom = row == kBoxBottom;
            bool left = col == kBoxLeft, right = col == kBoxRight;
            uint8_t ch = ' ';
            // Corners are tested before the plain edges, so the four corner cells get their own
            // characters instead of an edge character.
            if (top && left) ch = 0xC9;
            else if (top && right) ch = 0xBB;
            else if (bottom && left) ch = 0xC8;
            else if (bottom && right) ch = 0xBC;
            else if (top || bottom) ch = 0xCD;
            else if (left || right) ch = 0xBA;
            s.Put(col, row, ch, kAttrSelected);
        }
    }
}

void DrawItems(platform::TextScreen& s) {
    // Item i goes on row 7 + i with the plain item attribute; this redraw also returns the
    // previously highlighted row to its normal look.
    for (int i = 0; i < kDepthChoices; ++i) s.Write(kItemColumn, kFirstItemRow + i, kDepthItems[i], kAttrItem);
}

}  // namespace

int RunDepthMenu(int width, int height, platform::TextScreen& screen,
                 const std::function<uint8_t()>& readKey,
                 const std::function<void(const platform::TextScreen&)>& show) {
    screen.Clear();
    DrawBox(screen);
    char heading[64];
    std::snprintf(heading, sizeof heading, "xres:%d yres:%d", width, height);
    // Both heading lines sit on rows 3 and 4, above the box's top edge at row 6, so the redraw
    // inside the loop never touches them.
    screen.Write(29, 3, heading, kAttrHeading);
    screen.Write(24, 4, "what bit relution do you want ??", kAttrHeading);
    DrawItems(screen);

    // Zero-based index into kDepthItems; the caller gets selected + 1.
    int selected = 0;
    for (;;) {
        DrawBox(screen);
        DrawItems(screen);
        int row = kFirstItemRow + selected;
        screen.Write(kItemColumn, row, kDepthItems[selected], kAttrSelected);
        // The arrow overwrites the first two leading blanks of the item text, and every item
        // starts with at least four, so no letters are lost.
        screen.Write(kItemColumn, row, "->", kAttrSelected);
        screen.Write(kRightArrowColumn, row, "<-", kAttrSelected);
        show(screen);

        uint8_t key = readKey();
        // A zero byte starts an extended key; the second read gives its scan code. Up on the first
        // row and Down on the 13th leave the selection unchanged.
        if (key == 0) {
            key = readKey();
            if (key == platform::kScanUp && selected > 0) --selected;
            if (key == platform::kScanDown && selected < kDepthChoices - 1) ++selected;
        }
        // The byte read last decides, the scan code of an extended key included.
        if (key == platform::kKeyEscape) return 0;
        // For example, Return on the third row (16 Bpp) returns 3.
        if (key == platform::kKeyReturn) return selected + 1;
    }
}

}  // namespace video

int DepthMenu(int width, int height) {
    // Text mode 3: the VGA in text mode, no window, the terminal's screen cleared.
    video::RealModeRegisters regs;
    // AX = 3 asks the video BIOS for text mode 3 through a simulated real-mode interrupt 10h.
    regs.eax = 0x0003;
    video::DpmiSimulateRealModeInterrupt(0x10, regs);
    platform::CloseWindow();
    platform::TerminalBegin();
    platform::TextScreen screen;
    // The menu reads keys from the key queue and shows each drawing in the terminal; its result, 0
    // or 1..13, is returned unchanged.
    return video::RunDepthMenu(width, height, screen, platform::WaitKey, platform::TerminalShow);
}

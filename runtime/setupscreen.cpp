// The sound setup screen's pages and keys.
#include "runtime/setupscreen.h"

#include <algorithm>

#include "platform/keyboard.h"

namespace {

constexpr uint8_t kFrame = 0x1F;     // bright white on blue
constexpr uint8_t kItem = 0x17;      // grey on blue
constexpr uint8_t kChosen = 0x70;    // black on grey
constexpr uint8_t kHeading = 0x1E;   // yellow on blue
// The box spans columns 14..65 and rows 4..20 (left + width - 1, top + height - 1); every page
// draws inside these bounds.
constexpr int kLeft = 14, kTop = 4, kWidth = 52, kHeight = 17;

// Every cell of the rectangle is written, with blanks inside the frame, so a page never shows what
// the other page left behind. The title is centred on the top border: a 28-character title starts
// at column 14 + (52 - 28) / 2 = 26.
void Box(platform::TextScreen& s, const std::string& title) {
    for (int r = kTop; r < kTop + kHeight; ++r)
        for (int c = kLeft; c < kLeft + kWidth; ++c) {
            bool top = r == kTop, bottom = r == kTop + kHeight - 1;
            bool left = c == kLeft, right = c == kLeft + kWidth - 1;
            uint8_t ch = ' ';
            if ((top || bottom) && (left || right))
                ch = top ? (left ? 0xC9 : 0xBB) : (left ? 0xC8 : 0xBC);
            else if (top || bottom) ch = 0xCD;
            else if (left || right) ch = 0xBA;
            s.Put(c, r, ch, kFrame);
        }
    int at = kLeft + (kWidth - static_cast<int>(title.size())) / 2;
    for (char ch : title) s.Put(at++, kTop, static_cast<uint8_t>(ch), kHeading);
}

// Writes the bytes left to right with no clipping or wrapping, so callers trim the text to fit the
// box.
void Text(platform::TextScreen& s, int column, int row, const std::string& text, uint8_t attr) {
    for (char ch : text) s.Put(column++, row, static_cast<uint8_t>(ch), attr);
}

}  // namespace

// Builds the item layout that NoSound and Device depend on: index 0 is the default device, the
// system devices follow, and "No sound" is always last. With no system devices there are just two
// items.
SetupScreen::SetupScreen(std::vector<std::string> devices) {
    items_.push_back("Default device");
    for (std::string& d : devices) items_.push_back(std::move(d));
    items_.push_back("No sound");
}

void SetupScreen::Draw(platform::TextScreen& s) const {
    s.Clear();
    if (page_ == 0) {
        Box(s, " Sound setup: output device ");
        // The list shows at most 11 rows. Once the selection passes index 10 it stays on the
        // bottom row: with selected 14, items 4..14 are drawn and item 14 lands on row kTop + 12.
        int first = std::max(0, selected_ - 10);
        for (int i = first; i < static_cast<int>(items_.size()) && i < first + 11; ++i) {
            // Each name is cut or space-padded to exactly 44 characters, so the highlight bar has
            // the same width for every item and ends well inside the right border.
            std::string name = items_[i].substr(0, kWidth - 8);
            name.resize(kWidth - 8, ' ');
            Text(s, kLeft + 4, kTop + 2 + (i - first), name, i == selected_ ? kChosen : kItem);
        }
        Text(s, kLeft + 3, kTop + kHeight - 2, "Up/Down choose   Return next   Escape quit", kItem);
    } else {
        Box(s, " Sound setup: settings ");
        Text(s, kLeft + 4, kTop + 2, "Device:        " + items_[selected_].substr(0, 30), kItem);
        if (NoSound()) {
            Text(s, kLeft + 4, kTop + 4, "The show plays silently, in time with", kItem);
            Text(s, kLeft + 4, kTop + 5, "its music.", kItem);
        } else {
            Text(s, kLeft + 4, kTop + 4, "Mixing rate:   44100 Hz", kItem);
            Text(s, kLeft + 4, kTop + 5, "Output:        16 bit stereo", kItem);
            Text(s, kLeft + 4, kTop + 6, "Interpolation: on", kItem);
            Text(s, kLeft + 4, kTop + 7, "Panning:       100", kItem);
        }
        Text(s, kLeft + 3, kTop + kHeight - 2, "Return start   Escape back", kItem);
    }
}

// A 0 byte only arms extended_. The byte after it is taken as a scan code, and only Up and Down on
// page 0 act on it; any other scan code is dropped.
SetupScreen::Result SetupScreen::Key(unsigned char key) {
    if (extended_) {
        extended_ = false;
        // Up and Down clamp at the first and last items rather than wrapping round.
        if (page_ == 0 && key == platform::kScanUp) selected_ = std::max(0, selected_ - 1);
        if (page_ == 0 && key == platform::kScanDown)
            selected_ = std::min(static_cast<int>(items_.size()) - 1, selected_ + 1);
        return Result::Continue;
    }
    switch (key) {
        case 0: extended_ = true; return Result::Continue;
        case platform::kKeyReturn:
            // Return on the settings page reports Start and leaves the page as it is; on the
            // device page it only moves on to the settings page.
            if (page_ == 1) return Result::Start;
            page_ = 1;
            return Result::Continue;
        case platform::kKeyEscape:
            if (page_ == 0) return Result::Quit;
            page_ = 0;
            return Result::Continue;
        default: return Result::Continue;
    }
}

// The browser has no terminal: the menus are the page's controls (depth and sound are passed
// as options), so the text screens are never shown and no keys come from here.
#include "platform/terminal.h"

namespace platform {

bool TerminalInteractive() { return false; }
bool TerminalFits(int, int) { return true; }
void TerminalBegin() {}
void TerminalReadKeys() {}
void TerminalShow(const TextScreen&) {}
void TerminalLeaveScreen() {}
void TerminalEnd() {}
void TerminalPump() {}

}  // namespace platform

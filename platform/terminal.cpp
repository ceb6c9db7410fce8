// Raw terminal input and ANSI drawing of text screens.
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/keyboard.h"

namespace platform {
namespace {

bool active = false;
volatile sig_atomic_t onOwnScreen = false;  // the alternate screen with the menus is showing
termios saved{};
struct sigaction previous[3];
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

constexpr char kRestore[] = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l";

// A signal while the terminal is raw: put it back as it was, then end as the signal would.
void RestoreOnSignal(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (onOwnScreen) {  // the user's own screen is left as it is when the menus are not showing
        ssize_t ignored = write(STDOUT_FILENO, kRestore, sizeof kRestore - 1);
        (void)ignored;
    }
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == signal) sigaction(signal, &previous[i], nullptr);
    raise(signal);
}

void WriteAll(const std::string& s) {
    const char* p = s.data();
    size_t left = s.size();
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// VGA colour numbers (blue = 1, red = 4) in ANSI order (red = 1, blue = 4).
int AnsiColour(int vga) {
    static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return map[vga & 7];
}

// Next byte of input within the timeout, or -1.
int ReadByte(int timeoutMs) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return -1;
    unsigned char c;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

// An escape sequence after ESC: cursor keys become extended keys; a lone ESC is Escape.
void DecodeEscape() {
    int c = ReadByte(30);
    if (c < 0) {
        PushKey(kKeyEscape);
        return;
    }
    if (c != '[' && c != 'O') {
        PushKey(kKeyEscape);
        return;
    }
    int final = ReadByte(30);
    while (final >= '0' && final <= '9') final = ReadByte(30);  // parameters, as in ESC [ 1 ; 5 A
    if (final == ';') {
        do final = ReadByte(30); while (final >= '0' && final <= '9');
    }
    switch (final) {
        case 'A': PushExtendedKey(kScanUp); break;
        case 'B': PushExtendedKey(kScanDown); break;
        case 'C': PushExtendedKey(0x4D); break;
        case 'D': PushExtendedKey(0x4B); break;
        default: break;  // other sequences are ignored
    }
}

}  // namespace

bool TerminalInteractive() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool TerminalFits(int columns, int rows) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return true;
    return ws.ws_col >= columns && ws.ws_row >= rows;
}

namespace {

// Standard input is a terminal and this process is in its foreground: reading keys from it and
// changing its settings neither stops the process nor takes input meant for another job.
bool TerminalOwned() {
    return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Raw keys: no line editing, no echo; Ctrl+C still sends SIGINT.
bool BeginRawKeys() {
    if (active) return true;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_iflag &= ~(ICRNL | IXON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    active = true;
    struct sigaction action{};
    action.sa_handler = RestoreOnSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous[i]);
    AddInputPump(TerminalPump);
    return true;
}

}  // namespace

void TerminalReadKeys() {
    if (TerminalOwned()) BeginRawKeys();
}

// The menus need the terminal: started in the background, the shell's job control stops the
// program here until it is brought to the foreground.
void TerminalBegin() {
    if (!TerminalInteractive() || onOwnScreen || !BeginRawKeys()) return;
    WriteAll("\x1b[?1049h\x1b[?25l\x1b[2J");
    onOwnScreen = true;
}

void TerminalShow(const TextScreen& screen) {
    if (!active) return;
    std::string out = onOwnScreen ? "\x1b[H" : "\x1b[?1049h\x1b[?25l\x1b[H";
    onOwnScreen = true;
    int lastAttr = -1;
    for (int row = 0; row < TextScreen::kRows; ++row) {
        out += "\x1b[" + std::to_string(row + 1) + ";1H";
        for (int col = 0; col < TextScreen::kColumns; ++col) {
            const TextCell& cell = screen.At(col, row);
            if (cell.attr != lastAttr) {
                int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 7;
                out += "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + AnsiColour(fg)) + ";" +
                       std::to_string(40 + AnsiColour(bg)) + "m";
                lastAttr = cell.attr;
            }
            AppendUtf8(out, CodePageToUnicode(cell.ch));
        }
    }
    out += "\x1b[0m";
    WriteAll(out);
}

void TerminalLeaveScreen() {
    if (!active || !onOwnScreen) return;
    WriteAll(kRestore);
    onOwnScreen = false;
}

void TerminalEnd() {
    if (!active) return;
    RemoveInputPump(TerminalPump);
    if (onOwnScreen) WriteAll(kRestore);
    onOwnScreen = false;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous[i], nullptr);
    active = false;
}

void TerminalPump() {
    if (!active) return;
    for (int c; (c = ReadByte(0)) >= 0;) {
        if (c == 27) DecodeEscape();
        else if (c == '\r' || c == '\n') PushKey(kKeyReturn);
        else PushKey(static_cast<uint8_t>(c));
    }
}

}  // namespace platform

// Parsing of ru99's options.
#include "show/cmdline.h"

#include <charconv>
#include <cstring>

namespace {

bool ParseInt(const char* text, int low, int high, int& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && out >= low && out <= high;
}

}  // namespace

const char* UsageText() {
    return "usage: ru99 [options]\n"
           "  --data DIR      where zrq.dat, dovorod.mac, test.xm and kx2.xm are\n"
           "                  (default: " RU99_DEFAULT_DATA_DIR ")\n"
           "  --mode N        screen pixel format 1..13 (skips the depth menu)\n"
           "  --audio NAME    audio device name, \"default\" or \"none\" (skips the setup screen)\n"
           "  --fullscreen    start in fullscreen (F11 or Alt+Return toggles)\n"
           "  --window        start in a window (the default)\n"
           "  --headless      no window and no menus; silent unless --audio names a device\n"
           "  --fps N         fixed rate: the show clock advances exactly 1/N s per frame\n"
           "  --frames DIR    save presented frames there as PNG\n"
           "  --every K       with --frames: every K-th frame (default 1)\n"
           "  --log           print each part's start and end and every sync change\n"
           "  --help          this text\n"
           "  --version       the program's version\n";
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--version") {
            out.version = true;
        } else if (arg == "--data") {
            if (!value(v)) return false;
            out.dataDir = v;
        } else if (arg == "--mode") {
            if (!value(v)) return false;
            if (!ParseInt(v, 1, 13, out.display.mode)) {
                error = std::string("--mode takes a screen format from 1 to 13, not \"") + v + "\"";
                return false;
            }
        } else if (arg == "--audio") {
            if (!value(v)) return false;
            out.music.audio = v;
            if (out.music.audio.empty()) {
                error = "--audio needs a device name, \"default\" or \"none\"";
                return false;
            }
        } else if (arg == "--fullscreen") {
            out.display.fullscreen = true;
        } else if (arg == "--window") {
            out.display.fullscreen = false;
        } else if (arg == "--headless") {
            out.display.headless = true;
            out.music.headless = true;
        } else if (arg == "--fps") {
            if (!value(v)) return false;
            if (!ParseInt(v, 1, 1000, out.music.fps)) {
                error = std::string("--fps takes a frame rate from 1 to 1000, not \"") + v + "\"";
                return false;
            }
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            out.display.framesDir = v;
        } else if (arg == "--every") {
            if (!value(v)) return false;
            if (!ParseInt(v, 1, 1000000, out.display.every)) {
                error = std::string("--every takes a whole number of frames, not \"") + v + "\"";
                return false;
            }
        } else if (arg == "--log") {
            out.log = true;
        } else {
            error = "unknown option " + arg + " (see ru99 --help)";
            return false;
        }
    }
    return true;
}

// Parsing of ru99's options.
#include "show/cmdline.h"

#include <charconv>
#include <cstring>

#include "show/sequence.h"

namespace {

// The whole text must be the number: from_chars takes no leading blanks or plus sign, ptr == end
// rejects trailing characters such as "12x", and empty text fails; "12" with 1 ... 13 passes.
bool ParseInt(const char* text, int low, int high, int& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && out >= low && out <= high;
}

// "1280x960": both sides even (the video encoders' 4:2:0 pictures need it) and sensible.
bool ParseSize(const char* text, int& width, int& height) {
    // The first 'x' splits the text: "1280x960" gives "1280" and "960", "x960" gives an empty
    // width that fails, and "1280x96x0" gives a height of "96x0" that fails.
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    std::string w(text, x);
    return ParseInt(w.c_str(), 16, 7680, width) && ParseInt(x + 1, 16, 4320, height) &&
           width % 2 == 0 && height % 2 == 0;
}

bool ParsePart(const std::string& option, const char* text, int& index, std::string& error) {
    // A negative result is taken as no match; the error then lists every part name.
    index = FindPart(text);
    if (index >= 0) return true;
    error = option + ": no part \"" + text + "\"; the parts are " + PartNameList();
    return false;
}

// The comma-separated list broken into lines of at most `width` characters, the lines after
// the first indented by `indent` blanks.
std::string WrapList(const std::string& list, size_t indent, size_t width) {
    std::string out, line;
    size_t start = 0;
    while (start < list.size()) {
        size_t comma = list.find(", ", start);
        // The item keeps its comma, so "a, b" becomes "a," and "b", joined again with one blank.
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma + 1 - start);
        start = comma == std::string::npos ? list.size() : comma + 2;
        // The indent is counted on the first line as well, matching the prefix that line follows;
        // a line is flushed only when it already holds something, so an item longer than the width
        // still goes on a line of its own, unbroken.
        if (!line.empty() && indent + line.size() + 1 + item.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + item;
    }
    // The last line gets no newline; an empty list gives an empty string.
    return out + line;
}

}  // namespace

// The parts list is wrapped with an indent of 7, the length of "parts: ", so its lines stay within
// 80 columns.
std::string UsageText() {
    return "usage: ru99 [options]\n"
           "  --data DIR      where zrq.dat, dovorod.mac, test.xm and kx2.xm are (default: $RU99_DATA,\n"
           "                  else the installed data, else the build's data for a program in its build)\n"
           "  --mode N        screen pixel format 1..13 (skips the depth menu)\n"
           "  --audio NAME    audio device name, \"default\" or \"none\" (skips the setup screen)\n"
           "  --fullscreen    start in fullscreen (F11 or Alt+Return toggles)\n"
           "  --window        start in a window (the default)\n"
           "  --headless      no window and no menus; silent unless --audio names a device\n"
           "  --fps N         fixed rate: the show clock advances exactly 1/N s per frame\n"
           "  --frames DIR    save presented frames there as PNG\n"
           "  --every K       with --frames: every K-th frame (default 1)\n"
           "  --log           print each part's start and end and every sync change\n"
           "  --start PART    start at a part (name or number; earlier parts are played unseen)\n"
           "  --end PART      end the show after that part\n"
           "  --record FILE   write the show as a video with its sound through ffmpeg (no window;\n"
           "                  --fps 60 unless given; .mp4 .m4v .mov .mkv: H.264 and AAC, .webm: VP9 and Opus)\n"
           "  --record-size WxH  the video's picture size (default 1280x960, nearest-neighbour)\n"
           "  --bench         every part headless at a fixed rate: frames, mean and worst frame times\n"
           "  --hash          with --log: a hash of each part's presented pictures at its end\n"
           "  --pacing        in a window: frame intervals and sync-to-picture offsets at the end\n"
           "  --metaballs V   exact or approx: the metaball variant (default: approx only where the\n"
           "                  processor reports 3DNow!)\n"
           "  --repeat N      play the show N times in one process (with --log: the resident memory\n"
           "                  after each)\n"
           "  --help          this text\n"
           "  --version       the program's version\n"
           "parts: " + WrapList(PartNameList(), 7, 80) + "\n"
           "Escape ends the show; RU99_THREADS=1 draws on one thread only.\n";
}

// Options are read left to right and a later one overrides an earlier one, so "--fullscreen
// --window" ends windowed; fields no option names keep the values out came in with. The first bad
// option returns false with error set and out partly filled; after the loop come the checks that
// need the whole line, then the record and bench rules.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    // windowAsked lets a recording keep a window when one was asked for; fpsGiven keeps an
    // explicit --fps from being replaced by 60.
    bool windowAsked = false, fpsGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the value and steps past it, so it is not read as an option;
        // any text is taken, even one starting with "--". An option in last place fails with error
        // set.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        // Help and version only set flags; parsing goes on, so a later bad option still fails the
        // whole line.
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
            // An empty argument such as "" is refused here instead of naming no device.
            if (out.music.audio.empty()) {
                error = "--audio needs a device name, \"default\" or \"none\"";
                return false;
            }
        } else if (arg == "--fullscreen") {
            out.display.fullscreen = true;
            windowAsked = true;
        } else if (arg == "--window") {
            out.display.fullscreen = false;
            windowAsked = true;
        } else if (arg == "--headless") {
            out.display.headless = true;
            out.music.headless = true;
        } else if (arg == "--fps") {
            if (!value(v)) return false;
            if (!ParseInt(v, 1, 1000, out.music.fps)) {
                error = std::string("--fps takes a frame rate from 1 to 1000, not \"") + v + "\"";
                return false;
            }
            fpsGiven = true;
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
        } else if (arg == "--repeat") {
            if (!value(v)) return false;
            if (!ParseInt(v, 1, 100000, out.repeat)) {
                error = std::string("--repeat takes a number of shows from 1 to 100000, not \"") + v + "\"";
                return false;
            }
        } else if (arg == "--start" || arg == "--end") {
            if (!value(v)) return false;
            // arg picks the field to fill: firstPart for --start, lastPart for --end.
            if (!ParsePart(arg, v, arg == "--start" ? out.show.firstPart : out.show.lastPart, error)) return false;
        } else if (arg == "--record") {
            if (!value(v)) return false;
            out.show.record = v;
            if (out.show.record.empty()) {
                error = "--record needs a file name";
                return false;
            }
        } else if (arg == "--record-size") {
            if (!value(v)) return false;
            if (!ParseSize(v, out.show.recordWidth, out.show.recordHeight)) {
                error = std::string("--record-size takes WIDTHxHEIGHT, both even, from 16x16 to 7680x4320, not \"") +
                        v + "\"";
                return false;
            }
        } else if (arg == "--bench") {
            out.show.bench = true;
        } else if (arg == "--hash") {
            out.show.hash = true;
        } else if (arg == "--pacing") {
            out.show.pacing = true;
        } else if (arg == "--metaballs") {
            if (!value(v)) return false;
            // Only these two exact spellings are accepted, case included.
            if (std::string(v) == "exact") {
                out.show.metaballs = MetaballChoice::Exact;
            } else if (std::string(v) == "approx") {
                out.show.metaballs = MetaballChoice::Approximate;
            } else {
                error = std::string("--metaballs takes exact or approx, not \"") + v + "\"";
                return false;
            }
        } else {
            // Anything else, including a bare value with no option before it, ends parsing.
            error = "unknown option " + arg + " (see ru99 --help)";
            return false;
        }
    }
    // A negative lastPart means no end was given and skips the check; an end part earlier than the
    // start part fails here, while the same part for both is allowed.
    if (out.show.lastPart >= 0 && out.show.lastPart < out.show.firstPart) {
        error = "--end names a part before the --start part";
        return false;
    }
    // Checked after the loop, so the order of the two options on the line does not matter.
    if (out.repeat > 1 && !out.show.record.empty()) {
        error = "--repeat and --record cannot be combined";
        return false;
    }
    if (out.show.bench && !out.show.record.empty()) {
        error = "--bench and --record cannot be combined";
        return false;
    }
    // Recording and benchmarking run at a fixed rate, without menus, and without a window
    // unless one was asked for.
    if (out.show.bench || !out.show.record.empty()) {
        // --record with no --fps runs at 60; --fps 30 --record keeps 30.
        if (!fpsGiven) out.music.fps = 60;
        out.music.headless = true;
        // A recording stays windowed only when --window or --fullscreen was given; a bench has no
        // window even then.
        if (!windowAsked || out.show.bench) out.display.headless = true;
    }
    return true;
}

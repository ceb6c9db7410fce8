// zrqview: renders a scene of the show's data with the show's renderer, headless into PNG
// frames or in a window (space pauses, cursor right and left step, Home restarts, Escape quits).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "assets/datafolder.h"
#include "platform/failure.h"
#include "platform/keyboard.h"
#include "render/raster.h"
#include "render/scenemetaballs.h"
#include "tools/zrqview/viewer.h"
#include "video/display.h"

namespace {

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: zrqview [options] SCENE.lws\n"
                 "  --data DIR        the data folder (zrq.dat and loose files); default $RU99_DATA,\n"
                 "                    else the installed data, else the build's data for a program in its build\n"
                 "  --frame F         render frame F (may be fractional)\n"
                 "  --frames A:B[:S]  render frames A to B in steps of S (default: the scene's preview range)\n"
                 "  --out DIR         write the frames there as SCENE_FFFFF.png (headless)\n"
                 "  --window          play in a window: space pauses, cursor right/left step, Home restarts, Escape quits\n"
                 "  --kernels NAME    scalar, sse2 or avx2 span kernels (default: the fastest)\n"
                 "  --metaballs=approx  the approximate metaball variant\n"
                 "  --list            list the scenes of the data folder and its archive\n");
}

// The stem is the scene name up to its last dot, or the whole name when it has no dot. Whole
// frames get five zero-padded digits and fractional frames get width 9 with three decimals:
// "fly.lws" at frame 12 gives DIR/fly_00012.png, and at 12.5 gives DIR/fly_00012.500.png.
std::string FrameFile(const std::string& dir, const std::string& scene, float frame) {
    std::string stem = scene.substr(0, scene.rfind('.'));
    char number[32];
    if (frame == std::floor(frame)) std::snprintf(number, sizeof number, "%05d", int(frame));
    else std::snprintf(number, sizeof number, "%09.3f", double(frame));
    return dir + "/" + stem + "_" + number + ".png";
}

// Whole frames print as integers and other frames with one decimal, e.g. 7 gives "7" and 7.5 gives
// "7.5". DrawCounter draws only digits and '.', so a minus sign leaves an empty cell.
std::string CounterText(float frame) {
    char text[32];
    if (frame == std::floor(frame)) std::snprintf(text, sizeof text, "%d", int(frame));
    else std::snprintf(text, sizeof text, "%.1f", double(frame));
    return text;
}

// Loops until Escape or 'q' is read. It returns 1 only when no display mode can be set, and 0
// otherwise.
int PlayInWindow(zrqview::SceneViewer& viewer, float first, float last, float step) {
    DisplayConfig.mode = 1;  // 32 bits per pixel, no depth menu
    DisplayConfig.headless = false;
    PrepareDisplay();
    // The memcpy below copies 4 bytes per pixel of a kWidth x kHeight picture, so it depends on
    // this 32-bit mode of exactly that size.
    if (!SetDisplayMode(zrqview::kWidth, zrqview::kHeight, 32, AskUser, Display)) {
        std::fprintf(stderr, "zrqview: no display mode\n");
        return 1;
    }
    // Deadlines are added up from the start instead of measured after each frame, so a late frame
    // does not shift later ones. At 30 fps each frame gets 33333 µs, and when rendering runs late,
    // sleep_until returns at once so playback catches up.
    const double fps = viewer.FramesPerSecond();
    const auto start = std::chrono::steady_clock::now();
    auto frameStart = start;
    float frame = first;
    bool paused = false;
    for (;;) {
        while (platform::KeyWaiting()) {
            const uint8_t key = platform::ReadKey();
            // A zero key marks an extended key whose scan code follows as a second read. For plain
            // keys scan stays 0, so the scan-code tests below match only extended keys.
            const uint8_t scan = key == 0 ? platform::ReadKey() : 0;
            if (key == platform::kKeyEscape || key == 'q') {
                SetTextMode();
                return 0;
            }
            if (key == ' ') paused = !paused;
            // Stepping also pauses, so the stepped-to frame stays on screen instead of running on.
            if (scan == 0x4D || key == '.') paused = true, frame += step;  // cursor right
            if (scan == 0x4B || key == ',') paused = true, frame -= step;  // cursor left
            if (scan == 0x47 || key == 'r') frame = first;                 // Home
        }
        // Wraps both ways: past last goes back to first, and stepping back before first shows
        // last.
        if (frame > last) frame = first;
        if (frame < first) frame = last;
        viewer.Render(frame);
        zrqview::DrawCounter(viewer.Picture(), 2, 2, CounterText(frame));
        std::memcpy(FrameBuffer, viewer.Picture().data(), viewer.Picture().size() * 4);
        PresentFrame(Display, 0);
        frameStart += std::chrono::microseconds(int64_t(1e6 / fps));
        std::this_thread::sleep_until(frameStart);
        // The frame advances only after it has been shown, so playback starts by showing first.
        if (!paused) frame += step;
    }
}

}  // namespace

// Exit codes: 2 for bad usage or option values, 1 for data, loading or rendering failures, and 0
// on success.
int main(int argc, char** argv) {
    std::string data, out, sceneName;
    bool window = false, list = false, haveRange = false, approx = false;
    float first = 0, last = 0, step = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as this option's value and advances i so the loop skips it. A
        // missing value exits with 2 straight away.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zrqview: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--data") data = value();
        else if (a == "--out") out = value();
        else if (a == "--frame") {
            std::string error;
            if (!zrqview::ParseFrameNumber(value(), first, error)) {
                std::fprintf(stderr, "zrqview: --frame wants %s\n", error.c_str());
                return 2;
            }
            // A single frame becomes a range of one frame, and haveRange stops the scene's preview
            // range from replacing it.
            last = first, step = 1, haveRange = true;
        } else if (a == "--frames") {
            std::string error;
            if (!zrqview::ParseFrameRange(value(), first, last, step, error)) {
                std::fprintf(stderr, "zrqview: --frames wants %s\n", error.c_str());
                return 2;
            }
            haveRange = true;
        } else if (a == "--window") window = true;
        else if (a == "--list") list = true;
        else if (a == "--metaballs=approx") approx = true;
        else if (a == "--kernels") {
            const std::string k = value();
            // Any name other than "scalar" or "sse2" asks for the AVX2 kernels.
            const RasterPath path = k == "scalar" ? RasterPath::Scalar : k == "sse2" ? RasterPath::Sse2 : RasterPath::Avx2;
            if (!SelectRasterPath(path)) {
                std::fprintf(stderr, "zrqview: no %s kernels here\n", k.c_str());
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (!a.empty() && a[0] != '-' && sceneName.empty()) sceneName = a;
        else {
            Usage(stderr);
            return 2;
        }
    }
    std::string dataError;
    // This runs before the scene and output checks below, so --list works without a scene name.
    if (!FindDataFolder(ProgramDataPlaces(data), data, dataError)) {
        std::fprintf(stderr, "zrqview: %s\n", dataError.c_str());
        return 1;
    }
    if (list) {
        for (const std::string& s : zrqview::ListScenes(data)) std::printf("%s\n", s.c_str());
        return 0;
    }
    // Rendering needs a scene plus either --out or --window.
    if (sceneName.empty() || (out.empty() && !window)) {
        Usage(stderr);
        return 2;
    }
    try {
        zrqview::SceneViewer viewer;
        std::string error;
        if (!viewer.Load(data, sceneName, error)) {
            std::fprintf(stderr, "zrqview: %s\n", error.c_str());
            return 1;
        }
        // Load can succeed and still leave a warning in error (metaballs without their texture);
        // it is printed and rendering goes on.
        if (!error.empty()) std::fprintf(stderr, "zrqview: %s\n", error.c_str());
        // Set after Load, because Load prepares the metaball field only when it is needed.
        if (approx) SceneBalls.approximate = true;
        if (!haveRange) {
            first = viewer.FirstFrame(), last = viewer.LastFrame();
            step = window ? 1.0f : viewer.FrameStep();  // playing shows every frame; files follow the preview step
        }
        if (window) return PlayInWindow(viewer, first, last, step);

        std::error_code made;
        // Creates any missing parent folders; a folder that already exists is not an error.
        std::filesystem::create_directories(out, made);
        if (made) {
            std::fprintf(stderr, "zrqview: cannot make the folder %s: %s\n", out.c_str(), made.message().c_str());
            return 1;
        }
        // Frames counted, not stepped: first + n * step, so a step too small to change a float
        // cannot loop for ever.
        const int64_t count = zrqview::FrameCount(first, last, step);
        // Ranges given with --frames were already checked by ParseFrameRange, so this catches a
        // scene's own preview range that is too long.
        if (count < 0) {
            std::fprintf(stderr, "zrqview: the scene's frames %g to %g in steps of %g are too many\n", double(first),
                         double(last), double(step));
            return 1;
        }
        int written = 0;
        for (int64_t n = 0; n < count; ++n) {
            // Each frame is computed in double from n, so no rounding builds up: first 0 and step
            // 0.5 give 0, 0.5, 1.0 and so on.
            const float frame = float(double(first) + double(n) * double(step));
            viewer.Render(frame);
            const std::string path = FrameFile(out, sceneName, frame);
            if (!viewer.SavePng(path, error)) {
                std::fprintf(stderr, "zrqview: %s\n", error.c_str());
                return 1;
            }
            ++written;
        }
        std::printf("zrqview: %d frame%s of %s written to %s\n", written, written == 1 ? "" : "s", sceneName.c_str(),
                    out.c_str());
        return 0;
    } catch (const ShowFailure& failure) {
        std::fprintf(stderr, "zrqview: %s\n", failure.what());
        return 1;
    }
}

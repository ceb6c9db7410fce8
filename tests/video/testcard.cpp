// video_testcard MODE SHOT.png [--fullscreen]: opens the window in screen format MODE (1..13,
// or 0 to choose in the depth menu), presents the colour test card for a second and saves a screenshot of the whole X screen with
// ImageMagick's import (run it under xvfb-run).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/failure.h"
#include "testcard_picture.h"
#include "video/display.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: video_testcard MODE SHOT.png [--fullscreen]\n");
        return 2;
    }
    try {
        DisplayConfig.mode = std::atoi(argv[1]);
        DisplayConfig.fullscreen = argc > 3 && std::string(argv[3]) == "--fullscreen";
        if (DisplayConfig.mode < 0 || DisplayConfig.mode > 13) FatalError("MODE must be 0..13");
        PrepareDisplay();
        if (!SetDisplayMode(320, 200, 32, AskUser, Display)) {
            SetTextMode();
            FatalError("no mode set (Escape, or the mode is missing)");
        }
        testcard::Draw(FrameBuffer);
        double end = platform::SteadySeconds() + 1.0;
        while (platform::SteadySeconds() < end) {
            PresentFrame(Display, 0);
            platform::SleepSeconds(0.05);
        }
        std::string command = "import -window root '" + std::string(argv[2]) + "'";
        int status = std::system(command.c_str());
        SetTextMode();
        std::printf("screen depth %u, kind %u\n", Display.screenDepth, Display.kind);
        if (status != 0) FatalError("import failed: " + command);
    } catch (const ShowFailure& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    return 0;
}

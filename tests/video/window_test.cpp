// The window under SDL's dummy video driver: its keys in the key queue, closing as Escape,
// the fullscreen toggles, presenting into it, and the failure without a display.
#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "video_fixture.h"

namespace {

// Each test opens a window under SDL's dummy driver. The variable is set before OpenWindow so that
// SDL chooses that driver.
class WindowTest : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::ClearKeys();
        std::string error;
        ASSERT_TRUE(platform::OpenWindow("test", false, error)) << error;
    }
    void TearDown() override {
        platform::CloseWindow();
        platform::ClearKeys();
        VideoTest::TearDown();
    }
    // Pushes a synthetic key-down event onto SDL's queue; nothing is read from it until the key
    // queue is drained.
    static void Press(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    // Drains every waiting key byte. The tests push events and read with no explicit pump, so
    // reading the key queue here picks up pending SDL events.
    static std::vector<uint8_t> Queue() {
        std::vector<uint8_t> out;
        while (platform::KeyWaiting()) out.push_back(platform::ReadKey());
        return out;
    }
};

TEST_F(WindowTest, KeysArriveAsKeyboardBytes) {
    Press(SDLK_ESCAPE);
    Press(SDLK_RETURN);
    Press(SDLK_UP);
    Press(SDLK_DOWN);
    Press(SDLK_a);
    // Escape and Return arrive as 27 and 13, and a letter as its character. Each arrow key arrives
    // as two bytes, 0 and then its code.
    EXPECT_EQ(Queue(), (std::vector<uint8_t>{27, 13, 0, 0x48, 0, 0x50, 'a'}));
}

// Closing the window arrives as a single Escape byte.
TEST_F(WindowTest, ClosingTheWindowIsEscape) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_EQ(Queue(), (std::vector<uint8_t>{27}));
}

// F11 and Alt+Return each flip fullscreen and queue no byte, so the second toggle brings the
// window back.
TEST_F(WindowTest, F11AndAltReturnToggleFullscreenWithoutAKey) {
    ASSERT_FALSE(platform::WindowFullscreen());
    Press(SDLK_F11);
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(platform::WindowFullscreen());
    Press(SDLK_RETURN, KMOD_LALT);
    EXPECT_TRUE(Queue().empty());
    EXPECT_FALSE(platform::WindowFullscreen());
}

// Closes the fixture's window and turns headless off so that SetMode opens its own window. The key
// pushed before PresentFrame must come out of ReadKey, and SetTextMode must close the window.
TEST_F(WindowTest, PresentingShowsFramesAndPumpsEvents) {
    platform::CloseWindow();
    DisplayConfig.headless = false;
    DisplayInfo info;
    ASSERT_EQ(SetMode(10, info), 1);
    ASSERT_TRUE(platform::WindowOpen());
    Press(SDLK_ESCAPE);
    PresentFrame(info, 0);  // pumps the window: the key is already queued
    EXPECT_EQ(platform::ReadKey(), 27);
    SetTextMode();
    EXPECT_FALSE(platform::WindowOpen());
}

// Minimising, restoring, tiny and huge sizes and fullscreen back and forth between frames: every
// frame is still presented and keys still arrive.
TEST_F(WindowTest, FramesGoOnThroughWindowChanges) {
    // Window IDs 1 to 15 are tried until one belongs to the open window.
    SDL_Window* window = SDL_GetWindowFromID(1);
    for (Uint32 id = 1; !window && id < 16; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    // A mid-grey 320 × 200 RGB picture, presented after each change.
    const std::vector<uint8_t> rgb(320 * 200 * 3, 0x80);
    auto windowEvent = [](Uint8 event, int w = 0, int h = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.data1 = w;
        e.window.data2 = h;
        SDL_PushEvent(&e);
    };
    // The changes include a size event with zero size and no real resize, sizes of 1 × 1 and 7680
    // × 4320, a fullscreen round trip and an expose event.
    const std::vector<std::function<void()>> changes = {
        [&] { SDL_MinimizeWindow(window); windowEvent(SDL_WINDOWEVENT_MINIMIZED); },
        [&] { SDL_RestoreWindow(window); windowEvent(SDL_WINDOWEVENT_RESTORED); },
        [&] { SDL_SetWindowSize(window, 1, 1); windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1, 1); },
        [&] { windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0); },
        [&] { SDL_SetWindowSize(window, 7680, 4320); windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 7680, 4320); },
        [&] { SDL_SetWindowSize(window, 3, 900); windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 3, 900); },
        [&] { platform::ToggleFullscreen(); },
        [&] { platform::ToggleFullscreen(); },
        [&] { windowEvent(SDL_WINDOWEVENT_EXPOSED); },
    };
    // Each change is followed by a pump and a present. The present time must move forward each
    // time, and the window must stay open.
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        const double before = platform::LastPresentSeconds();
        platform::PumpWindow();
        platform::ShowPicture(rgb.data(), 320, 200);
        EXPECT_GT(platform::LastPresentSeconds(), before) << "change " << i;
        ASSERT_TRUE(platform::WindowOpen()) << "change " << i;
    }
    // After all the changes, Escape still arrives as one key byte.
    Press(SDLK_ESCAPE);
    platform::PumpWindow();
    EXPECT_EQ(Queue(), (std::vector<uint8_t>{27}));
}

// Runs without the fixture, so it resets the machine and settings itself. It closes the video
// subsystem so the next start sees a driver name that does not exist, and restores the variable
// before checking. The error must be one line naming the missing display and the --headless
// option.
TEST(WindowFailureTest, NoDisplayIsOneLineWithTheHeadlessHint) {
    platform::CloseWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    std::string keep = saved ? saved : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    video::ResetMachine();
    DisplayConfig = DisplaySettings{};
    DisplayConfig.mode = 4;
    PrepareDisplay();
    DisplayInfo info;
    std::string message;
    try {
        SetDisplayMode(320, 200, 32, AskUser, info);
    } catch (const ShowFailure& e) {
        message = e.what();
    }
    if (saved) setenv("SDL_VIDEODRIVER", keep.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    DisplayConfig = DisplaySettings{};
    EXPECT_NE(message.find("no display"), std::string::npos) << message;
    EXPECT_NE(message.find("--headless"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

}  // namespace

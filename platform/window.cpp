// The SDL2 window, its renderer and streaming texture, and its keyboard events.
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/libmessages.h"

namespace platform {
namespace {

// The default 960 x 720 is itself 4:3, so at this size the picture fills the window with no bars.
constexpr int kDefaultWidth = 960, kDefaultHeight = 720;  // 4:3

// All state below is shared by the window functions; the texture is sized to the last picture
// shown, and lastPresent is set only by Redraw.
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int textureWidth = 0, textureHeight = 0;
bool fullscreen = false;
bool vsync = false;
double lastPresent = 0;

// The largest 4:3 rectangle inside the output, centred.
SDL_Rect FitFourThree(int outW, int outH) {
    // Integer arithmetic: an output of 1920 x 1080 gives h = 1440, too tall, so h = 1080 and w =
    // 1440, centred at x = 240, y = 0.
    int w = outW, h = outW * 3 / 4;
    if (h > outH) h = outH, w = outH * 4 / 3;
    return SDL_Rect{(outW - w) / 2, (outH - h) / 2, w, h};
}

void Redraw() {
    if (!renderer) return;
    // Clearing to black paints the bars beside the 4:3 rectangle; without a texture only the black
    // frame is presented.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (texture) {
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        SDL_Rect dest = FitFourThree(outW, outH);
        SDL_RenderCopy(renderer, texture, nullptr, &dest);
    }
    SDL_RenderPresent(renderer);
    // Taken after the present returns, so with vsync it marks the refresh that shows the picture.
    lastPresent = SteadySeconds();
}

void HandleKey(const SDL_KeyboardEvent& key) {
    SDL_Keycode sym = key.keysym.sym;
    bool alt = key.keysym.mod & KMOD_ALT;
    if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
        // Key repeats are ignored so a held F11 toggles once; the toggle keys never reach the key
        // queue, so Alt+Return is not also Return.
        if (!key.repeat) ToggleFullscreen();
        return;
    }
    switch (sym) {
        case SDLK_ESCAPE: PushKey(kKeyEscape); return;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: PushKey(kKeyReturn); return;
        case SDLK_UP: PushExtendedKey(kScanUp); return;
        case SDLK_DOWN: PushExtendedKey(kScanDown); return;
        case SDLK_LEFT: PushExtendedKey(0x4B); return;
        case SDLK_RIGHT: PushExtendedKey(0x4D); return;
        case SDLK_BACKSPACE: PushKey(8); return;
        case SDLK_TAB: PushKey(9); return;
        default: break;
    }
    // Only printable ASCII codes without Ctrl are queued, as the byte of SDL's key code; other
    // keys are dropped.
    if (sym >= 32 && sym < 127 && !(key.keysym.mod & KMOD_CTRL)) PushKey(static_cast<uint8_t>(sym));
}

// True when SDL_VIDEODRIVER names the driver (it may list several, separated by commas).
bool DriverNamedByUser(std::string_view driver) {
    const char* list = std::getenv("SDL_VIDEODRIVER");
    if (!list) return false;
    std::string_view rest = list;
    while (!rest.empty()) {
        // Each comma-separated name is compared case-insensitively: "X11,Dummy" matches "dummy".
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        if (name.size() == driver.size() &&
            std::equal(name.begin(), name.end(), driver.begin(),
                       [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); }))
            return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

bool DisplayAvailable(std::string& error) {
    // The hint only counts when set before the video subsystem starts, so it comes first.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // signals end the program, see InitAudio
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // The display back-ends SDL tries print their own complaints (Wayland without
        // XDG_RUNTIME_DIR, for one): the line below says it for them.
        LibraryMessages messages;
        const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        // End runs before the result is checked, so the library's messages are handled on failure
        // as on success.
        messages.End();
        if (!ok) {
            error = SDL_GetError();
            return false;
        }
    }
    // Without a display SDL falls back to drivers that show nothing: a window nobody sees is
    // no window. They are used only when the environment asks for them by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view name = driver ? driver : "";
    if ((name == "offscreen" || name == "dummy") && !DriverNamedByUser(name)) {
        error = "SDL finds only its \"" + std::string(name) + "\" driver, which shows nothing";
        // Video is shut down again, so a later call tries SDL's initialisation afresh.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

bool OpenWindow(const std::string& title, bool wantFullscreen, std::string& error) {
    // An open window is kept as it is; the title and fullscreen request are then ignored.
    if (window) return true;
    if (!DisplayAvailable(error)) return false;
    // Set before any texture is made, so pictures scale with nearest-neighbour sampling.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    Uint32 flags = SDL_WINDOW_RESIZABLE | (wantFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kDefaultWidth, kDefaultHeight, flags);
    if (window) {
        // Presents wait for the display's refresh: every picture is shown for whole refreshes,
        // while the show's clock stays the music's.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        SDL_RendererInfo info{};
        // Vsync is read back from the renderer actually made, since the software fallback does not
        // ask for it.
        vsync = renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
                (info.flags & SDL_RENDERER_PRESENTVSYNC);
    }
    if (!window || !renderer) {
        error = SDL_GetError();
        // Destroys whatever part was made, so a failed open leaves no window behind.
        CloseWindow();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    fullscreen = wantFullscreen;
    // The pump is registered only once the window and renderer exist; CloseWindow removes it only
    // when a window existed.
    AddInputPump(PumpWindow);
    Redraw();
    return true;
}

void CloseWindow() {
    // The texture belongs to the renderer, so it is destroyed first.
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) {
        SDL_DestroyWindow(window);
        RemoveInputPump(PumpWindow);
    }
    texture = nullptr, renderer = nullptr, window = nullptr;
    // Zero sizes make the next ShowPicture create a new texture.
    textureWidth = textureHeight = 0;
}

bool WindowOpen() { return window != nullptr; }

void ShowPicture(const uint8_t* rgb, int width, int height) {
    if (!renderer || width <= 0 || height <= 0) return;
    // A texture is created only when none exists or the picture's size changed.
    if (!texture || width != textureWidth || height != textureHeight) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
        // On failure the texture stays null, so the next call tries again.
        if (!texture) return;
        textureWidth = width, textureHeight = height;
    }
    // The pitch of width × 3 bytes means rows are packed with no padding.
    SDL_UpdateTexture(texture, nullptr, rgb, width * 3);
    Redraw();
}

void PumpWindow() {
    if (!window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            // Closing the window reaches the program as Escape.
            case SDL_QUIT: PushKey(kKeyEscape); break;  // the window was closed
            case SDL_KEYDOWN: HandleKey(e.key); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    Redraw();
                break;
            default: break;
        }
    }
}

void ToggleFullscreen() {
    if (!window) return;
    // The flag flips before SDL is asked, whatever SDL_SetWindowFullscreen returns.
    fullscreen = !fullscreen;
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    Redraw();
}

bool WindowFullscreen() { return window && fullscreen; }

double LastPresentSeconds() { return lastPresent; }

double WindowRefreshHz() {
    if (!window) return 0;
    SDL_DisplayMode mode{};
    int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
    // SDL reports 0 here when the display does not give its rate.
    return mode.refresh_rate;
}

bool WindowVsync() { return window && vsync; }

std::string WindowRendererName() {
    SDL_RendererInfo info{};
    // Empty when there is no renderer, SDL cannot describe it, or it has no name.
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "";
    return info.name;
}

}  // namespace platform

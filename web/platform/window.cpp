// The window in the browser: the page's canvas (id "screen"), 4:3 by the page's style, showing
// each picture with putImageData. Presenting a picture is where the show's frame loop hands
// control back to the browser: the program waits for the next animation frame (the display's
// refresh), or at a fixed rate only briefly now and then so that the page stays responsive.
// Keys pressed on the page are queued in JavaScript and read into the key queue here.
#include "platform/window.h"

#include <emscripten.h>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace platform {
namespace {

bool open = false;
bool shown = false;        // a picture was put since the last wait for a refresh
double lastPresent = 0;
double lastYield = 0;

EM_JS(int, web_window_open, (int fullscreen), {
    const canvas = document.getElementById("screen");
    if (!canvas) return 0;
    Module.ru99Keys = Module.ru99Keys || [];
    if (!Module.ru99KeyHandler) {
        // Plain keys as their character code, cursor keys as 0 and the scan code (256 + scan).
        const codes = {Escape: 27, Enter: 13, Backspace: 8, Tab: 9,
                       ArrowUp: 256 + 0x48, ArrowDown: 256 + 0x50,
                       ArrowLeft: 256 + 0x4B, ArrowRight: 256 + 0x4D};
        Module.ru99KeyHandler = (event) => {
            if (!Module.ru99WindowOpen) return;
            if (event.key === "Enter" && event.altKey) {
                Module.ru99ToggleFullscreen();
                event.preventDefault();
                return;
            }
            let code = codes[event.key];
            if (code === undefined && event.key.length === 1 && !event.ctrlKey && !event.metaKey) {
                const c = event.key.charCodeAt(0);
                if (c >= 32 && c < 127) code = c;
            }
            if (code === undefined) return;
            Module.ru99Keys.push(code);
            event.preventDefault();
        };
        // Fullscreen is the stage's, the canvas's wrapper, so that the page's 4:3 rule holds.
        Module.ru99ToggleFullscreen = () => {
            const stage = document.getElementById("stage") || canvas;
            if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
            else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
        };
        document.addEventListener("keydown", Module.ru99KeyHandler);
    }
    Module.ru99WindowOpen = true;
    Module.ru99Context = canvas.getContext("2d");
    if (fullscreen && !document.fullscreenElement) Module.ru99ToggleFullscreen();
    return 1;
});

EM_JS(void, web_window_close, (), {
    Module.ru99WindowOpen = false;
    const canvas = document.getElementById("screen");
    if (canvas && Module.ru99Context) {
        Module.ru99Context.fillStyle = "#000";
        Module.ru99Context.fillRect(0, 0, canvas.width, canvas.height);
    }
});

EM_JS(void, web_window_show, (const uint8_t* rgb, int width, int height), {
    const canvas = document.getElementById("screen");
    const ctx = Module.ru99Context;
    if (!canvas || !ctx) return;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }
    if (!Module.ru99Image || Module.ru99Image.width !== width || Module.ru99Image.height !== height)
        Module.ru99Image = ctx.createImageData(width, height);
    const out = Module.ru99Image.data;
    const n = width * height;
    for (let i = 0, s = rgb, d = 0; i < n; ++i, s += 3, d += 4) {
        out[d] = HEAPU8[s];
        out[d + 1] = HEAPU8[s + 1];
        out[d + 2] = HEAPU8[s + 2];
        out[d + 3] = 255;
    }
    ctx.putImageData(Module.ru99Image, 0, 0);
    Module.ru99Pictures = (Module.ru99Pictures || 0) + 1;
});

// The sound's queue topped up (web/platform/audio.cpp): the frame just drawn may have taken long
// enough to run it low.
EM_JS(void, web_window_audio_top_up, (), {
    if (Module.ru99Audio) Module.ru99Audio.topUp();
});

// The next queued key code, or -1.
EM_JS(int, web_window_next_key, (), {
    return Module.ru99Keys && Module.ru99Keys.length ? Module.ru99Keys.shift() : -1;
});

// Whether presents wait for the browser's refresh: the page turns this off for fixed-rate runs.
EM_JS(int, web_window_paced, (), { return Module.ru99Paced === false ? 0 : 1; });

// The next refresh, or a tenth of a second at most (a refresh can be missed). A hidden page
// draws nothing: the wait lasts until it is shown again, while the music plays on (the sound's
// worklet keeps asking for blocks); the next frame then draws the show where its music is.
EM_ASYNC_JS(void, web_window_wait_refresh, (), {
    if (document.hidden) {
        await new Promise((resolve) => {
            const shown = () => {
                if (document.hidden) return;
                document.removeEventListener("visibilitychange", shown);
                resolve();
            };
            document.addEventListener("visibilitychange", shown);
        });
    }
    await new Promise((resolve) => {
        const timer = setTimeout(resolve, 100);
        requestAnimationFrame(() => { clearTimeout(timer); resolve(); });
    });
});

EM_JS(void, web_window_toggle_fullscreen, (), {
    if (Module.ru99ToggleFullscreen) Module.ru99ToggleFullscreen();
});

EM_JS(int, web_window_fullscreen, (), { return document.fullscreenElement ? 1 : 0; });

}  // namespace

// The page's canvas is the display; OpenWindow finds it or says so.
bool DisplayAvailable(std::string&) { return true; }

bool OpenWindow(const std::string&, bool fullscreen, std::string& error) {
    if (open) return true;
    if (!web_window_open(fullscreen ? 1 : 0)) {
        error = "the page has no canvas named \"screen\"";
        return false;
    }
    open = true;
    AddInputPump(PumpWindow);
    return true;
}

void CloseWindow() {
    if (!open) return;
    web_window_close();
    RemoveInputPump(PumpWindow);
    open = false;
    shown = false;
}

bool WindowOpen() { return open; }

void ShowPicture(const uint8_t* rgb, int width, int height) {
    if (!open || width <= 0 || height <= 0) return;
    web_window_show(rgb, width, height);
    shown = true;
}

void PumpWindow() {
    for (int code; (code = web_window_next_key()) >= 0;) {
        if (code >= 256) PushExtendedKey(static_cast<uint8_t>(code - 256));
        else PushKey(static_cast<uint8_t>(code));
    }
    web_window_audio_top_up();
    const double now = SteadySeconds();
    if (shown && web_window_paced()) {
        // The picture is on the canvas: the browser shows it at its next refresh.
        shown = false;
        web_window_wait_refresh();
        lastPresent = lastYield = SteadySeconds();
    } else if (now - lastYield > 0.03) {
        // Frames not shown (before --start's part) or at a fixed rate: give the browser a turn
        // about thirty times a second so the page draws and answers.
        if (shown) lastPresent = now;
        shown = false;
        emscripten_sleep(0);
        lastYield = SteadySeconds();
    } else if (shown) {
        shown = false;
        lastPresent = now;
    }
}

void ToggleFullscreen() { web_window_toggle_fullscreen(); }

double LastPresentSeconds() { return lastPresent; }

double WindowRefreshHz() { return 0; }  // unknown: the show measures the presents' intervals

bool WindowVsync() { return open && web_window_paced(); }

std::string WindowRendererName() { return open ? "canvas 2d" : ""; }

bool WindowFullscreen() { return web_window_fullscreen() != 0; }

}  // namespace platform

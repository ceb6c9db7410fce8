// The graphics window: shows RGB pictures scaled to 4:3 with nearest-neighbour sampling,
// presented on the display's refresh (vsync) where the renderer can,
// resizable, fullscreen on request or with F11 / Alt+Return; its keys go to the key queue
// (closing it is Escape). The only place that calls SDL's video functions.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Brings up SDL's video on a real display; false with the reason when there is none. SDL's
// "offscreen" and "dummy" drivers count only when SDL_VIDEODRIVER names them.
bool DisplayAvailable(std::string& error);
// Opens the window (or keeps the open one); false with the reason when there is no display.
bool OpenWindow(const std::string& title, bool fullscreen, std::string& error);
void CloseWindow();  // safe when none is open
bool WindowOpen();
// Shows a picture of width x height pixels, 3 bytes each (red, green, blue), rows top down.
void ShowPicture(const uint8_t* rgb, int width, int height);
// Handles waiting window events; also registered as an input pump while the window is open.
void PumpWindow();
void ToggleFullscreen();
// The steady-clock time (platform::SteadySeconds) at which the last picture's present
// returned: with vsync, the refresh that shows it.
double LastPresentSeconds();
// The refresh rate of the window's display (0 when unknown).
double WindowRefreshHz();
bool WindowVsync();  // true when the renderer presents on the display's refresh
std::string WindowRendererName();  // SDL's name of the renderer ("" without a window)
bool WindowFullscreen();

}  // namespace platform

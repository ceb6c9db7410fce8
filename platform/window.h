// The graphics window: shows RGB pictures scaled to 4:3 with nearest-neighbour sampling,
// resizable, fullscreen on request or with F11 / Alt+Return; its keys go to the key queue
// (closing it is Escape). The only place that calls SDL's video functions.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Opens the window (or keeps the open one); false with the reason when there is no display.
bool OpenWindow(const std::string& title, bool fullscreen, std::string& error);
void CloseWindow();  // safe when none is open
bool WindowOpen();
// Shows a picture of width x height pixels, 3 bytes each (red, green, blue), rows top down.
void ShowPicture(const uint8_t* rgb, int width, int height);
// Handles waiting window events; also registered as an input pump while the window is open.
void PumpWindow();
void ToggleFullscreen();
bool WindowFullscreen();

}  // namespace platform

// What happens to a presented frame after its conversion: the emulated screen is scanned out
// to RGB, shown in the window and saved as PNG every K-th frame; then the hook runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace video {

// The screen as the emulated adapter shows it: the VBE mode's linear frame buffer or the VGA.
struct ScanPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, red first, rows top down
};
bool ScanOutScreen(ScanPicture& picture);  // false in text mode

// Opens the window unless headless; no display is a FatalError with the hint to use --headless.
void OpenDisplayWindow();
// Checks (and creates) DisplayConfig.framesDir; an unwritable folder is a FatalError.
void PrepareFramesDir();
// Writes an RGB picture as PNG; false with the reason on failure.
bool WritePng(const std::string& path, const ScanPicture& picture, std::string& error);
std::string FrameFileName(uint64_t frame);  // "frame_NNNNNN.png"

// After each conversion: scan-out, window, frame file, frame sink, window events, hook.
void FinishPresent();

// Receives the scan-out of every presented frame while set (the video recorder, frame hashes).
using FrameSink = void (*)(const ScanPicture& picture);
void SetFrameSink(FrameSink sink);
// While muted (the parts before a --start part), frames are converted and counted, the window's
// events handled and the hook run, but nothing is scanned out, shown, saved or given to the sink.
void SetPresentMuted(bool muted);
bool PresentMuted();
uint64_t PresentedFrames();   // frames presented so far
void ResetPresentedFrames();

}  // namespace video

// Scan-out of the emulated screen, the window, PNG frame files and the frame-presented hook.
#include "video/output.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/failure.h"
#include "platform/window.h"
#include "video/bios.h"
#include "video/display.h"
#include "video/vga.h"

namespace video {
namespace {

// Set by SetFramePresentedHook and called last in every FinishPresent.
FramePresentedHook presentedHook = nullptr;
FrameSink frameSink = nullptr;
bool muted = false;
// Counts every FinishPresent, muted ones included; the value before the increment numbers the
// frame file.
uint64_t presentedFrames = 0;
// Kept between frames so its rgb vector keeps its capacity instead of being reallocated for each
// frame.
ScanPicture picture;  // reused every frame

// A colour field of `bits` bits widened to 8 by repeating its top bits: 31 -> 255, 63 -> 255.
uint8_t Widen(uint32_t value, int bits) {
    // With 8 or more bits only the top 8 are kept.
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    uint32_t v = value << (8 - bits);
    // Example: 16 in a 5-bit field gives v = 128, and 128 | 4 = 132.
    return static_cast<uint8_t>(v | (v >> bits));
}

bool ScanOutVbe(const VbeModeSpec& mode, ScanPicture& out) {
    const std::vector<uint8_t>& memory = FrameBufferMemory();
    // Bytes per pixel round up: 15 bits take 2 bytes, 24 bits take 3.
    int bytes = (mode.bitsPerPixel + 7) / 8;
    // Rows are taken as tightly packed, width times bytes per pixel, with no padding at their
    // ends.
    size_t pitch = size_t(mode.width) * bytes;
    // A frame larger than the adapter memory yields false, and FinishPresent then skips showing,
    // saving and the sink.
    if (pitch * mode.height > memory.size()) return false;
    out.width = mode.width;
    out.height = mode.height;
    out.rgb.resize(size_t(mode.width) * mode.height * 3);
    const int blueBits = mode.blueBits, greenBits = mode.greenBits, redBits = mode.redBits;
    uint8_t* dst = out.rgb.data();
    if (redBits == 8 && greenBits == 8 && blueBits == 8 && (bytes == 4 || bytes == 3)) {
        // 8 bits a colour, blue in the lowest byte: the same result as the general loop below,
        // without assembling each pixel bit by bit (it runs for every recorded frame).
        const size_t pixels = size_t(mode.width) * mode.height;
        const uint8_t* src = memory.data();
        for (size_t i = 0; i < pixels; ++i, src += bytes, dst += 3)
            dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        return true;
    }
    for (int y = 0; y < mode.height; ++y) {
        const uint8_t* row = memory.data() + y * pitch;
        for (int x = 0; x < mode.width; ++x, dst += 3) {
            uint32_t v = 0;
            // The pixel's bytes are assembled with the lowest address in the lowest bits.
            for (int b = 0; b < bytes; ++b) v |= uint32_t(row[x * bytes + b]) << (8 * b);
            // No red field means an indexed mode: the low byte selects a DAC entry, whose 6-bit
            // components are widened to 8 bits.
            if (!redBits) {  // palettised
                auto entry = Vga().DacEntry(v & 0xFF);
                dst[0] = Widen(entry[0], 6), dst[1] = Widen(entry[1], 6), dst[2] = Widen(entry[2], 6);
                continue;
            }
            // Blue occupies the lowest bits, green the next ones and red the bits above. Example
            // in 5/6/5: 0xF800 gives red 31, which widens to 255, and green and blue 0.
            dst[2] = Widen(v & ((1u << blueBits) - 1), blueBits);
            dst[1] = Widen((v >> blueBits) & ((1u << greenBits) - 1), greenBits);
            dst[0] = Widen((v >> (blueBits + greenBits)) & ((1u << redBits) - 1), redBits);
        }
    }
    return true;
}

}  // namespace

bool ScanOutScreen(ScanPicture& out) {
    // An active VBE mode takes precedence; otherwise the VGA's own scan-out decides, and it
    // reports false in text mode.
    if (const VbeModeSpec* mode = CurrentVbeMode()) return ScanOutVbe(*mode, out);
    return Vga().ScanOut(out.rgb, out.width, out.height);
}

void OpenDisplayWindow() {
    // When headless no window is opened, so FinishPresent later finds WindowOpen false and neither
    // shows nor pumps events.
    if (DisplayConfig.headless) return;
    std::string error;
    if (!platform::OpenWindow("ru99", DisplayConfig.fullscreen, error))
        FatalError("no display available for the window (" + error +
                   "); run with --headless to play without one");
}

void PrepareFramesDir() {
    const std::string& dir = DisplayConfig.framesDir;
    if (dir.empty()) return;
    std::error_code ec;
    // An existing folder is not an error; the error_code form reports failures without throwing,
    // and is_directory catches a path that names a file.
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir))
        FatalError("cannot use frames folder \"" + dir + "\": " +
                   (ec ? ec.message() : std::string("not a folder")));
    // Write and search permission are checked now, so a bad folder fails at start-up rather than
    // at the first saved frame.
    if (access(dir.c_str(), W_OK | X_OK) != 0)
        FatalError("cannot write into frames folder \"" + dir + "\": permission denied");
}

bool WritePng(const std::string& path, const ScanPicture& pic, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pic.width);
    image.height = static_cast<png_uint_32>(pic.height);
    image.format = PNG_FORMAT_RGB;
    // The row stride is width * 3, matching ScanPicture's tightly packed RGB rows.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pic.rgb.data(), pic.width * 3, nullptr)) {
        // The message is copied before png_image_free releases the image.
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

std::string FrameFileName(uint64_t frame) {
    char name[40];
    // At least six digits with leading zeros: frame 42 becomes frame_000042.png, and a frame
    // number beyond 999999 gets more digits.
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(frame));
    return name;
}

void FinishPresent() {
    uint64_t frame = presentedFrames++;
    // Frame numbering starts at 0, so with every = 3 frames 0, 3, 6, ... are saved; a value of 0
    // or less counts as 1.
    const uint64_t every = DisplayConfig.every > 0 ? uint64_t(DisplayConfig.every) : 1;
    bool save = !muted && !DisplayConfig.framesDir.empty() && frame % every == 0;
    bool window = platform::WindowOpen();
    bool show = window && !muted;
    bool sink = frameSink && !muted;
    // The screen is scanned out only when some consumer needs the picture; a failed scan-out skips
    // all three consumers for this frame.
    if ((save || show || sink) && ScanOutScreen(picture)) {
        if (sink) frameSink(picture);
        if (show) platform::ShowPicture(picture.rgb.data(), picture.width, picture.height);
        if (save) {
            std::string path = (std::filesystem::path(DisplayConfig.framesDir) / FrameFileName(frame)).string();
            std::string error;
            if (!WritePng(path, picture, error)) FatalError("cannot write frame \"" + path + "\": " + error);
        }
    }
    // Window events are handled even while muted.
    if (window) platform::PumpWindow();
    // The hook runs after everything else, whether or not anything was shown or saved.
    if (presentedHook) presentedHook();
}

uint64_t PresentedFrames() { return presentedFrames; }
void ResetPresentedFrames() { presentedFrames = 0; }
void SetFrameSink(FrameSink sink) { frameSink = sink; }
void SetPresentMuted(bool mute) { muted = mute; }
bool PresentMuted() { return muted; }

}  // namespace video

// Defined outside the namespace because display.h declares it at global scope.
void SetFramePresentedHook(FramePresentedHook hook) { video::presentedHook = hook; }

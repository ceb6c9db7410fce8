// Display mode setup: the VBE controller's mode list, FindMode and the linear frame buffer, the
// thirteen depth choices with their VGA register programming and palettes, the FrameBuffer.
#include "video/display.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/failure.h"
#include "platform/terminal.h"
#include "platform/window.h"
#include "video/bios.h"
#include "video/depthmenu.h"
#include "video/output.h"
#include "video/palette.h"
#include "video/vga.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

DisplayInfo Display;
uint32_t* FrameBuffer = nullptr;
uint32_t HasMMX = 0;
DisplaySettings DisplayConfig;

namespace {

using video::RealModeRegisters;

// A block of conventional memory: DPMI selector, real-mode segment, linear address.
struct RealModeBlock {
    uint16_t selector = 0, segment = 0;
    uint32_t linear = 0;
};

RealModeBlock controllerBlock;  // 512 bytes: VBE controller information
RealModeBlock modeBlock;        // 256 bytes: VBE mode information
bool prepared = false;

// Kept for page flipping, which the show never uses.
struct LinearFrame {
    uint32_t address = 0;
    int width = 0, height = 0;
    uint32_t bytesPerScanLine = 0, frameBytes = 0;
    uint32_t protectedModeInterface = 0;  // 4F0Ah table (segment:offset), 0 when the BIOS has none
};
LinearFrame linearFrame;
bool frameBufferMapped = false;

// The work picture's storage: a spare row before and after the picture.
std::unique_ptr<uint8_t[]> workStorage;
size_t workStorageBytes = 0;

// Interrupt 10h through DPMI 0300h, with a register block cleared before the call.
RealModeRegisters VideoBios(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint16_t es = 0,
                            uint32_t edi = 0) {
    RealModeRegisters regs;
    regs.eax = eax, regs.ebx = ebx, regs.ecx = ecx, regs.es = es, regs.edi = edi;
    video::DpmiSimulateRealModeInterrupt(0x10, regs);
    return regs;
}

RealModeBlock AllocateBlock(uint16_t paragraphs) {
    RealModeBlock block;
    if (!video::DpmiAllocateDosMemory(paragraphs, block.segment, block.selector))
        FatalError("out of conventional memory for the video BIOS buffers");
    block.linear = block.segment * 16u;
    return block;
}

video::VbeInfoBlock* ControllerInfo() {
    return reinterpret_cast<video::VbeInfoBlock*>(
        video::LinearPointer(controllerBlock.linear, sizeof(video::VbeInfoBlock)));
}

video::ModeInfoBlock* ModeInfo() {
    return reinterpret_cast<video::ModeInfoBlock*>(
        video::LinearPointer(modeBlock.linear, sizeof(video::ModeInfoBlock)));
}

// MMX: CPUID function 1 or 80000001h, EDX bit 23. Without CPUID (the flags' ID bit cannot be
// flipped, which __get_cpuid_max tests on 32-bit x86) there is none.
uint32_t DetectMmx() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) == 0) return 0;
    if (__get_cpuid(1, &a, &b, &c, &d) && (d & (1u << 23))) return 1;
    if (__get_cpuid(0x80000001, &a, &b, &c, &d) && (d & (1u << 23))) return 1;
#endif
    return 0;
}

int ChooseDepth(int width, int height, unsigned options) {
    if (DisplayConfig.mode >= 1 && DisplayConfig.mode <= video::kDepthChoices) return DisplayConfig.mode;
    if (!(options & AskUser) || DisplayConfig.headless || !platform::TerminalInteractive()) return 1;
    if (!platform::TerminalFits(platform::TextScreen::kColumns, platform::TextScreen::kRows)) {
        std::fprintf(stderr, "ru99: the terminal is smaller than %d x %d, too small for the depth menu: 32 Bpp\n",
                     platform::TextScreen::kColumns, platform::TextScreen::kRows);
        return 1;
    }
    return DepthMenu(width, height);
}

// Fake mode 1: unchained 320 x 600 (600 scan lines, one per row, 80 bytes a row per plane).
void ProgramFakeMode1() {
    video::EmulatedVga& vga = video::Vga();
    VideoBios(0x0013);
    vga.Out16(0x3C4, 0x0604);  // sequencer 4: chain-4 off
    vga.Out16(0x3D4, 0xE317);  // CRT 17h: byte mode
    vga.Out16(0x3D4, 0x0014);  // CRT 14h: no doubleword addressing
    vga.Out16(0x3C4, 0x0F02);  // map mask: all planes
    for (uint32_t o = 0; o < 64000; ++o) vga.WriteWindow8(o, 0);
    vga.Out16(0x3D4, 0x000C);  // start address 0
    vga.Out16(0x3D4, 0x000D);
    vga.Out8(0x3D4, 0x11);     // write protection of CRT 0..7 off
    vga.Out8(0x3D5, vga.In8(0x3D5) & 0x7F);
    vga.Out8(0x3C2, 0xE7);
    static const uint8_t crtc[0x18] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x70, 0xF0,
                                       0x00, 0x60, 0,    0,    0,    0,    0,    0,
                                       0x5B, 0x8C, 0x57, 0x28, 0x00, 0x58, 0x70, 0xE3};
    for (int i = 0; i < 0x18; ++i) {
        if (i >= 0x0A && i <= 0x0F) continue;  // unchanged
        vga.Out16(0x3D4, static_cast<uint16_t>(crtc[i] << 8 | i));
    }
    vga.Out16(0x3C4, 0x0101);  // sequencer 1: 8-dot characters
    vga.Out16(0x3C4, 0x0604);
    vga.Out16(0x3CE, 0x4005);  // graphics 5: 256-colour shift
    vga.Out16(0x3CE, 0x0506);  // graphics 6: A0000h, graphics
}

// Fake mode 2: unchained 320 x 400 (mode 13h without its doubled scan lines).
void ProgramFakeMode2() {
    video::EmulatedVga& vga = video::Vga();
    VideoBios(0x0013);
    vga.Out16(0x3C4, 0x0604);
    vga.Out16(0x3C4, 0x0F02);
    for (uint32_t o = 0; o < 64000; ++o) vga.WriteWindow8(o, 0);
    vga.Out16(0x3D4, 0x0014);
    vga.Out16(0x3D4, 0xE317);
    vga.Out16(0x3D4, 0x4009);  // one scan line per row
}

// Sets the first matching VBE mode with its linear frame buffer; screen is its memory.
bool SetVbeMode(int width, int height, int bits, uint32_t screenBytes, uint8_t*& screen) {
    int mode = FindMode(width, height, bits);
    if (mode < 0) return false;
    VideoBios(0x4F02, static_cast<uint32_t>(mode) | 0x4000);
    int64_t linear = MapLinearFrameBuffer();
    if (linear < 0) return false;  // VBE below 2.0 or no mapping: a failure, not a wild pointer
    screen = video::LinearPointer(static_cast<uint32_t>(linear), screenBytes);
    return screen != nullptr;
}

void LoadChoicePalette(int choice) {
    using video::ScaleColour;
    if (choice >= 4 && choice <= 9) video::LoadColourCube();
    switch (choice) {
        case 5: video::LoadGreyRamp(); break;
        case 6: video::LoadColourScale(ScaleColour::Red); break;
        case 7: video::LoadColourScale(ScaleColour::Green); break;
        case 8: video::LoadColourScale(ScaleColour::Blue); break;
        case 9: video::LoadColourScale(ScaleColour::Yellow); break;
        case 10: video::LoadThreeRamps(); break;
        case 11:
        case 12: video::LoadRedGreenGrid(); break;
        default: break;
    }
}

}  // namespace

void PrepareDisplay() {
    controllerBlock = AllocateBlock(32);
    modeBlock = AllocateBlock(16);
    video::VbeInfoBlock* info = ControllerInfo();
    std::memcpy(info->vbeSignature, "VBE2", 4);
    VideoBios(0x4F00, 0, 0, controllerBlock.segment, 0);  // status not examined
    // From here on the mode list is read through a linear address.
    uint32_t far = info->videoModePtr;
    info->videoModePtr = (far >> 16) * 16 + (far & 0xFFFF);
    HasMMX = DetectMmx();
    frameBufferMapped = false;
    prepared = true;
    video::PrepareFramesDir();
}

int FindMode(int width, int height, int bits) {
    if (!prepared) return -1;
    uint32_t list = ControllerInfo()->videoModePtr;
    for (uint32_t i = 0;; ++i) {
        const uint8_t* entry = video::LinearPointer(list + 2 * i, 2);
        if (!entry) return -1;  // a list without its end marker stops at the end of memory
        uint16_t mode;
        std::memcpy(&mode, entry, 2);
        if (mode == 0xFFFF) return -1;
        VideoBios(0x4F01, 0, mode, modeBlock.segment, 0);
        const video::ModeInfoBlock* m = ModeInfo();
        if (m->xResolution != width || m->yResolution != height) continue;
        bool match = (bits == 15 || bits == 16)
                         ? m->redMaskSize + m->greenMaskSize + m->blueMaskSize == bits
                         : m->bitsPerPixel == bits;
        if (match) return mode;
    }
}

int64_t MapLinearFrameBuffer() {
    if (!prepared || ControllerInfo()->vbeVersion < 0x0200) return -1;
    if (frameBufferMapped) video::DpmiUnmapPhysical(linearFrame.address);
    frameBufferMapped = false;
    const video::ModeInfoBlock* m = ModeInfo();
    uint32_t linear = 0;
    if (!video::DpmiMapPhysical(m->physBasePtr, ControllerInfo()->totalMemory * 65536u, linear)) return -1;
    frameBufferMapped = true;
    linearFrame.address = linear;
    linearFrame.width = m->xResolution;
    linearFrame.height = m->yResolution;
    linearFrame.bytesPerScanLine = m->bytesPerScanLine;
    linearFrame.frameBytes = uint32_t(m->bytesPerScanLine) * m->yResolution;
    RealModeRegisters pm = VideoBios(0x4F0A);
    linearFrame.protectedModeInterface = (pm.eax & 0xFFFF) == 0x004F ? (uint32_t(pm.es) << 16 | (pm.edi & 0xFFFF)) : 0;
    return linear;
}

int SetDisplayMode(int width, int height, unsigned workDepth, unsigned options, DisplayInfo& info) {
    info.kind = 0;
    int choice = ChooseDepth(width, height, options);
    if (choice == 0) return 0;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return 0;
    if (workDepth == 0 || workDepth > 32 || workDepth % 8 != 0) return 0;

    const uint32_t pixels = uint32_t(width) * uint32_t(height);
    const uint32_t workRow = uint32_t(width) * workDepth / 8;
    const uint32_t workBytes = pixels * workDepth / 8;
    const uint32_t allocation = workBytes + 2 * workRow;
    const bool standard = width == 320 && height == 200;

    uint32_t screenDepth = 0, screenBytes = 0, kind = 0;
    uint8_t* screen = nullptr;
    switch (choice) {
        case 1: case 2: case 3: case 13: {
            screenDepth = choice == 2 ? 24 : choice == 3 ? 16 : 32;
            screenBytes = pixels * screenDepth / 8;
            if (!SetVbeMode(width, height, static_cast<int>(screenDepth), screenBytes, screen)) return 0;
            break;
        }
        case 4: case 5: case 6: case 7: case 8: case 9: {
            screenDepth = 8;
            screenBytes = pixels;
            kind = choice == 4 ? 0 : choice == 9 ? 5 : 1;
            if (standard) {
                VideoBios(0x0013);
                screen = video::LinearPointer(video::kVgaWindow, screenBytes);
            } else if (!SetVbeMode(width, height, 8, screenBytes, screen)) {
                return 0;
            }
            LoadChoicePalette(choice);
            break;
        }
        default: {  // fake modes 10, 11, 12: fixed 320 x 200 geometry
            if (!standard) return 0;
            if (choice == 10) ProgramFakeMode1();
            else if (choice == 11) ProgramFakeMode2();
            else VideoBios(0x0013);
            screenDepth = 1001 + (choice - 10);
            screenBytes = choice == 10 ? 192000 : choice == 11 ? 128000 : 64000;
            kind = static_cast<uint32_t>(choice);
            screen = video::LinearPointer(video::kVgaWindow, 64000);
            LoadChoicePalette(choice);
            break;
        }
    }

    info.width = width;
    info.height = height;
    info.workDepth = workDepth;
    info.screenDepth = screenDepth;
    info.screen = screen;
    info.screenBytes = screenBytes;
    info.workBytes = workBytes;
    info.kind = kind;
    // Allocated once by the show; a later call (tests) replaces the earlier storage.
    workStorage = std::make_unique<uint8_t[]>(allocation);
    workStorageBytes = allocation;
    info.work = reinterpret_cast<uint32_t*>(workStorage.get() + workRow);
    FrameBuffer = info.work;

    video::OpenDisplayWindow();
    return 1;
}

WorkStorageInfo WorkStorage() { return {workStorage.get(), workStorageBytes}; }

void SetTextMode() {
    VideoBios(0x0003);
    platform::CloseWindow();
    platform::TerminalEnd();
}

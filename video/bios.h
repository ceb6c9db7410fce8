// The emulated machine under the display code: conventional memory with the DOS extender's
// services (allocate DOS memory, simulate a real-mode interrupt, map physical memory) and a
// video BIOS whose interrupt 10h sets VGA modes and answers VBE 2.0 calls for a card with a
// linear frame buffer. Tests change the card (mode list, VBE version) before using it.
#pragma once

#include <cstdint>
#include <vector>

namespace video {

// The register block of a simulated real-mode call, in the DPMI layout.
struct RealModeRegisters {
    uint32_t edi = 0, esi = 0, ebp = 0, reserved = 0, ebx = 0, edx = 0, ecx = 0, eax = 0;
    uint16_t flags = 0, es = 0, ds = 0, fs = 0, gs = 0, ip = 0, cs = 0, sp = 0, ss = 0;
};

#pragma pack(push, 1)
// VBE function 4F00h: controller information (512 bytes).
struct VbeInfoBlock {
    char vbeSignature[4];
    uint16_t vbeVersion;         // BCD: 0200h for VBE 2.0
    uint32_t oemStringPtr;       // real-mode segment:offset
    uint32_t capabilities;
    uint32_t videoModePtr;       // segment:offset of the mode list (16-bit numbers, FFFFh ends it)
    uint16_t totalMemory;        // in 64 KiB blocks
    uint16_t oemSoftwareRev;
    uint32_t oemVendorNamePtr;
    uint32_t oemProductNamePtr;
    uint32_t oemProductRevPtr;
    uint8_t reserved[222];
    uint8_t oemData[256];
};

// VBE function 4F01h: mode information (256 bytes).
struct ModeInfoBlock {
    uint16_t modeAttributes;
    uint8_t winAAttributes, winBAttributes;
    uint16_t winGranularity, winSize, winASegment, winBSegment;
    uint32_t winFuncPtr;
    uint16_t bytesPerScanLine;
    uint16_t xResolution, yResolution;
    uint8_t xCharSize, yCharSize, numberOfPlanes, bitsPerPixel, numberOfBanks;
    uint8_t memoryModel, bankSize, numberOfImagePages, reserved0;
    uint8_t redMaskSize, redFieldPosition, greenMaskSize, greenFieldPosition;
    uint8_t blueMaskSize, blueFieldPosition, rsvdMaskSize, rsvdFieldPosition;
    uint8_t directColorModeInfo;
    uint32_t physBasePtr;
    uint32_t offScreenMemOffset;
    uint16_t offScreenMemSize;
    uint8_t reserved1[206];
};
#pragma pack(pop)
static_assert(sizeof(VbeInfoBlock) == 512);
static_assert(sizeof(ModeInfoBlock) == 256);

// One mode of the emulated card. Mask sizes give the colour layout (5-6-5, 5-5-5, 8-8-8);
// an 8-bit mode is palettised and has none.
struct VbeModeSpec {
    uint16_t number;
    uint16_t width, height;
    uint8_t bitsPerPixel;
    uint8_t redBits, greenBits, blueBits;
};

// The card: its VBE version, memory and mode list, in the order the BIOS reports them.
struct EmulatedCard {
    uint16_t vbeVersion = 0x0200;
    uint16_t totalMemory = 64;  // 64 KiB blocks (4 MiB)
    std::vector<VbeModeSpec> modes;
};

constexpr uint32_t kFrameBufferPhysical = 0xE0000000;  // PhysBasePtr of every emulated mode
constexpr uint32_t kVgaWindow = 0xA0000;

// The default card: 320 x 200 at 15 (5-5-5, reporting 16 bits per pixel), 16 (5-6-5), 24 and
// 32 bits, among modes of other sizes.
std::vector<VbeModeSpec> DefaultVbeModes();

EmulatedCard& Card();
// Back to power-on: the default card, no DOS allocations or mappings, VGA text mode.
void ResetMachine();

// DPMI 0100h: allocate conventional memory; false when it runs out.
bool DpmiAllocateDosMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& selector);
// DPMI 0300h: simulate a real-mode interrupt (only 10h, the video BIOS, is emulated).
bool DpmiSimulateRealModeInterrupt(uint8_t number, RealModeRegisters& regs);
// DPMI 0800h / 0801h: map a physical range into the linear address space, and release it.
bool DpmiMapPhysical(uint32_t physical, uint32_t size, uint32_t& linear);
bool DpmiUnmapPhysical(uint32_t linear);

// The memory behind a linear address range (conventional memory, the VGA window at A0000h in
// chain-4 layout, or a mapped physical range); nullptr when the range is not all there.
uint8_t* LinearPointer(uint32_t linear, uint32_t size);

// What the screen shows: the VGA, or the VBE mode set last (nullptr when the VGA).
const VbeModeSpec* CurrentVbeMode();
// The card's linear frame buffer memory (TotalMemory x 64 KiB).
std::vector<uint8_t>& FrameBufferMemory();

}  // namespace video

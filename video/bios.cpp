// The emulated machine: conventional memory, DPMI services and the video BIOS with VBE 2.0.
#include "video/bios.h"

#include <algorithm>
#include <cstring>

#include "video/vga.h"

namespace video {
namespace {

// Conventional memory covers linear 0 to FFFFFh, which includes the ROM area used by
// ControllerInfo.
constexpr uint32_t kConventionalBytes = 0x100000;  // the first MiB, ROMs included
// DOS allocations come from segments 1000h to 9FFFh, that is linear 10000h to 9FFFFh.
constexpr uint16_t kFirstDosSegment = 0x1000;
constexpr uint16_t kLastDosSegment = 0x9FFF;
constexpr uint16_t kRomSegment = 0xC000;           // video BIOS ROM: OEM string and mode list
// Mapped ranges get linear addresses from here upward, far above conventional memory, so
// LinearPointer's checks cannot confuse the two.
constexpr uint32_t kFirstMappedLinear = 0x40000000;

struct Mapping {
    uint32_t linear, size, physical;
};

// All emulated state lives here in one static instance reached through M(); ResetMachine replaces
// it whole.
struct Machine {
    EmulatedCard card{0x0200, 64, DefaultVbeModes()};
    std::vector<uint8_t> conventional = std::vector<uint8_t>(kConventionalBytes, 0);
    uint16_t nextDosSegment = kFirstDosSegment;
    // Selectors step by 8 because the low three bits of an x86 selector are not part of its index.
    uint16_t nextSelector = 0x100;
    std::vector<Mapping> mappings;
    uint32_t nextLinear = kFirstMappedLinear;
    int currentVbe = -1;  // index into card.modes; -1 while the VGA shows
    // Allocated lazily by EnsureFrameBuffer, at card.totalMemory x 64 KiB.
    std::vector<uint8_t> frameBuffer;
};

Machine& M() {
    static Machine machine;
    return machine;
}

// A real-mode address is segment x 16 + offset, e.g. C000:0100 gives C0100h.
uint32_t FarToLinear(uint16_t segment, uint16_t offset) { return segment * 16u + offset; }
// A packed far pointer puts the segment in the high 16 bits, e.g. C000:0100 gives C0000100h.
uint32_t FarPointer(uint16_t segment, uint16_t offset) { return (uint32_t(segment) << 16) | offset; }

int FindCardMode(uint16_t number) {
    const auto& modes = M().card.modes;
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].number == number) return static_cast<int>(i);
    return -1;
}

std::vector<uint8_t>& EnsureFrameBuffer() {
    size_t bytes = size_t(M().card.totalMemory) * 65536;
    // Reallocated and zeroed only when the size differs, e.g. after Card().totalMemory changes;
    // otherwise the contents are kept.
    if (M().frameBuffer.size() != bytes) M().frameBuffer.assign(bytes, 0);
    return M().frameBuffer;
}

// 4F00h: the block at ES:DI; the mode list and the OEM string live in the ROM.
void ControllerInfo(RealModeRegisters& r) {
    // A block that does not lie wholly in reachable memory gets the failure status 014Fh.
    auto* block = reinterpret_cast<VbeInfoBlock*>(LinearPointer(FarToLinear(r.es, r.edi & 0xFFFF),
                                                                sizeof(VbeInfoBlock)));
    if (!block) {
        r.eax = 0x014F;
        return;
    }
    // A caller that writes "VBE2" in the signature gets the full 512-byte block cleared; otherwise
    // only the first 256 bytes are cleared.
    bool vbe2 = std::memcmp(block->vbeSignature, "VBE2", 4) == 0;
    std::memset(block, 0, vbe2 ? sizeof(VbeInfoBlock) : 256);
    std::memcpy(block->vbeSignature, "VESA", 4);
    block->vbeVersion = M().card.vbeVersion;
    block->totalMemory = M().card.totalMemory;

    uint8_t* rom = M().conventional.data() + FarToLinear(kRomSegment, 0);
    static const char oem[] = "Emulated VGA/VBE adapter";
    std::memcpy(rom, oem, sizeof oem);
    block->oemStringPtr = FarPointer(kRomSegment, 0);
    // The list, at most what fits in the rest of the 32 KiB ROM.
    const auto& modes = M().card.modes;
    // The list starts at offset 100h of the 32 KiB ROM. 16000 entries plus the terminator end at
    // byte 100h + 2 x 16001 = 32258, within 32768.
    size_t count = std::min<size_t>(modes.size(), 16000);
    uint8_t* list = rom + 0x100;
    for (size_t i = 0; i < count; ++i) std::memcpy(list + 2 * i, &modes[i].number, 2);
    const uint16_t end = 0xFFFF;
    std::memcpy(list + 2 * count, &end, 2);
    block->videoModePtr = FarPointer(kRomSegment, 0x100);
    // VBE status: AL = 4Fh means the function is supported, and AH = 0 means success (AH = 1 in
    // 014Fh means failure).
    r.eax = 0x004F;
}

// 4F01h: mode CX into the block at ES:DI.
void ModeInfo(RealModeRegisters& r) {
    int index = FindCardMode(r.ecx & 0xFFFF);
    auto* block = reinterpret_cast<ModeInfoBlock*>(
        LinearPointer(FarToLinear(r.es, r.edi & 0xFFFF), sizeof(ModeInfoBlock)));
    if (index < 0 || !block) {
        r.eax = 0x014F;
        return;
    }
    const VbeModeSpec& m = M().card.modes[index];
    std::memset(block, 0, sizeof *block);
    block->modeAttributes = 0x9B;  // supported, colour, graphics, linear frame buffer
    block->winAAttributes = 0x07;
    block->winGranularity = 64;
    block->winSize = 64;
    block->winASegment = 0xA000;
    // Width times whole bytes per pixel, e.g. 320 pixels at 16 bits gives 640.
    block->bytesPerScanLine = static_cast<uint16_t>(m.width * ((m.bitsPerPixel + 7) / 8));
    block->xResolution = m.width;
    block->yResolution = m.height;
    block->xCharSize = 8;
    block->yCharSize = 8;
    block->numberOfPlanes = 1;
    block->bitsPerPixel = m.bitsPerPixel;
    block->numberOfBanks = 1;
    block->memoryModel = m.redBits ? 6 : 4;  // direct colour, or packed pixel
    uint32_t frame = uint32_t(block->bytesPerScanLine) * m.height;
    // Counts how many frames fit in card memory: 320 x 200 x 32 bits is 256000 bytes, and 4 MiB /
    // 256000 = 16. The field stores one less, 15. A zero-size frame counts as one page.
    uint32_t pages = frame ? uint32_t(M().card.totalMemory) * 65536 / frame : 1;
    block->numberOfImagePages = static_cast<uint8_t>(std::clamp<uint32_t>(pages, 1, 256) - 1);
    block->reserved0 = 1;
    // Blue sits at bit 0 with green and red above it. For 5-6-5 that puts green at 5 and red at
    // 11. The reserved field takes the bits left over: mode 10Dh has 1 bit at position 15.
    if (m.redBits) {
        block->blueMaskSize = m.blueBits;
        block->blueFieldPosition = 0;
        block->greenMaskSize = m.greenBits;
        block->greenFieldPosition = m.blueBits;
        block->redMaskSize = m.redBits;
        block->redFieldPosition = m.blueBits + m.greenBits;
        int used = m.redBits + m.greenBits + m.blueBits;
        block->rsvdMaskSize = static_cast<uint8_t>(std::max(0, m.bitsPerPixel - used));
        block->rsvdFieldPosition = static_cast<uint8_t>(used);
    }
    block->physBasePtr = kFrameBufferPhysical;
    r.eax = 0x004F;
}

// 4F02h: mode BX (bit 14 linear frame buffer, bit 15 keep memory).
void SetVbeMode(RealModeRegisters& r) {
    uint16_t bx = r.ebx & 0xFFFF;
    // Bits 14 and 15 are masked off the mode number. Numbers below 100h go to the VGA BIOS, with
    // bit 15 passed on as bit 7 of the VGA mode.
    uint16_t number = bx & 0x3FFF;
    if (number < 0x100) {
        Vga().SetBiosMode(static_cast<uint8_t>(number | ((bx & 0x8000) ? 0x80 : 0)));
        M().currentVbe = -1;
        r.eax = 0x004F;
        return;
    }
    int index = FindCardMode(number);
    if (index < 0) {
        r.eax = 0x014F;
        return;
    }
    M().currentVbe = index;
    auto& fb = EnsureFrameBuffer();
    // The frame buffer is cleared unless bit 15 asks to keep memory.
    if (!(bx & 0x8000)) std::fill(fb.begin(), fb.end(), 0);
    r.eax = 0x004F;
}

void VideoBios(RealModeRegisters& r) {
    uint16_t ax = r.eax & 0xFFFF;
    // AH = 0 sets VGA mode AL and leaves AX without a VBE status.
    if ((ax >> 8) == 0x00) {  // set mode AL
        Vga().SetBiosMode(static_cast<uint8_t>(ax));
        M().currentVbe = -1;
        return;
    }
    switch (ax) {
        case 0x4F00: ControllerInfo(r); break;
        case 0x4F01: ModeInfo(r); break;
        case 0x4F02: SetVbeMode(r); break;
        case 0x4F0A: r.eax = 0x014F; break;  // no protected-mode interface on this card
        // Other functions leave the registers as they were.
        default: break;
    }
}

}  // namespace

std::vector<VbeModeSpec> DefaultVbeModes() {
    return {
        {0x101, 640, 480, 8, 0, 0, 0},
        {0x10D, 320, 200, 16, 5, 5, 5},  // 5-5-5 that calls itself 16 bits per pixel
        {0x10E, 320, 200, 16, 5, 6, 5},
        {0x10F, 320, 200, 24, 8, 8, 8},
        {0x112, 640, 480, 32, 8, 8, 8},
        {0x120, 320, 200, 32, 8, 8, 8},
        {0x121, 320, 200, 8, 0, 0, 0},
    };
}

EmulatedCard& Card() { return M().card; }

void ResetMachine() {
    // Drops DOS allocations, mappings, card changes and frame buffer contents, then puts the VGA
    // back in mode 3.
    M() = Machine{};
    Vga().SetBiosMode(0x03);
}

bool DpmiAllocateDosMemory(uint16_t paragraphs, uint16_t& segment, uint16_t& selector) {
    Machine& m = M();
    // Allocation only moves forward and nothing is freed. The first 100h paragraphs get segment
    // 1000h and selector 100h, and the next allocation starts at 1100h.
    if (paragraphs == 0 || uint32_t(m.nextDosSegment) + paragraphs > kLastDosSegment + 1u)
        return false;
    segment = m.nextDosSegment;
    selector = m.nextSelector;
    m.nextDosSegment = static_cast<uint16_t>(m.nextDosSegment + paragraphs);
    m.nextSelector = static_cast<uint16_t>(m.nextSelector + 8);
    std::memset(m.conventional.data() + FarToLinear(segment, 0), 0, paragraphs * 16u);
    return true;
}

bool DpmiSimulateRealModeInterrupt(uint8_t number, RealModeRegisters& regs) {
    if (number != 0x10) return false;
    VideoBios(regs);
    return true;
}

bool DpmiMapPhysical(uint32_t physical, uint32_t size, uint32_t& linear) {
    Machine& m = M();
    uint64_t fbBytes = uint64_t(m.card.totalMemory) * 65536;
    // The range must lie inside the frame buffer that starts at kFrameBufferPhysical, e.g.
    // E0000000h with 4 MiB on a 64-block card.
    if (size == 0 || physical < kFrameBufferPhysical ||
        uint64_t(physical - kFrameBufferPhysical) + size > fbBytes)
        return false;
    EnsureFrameBuffer();
    linear = m.nextLinear;
    // Rounds up to whole MiB: a 256000-byte mapping at 40000000h makes the next one start at
    // 40100000h.
    m.nextLinear += (size + 0xFFFFFu) & ~0xFFFFFu;  // whole MiBs, never reused
    m.mappings.push_back({linear, size, physical});
    return true;
}

bool DpmiUnmapPhysical(uint32_t linear) {
    auto& maps = M().mappings;
    // Only the exact start address returned by DpmiMapPhysical unmaps, and only the first match is
    // removed.
    auto it = std::find_if(maps.begin(), maps.end(), [&](const Mapping& mp) { return mp.linear == linear; });
    if (it == maps.end()) return false;
    maps.erase(it);
    return true;
}

uint8_t* LinearPointer(uint32_t linear, uint32_t size) {
    Machine& m = M();
    uint64_t end = uint64_t(linear) + size;
    // The VGA window is checked first, so a range wholly inside it reaches the VGA's chained
    // memory and not the conventional bytes below.
    if (linear >= kVgaWindow && end <= kVgaWindow + EmulatedVga::kPlaneBytes)
        return Vga().ChainedWindow() + (linear - kVgaWindow);
    if (end <= kConventionalBytes) {
        // A conventional range that overlaps the VGA window without lying wholly inside it gets
        // nullptr.
        if (end > kVgaWindow && linear < kVgaWindow + EmulatedVga::kPlaneBytes) return nullptr;
        return m.conventional.data() + linear;
    }
    // The range must fit inside one mapping; a range spanning two adjacent mappings gets nullptr.
    for (const Mapping& mp : m.mappings)
        if (linear >= mp.linear && end <= uint64_t(mp.linear) + mp.size)
            return m.frameBuffer.data() + (mp.physical - kFrameBufferPhysical) + (linear - mp.linear);
    return nullptr;
}

const VbeModeSpec* CurrentVbeMode() {
    return M().currentVbe < 0 ? nullptr : &M().card.modes[M().currentVbe];
}

std::vector<uint8_t>& FrameBufferMemory() { return EnsureFrameBuffer(); }

}  // namespace video

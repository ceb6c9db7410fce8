// The emulated VGA's registers, memory, BIOS mode sets and scan-out.
#include "video/vga.h"

#include <algorithm>

namespace video {
namespace {

// Register sets the BIOS loads: miscellaneous output, sequencer 0..4, CRT 0..18h, graphics 0..8.
struct ModeRegisters {
    uint8_t misc;
    // The three array sizes match the register ranges (sequencer 0..4, CRT 0..18h, graphics 0..8)
    // and the class's own register arrays, so SetBiosMode copies each set whole.
    std::array<uint8_t, 5> seq;
    std::array<uint8_t, 25> crtc;
    std::array<uint8_t, 9> gc;
};

// SetBiosMode uses this set for every mode other than 13h; its graphics register 6 has bit 0
// clear, so Geometry reports text and ScanOut returns false.
constexpr ModeRegisters kText03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF}};

// Seq 4 bit 3 turns chain-4 on, map mask 0Fh enables all planes, graphics 5 bit 6 selects
// 256-colour and graphics 6 bit 0 selects graphics, which is what WriteWindow8 and ScanOut test.
constexpr ModeRegisters kGraphics13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}};

// 6-bit component to 8 bits: 0 -> 0, 63 -> 255.
uint8_t Expand6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

}  // namespace

// Memory holds all four planes (4 x 64 KiB, zeroed); the mode 03h set then gives registers and
// palette a defined start before any port access.
EmulatedVga::EmulatedVga() : vram_(4 * kPlaneBytes, 0) { SetBiosMode(0x03); }

void EmulatedVga::LoadDefaultPalette() {
    auto set = [this](int i, uint8_t r, uint8_t g, uint8_t b) {
        dac_[3 * i] = r;
        dac_[3 * i + 1] = g;
        dac_[3 * i + 2] = b;
    };
    // 0..15: the sixteen text colours.
    for (int i = 0; i < 16; ++i) {
        // The intensity bit adds 15h to each component; for example i = 12 gives (2Ah + 15h, 15h,
        // 15h) = (3Fh, 15h, 15h).
        uint8_t hi = (i & 8) ? 0x15 : 0;
        uint8_t r = ((i & 4) ? 0x2A : 0) + hi, g = ((i & 2) ? 0x2A : 0) + hi,
                b = ((i & 1) ? 0x2A : 0) + hi;
        if (i == 6) g = 0x15;  // brown, not dark yellow
        set(i, r, g, b);
    }
    // 16..31: a grey ramp.
    static const uint8_t greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                      0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    for (int i = 0; i < 16; ++i) set(16 + i, greys[i], greys[i], greys[i]);
    // 32..247: nine hue circles of 24 (three intensities x three saturations);
    // each row is {high, low, three intermediate levels rising from low to high}.
    static const uint8_t circles[9][5] = {
        {0x3F, 0x00, 0x10, 0x1F, 0x2F}, {0x3F, 0x1F, 0x27, 0x2F, 0x37},
        {0x3F, 0x2D, 0x31, 0x36, 0x3A}, {0x1C, 0x00, 0x07, 0x0E, 0x15},
        {0x1C, 0x0E, 0x11, 0x15, 0x18}, {0x1C, 0x14, 0x16, 0x18, 0x1A},
        {0x10, 0x00, 0x04, 0x08, 0x0C}, {0x10, 0x08, 0x0A, 0x0C, 0x0E},
        {0x10, 0x0B, 0x0C, 0x0D, 0x0F}};
    int i = 32;
    for (const auto& c : circles) {
        // Reordered so that lv[0] is the row's low value and lv[4] its high one, which lets up and
        // down index by step.
        const uint8_t lv[5] = {c[1], c[2], c[3], c[4], c[0]};  // levels 0 (low) .. 4 (high)
        // Blue -> magenta -> red -> yellow -> green -> cyan -> back towards blue.
        for (int s = 0; s < 24; ++s) {
            // Six segments of four steps: up walks lv[0..3] and down walks lv[4..1]. For example,
            // in the first row s = 5 gives segment 1, step 1, down = 2Fh, so the entry is (3Fh,
            // 00h, 2Fh).
            int seg = s / 4, step = s % 4;
            int up = lv[step], down = lv[4 - step];
            uint8_t r = 0, g = 0, b = 0;
            switch (seg) {
                case 0: r = up, g = lv[0], b = lv[4]; break;
                case 1: r = lv[4], g = lv[0], b = down; break;
                case 2: r = lv[4], g = up, b = lv[0]; break;
                case 3: r = down, g = lv[4], b = lv[0]; break;
                case 4: r = lv[0], g = lv[4], b = up; break;
                default: r = lv[0], g = down, b = lv[4]; break;
            }
            set(i++, r, g, b);
        }
    }
    // The nine circles fill 32 + 9 x 24 = 248 entries, so entries 248..255 are set to black.
    for (; i < 256; ++i) set(i, 0, 0, 0);
}

void EmulatedVga::SetBiosMode(uint8_t mode) {
    // Only the low seven bits choose the register set; bit 7 only decides below whether memory is
    // cleared.
    const ModeRegisters& regs = (mode & 0x7F) == 0x13 ? kGraphics13 : kText03;
    misc_ = regs.misc;
    seq_ = regs.seq;
    crtc_ = regs.crtc;
    gc_ = regs.gc;
    mode_ = (mode & 0x7F) == 0x13 ? 0x13 : 0x03;
    // The DAC read and write positions restart at entry 0, component 0; the register index latches
    // keep their values.
    dacWrite_ = dacWriteComponent_ = dacRead_ = dacReadComponent_ = 0;
    LoadDefaultPalette();
    if (!(mode & 0x80)) std::fill(vram_.begin(), vram_.end(), 0);
}

void EmulatedVga::Out8(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x3C2: misc_ = value; break;
        case 0x3C4: seqIndex_ = value; break;
        case 0x3C5:
            // Writes through an index past the array are dropped, as are writes to CRT, graphics
            // and DAC ports handled the same way below.
            if (seqIndex_ < seq_.size()) seq_[seqIndex_] = value;
            break;
        case 0x3D4: crtcIndex_ = value; break;
        case 0x3D5:
            if (crtcIndex_ >= crtc_.size()) break;
            // Bit 7 of register 11h protects registers 0..7 (only 07h bit 4 stays writable).
            if ((crtc_[0x11] & 0x80) && crtcIndex_ <= 7) {
                if (crtcIndex_ == 7) crtc_[7] = (crtc_[7] & ~0x10) | (value & 0x10);
                break;
            }
            crtc_[crtcIndex_] = value;
            break;
        case 0x3CE: gcIndex_ = value; break;
        case 0x3CF:
            if (gcIndex_ < gc_.size()) gc_[gcIndex_] = value;
            break;
        case 0x3C7: dacRead_ = value, dacReadComponent_ = 0; break;
        case 0x3C8: dacWrite_ = value, dacWriteComponent_ = 0; break;
        case 0x3C9:
            // Only the low six bits are kept. The index stays within the 768 bytes, because at
            // most 3 x 255 + 2 = 767.
            dac_[3 * dacWrite_ + dacWriteComponent_] = value & 0x3F;
            if (++dacWriteComponent_ == 3) dacWriteComponent_ = 0, ++dacWrite_;  // wraps at 256
            break;
        default: break;  // attribute controller and others: not emulated
    }
}

uint8_t EmulatedVga::In8(uint16_t port) {
    switch (port) {
        case 0x3CC: return misc_;
        // An index past the array reads back as FFh here and at 3D5h and 3CFh.
        case 0x3C5: return seqIndex_ < seq_.size() ? seq_[seqIndex_] : 0xFF;
        case 0x3D5: return crtcIndex_ < crtc_.size() ? crtc_[crtcIndex_] : 0xFF;
        case 0x3CF: return gcIndex_ < gc_.size() ? gc_[gcIndex_] : 0xFF;
        case 0x3C9: {
            uint8_t v = dac_[3 * dacRead_ + dacReadComponent_];
            // Reads advance their own position, independent of the write position set through
            // 3C8h.
            if (++dacReadComponent_ == 3) dacReadComponent_ = 0, ++dacRead_;
            return v;
        }
        case 0x3DA:
            // Input status 1: the emulated retrace (bit 3, with display disable bit 0) flips on
            // every read, so a wait for the next retrace ends at once.
            retrace_ = !retrace_;
            // 09h sets bits 3 and 0 together. Because successive reads alternate, each of the two
            // polling loops in ConvertFrame ends within two reads.
            return retrace_ ? 0x09 : 0x00;
        default: return 0xFF;
    }
}

void EmulatedVga::Out16(uint16_t port, uint16_t value) {
    // For example, Out16(3C4h, 0F02h) selects sequencer register 2 and then writes 0Fh to it.
    Out8(port, static_cast<uint8_t>(value));
    Out8(port + 1, static_cast<uint8_t>(value >> 8));
}

void EmulatedVga::WriteWindow8(uint32_t offset, uint8_t value) {
    offset %= kPlaneBytes;
    // Byte offset of the chained layout is plane offset & 3 at address offset >> 2, so the value
    // is stored at byte offset itself.
    if (seq_[4] & 0x08) {  // chain-4: plane o & 3, address o >> 2
        vram_[offset] = value;
        return;
    }
    uint8_t mask = seq_[2] & 0x0F;
    for (int p = 0; p < 4; ++p)
        if (mask & (1 << p)) vram_[4 * offset + p] = value;
}

void EmulatedVga::WriteWindow16s(uint32_t offset, const uint16_t* values, uint32_t count) {
    const bool chain4 = seq_[4] & 0x08;
    const uint8_t mask = seq_[2] & 0x0F;
    for (int p = 0; p < 4; ++p) {
        // In chain-4 the map mask is ignored, and the return below ends the plane loop after its
        // first pass.
        if (!chain4 && !(mask & (1 << p))) continue;
        for (uint32_t i = 0; i < count; ++i) {
            // Each byte wraps on its own; for example, offset 65535 puts the low byte at 65535 and
            // the high byte at 0.
            uint32_t a = (offset + 2 * i) % kPlaneBytes, b = (a + 1) % kPlaneBytes;
            auto lo = static_cast<uint8_t>(values[i]), hi = static_cast<uint8_t>(values[i] >> 8);
            if (chain4) {
                vram_[a] = lo, vram_[b] = hi;
            } else {
                vram_[4 * a + p] = lo, vram_[4 * b + p] = hi;
            }
        }
        if (chain4) return;
    }
}

VgaGeometry EmulatedVga::Geometry() const {
    VgaGeometry g;
    g.graphics = gc_[6] & 1;
    if (!g.graphics) return g;
    // Vertical display end: bits 0..7 in 12h, bit 8 in 07h bit 1, bit 9 in 07h bit 6.
    int scanLines = (crtc_[0x12] | ((crtc_[7] & 0x02) << 7) | ((crtc_[7] & 0x40) << 3)) + 1;
    int perRow = (crtc_[9] & 0x1F) + 1;
    if (crtc_[9] & 0x80) perRow *= 2;  // double scan
    // Mode 13h: 18Fh + 1 = 400 scan lines, with register 9 = 41h giving two per row, so height
    // 200. Its width is (4Fh + 1) x 4 = 320 and its stride is 2 x 28h = 80.
    g.height = scanLines / perRow;
    // In 256-colour mode one character clock shows four pixels, one from each plane.
    g.width = (crtc_[1] + 1) * ((gc_[5] & 0x40) ? 4 : 8);
    g.start = (crtc_[0x0C] << 8) | crtc_[0x0D];
    g.stride = 2u * crtc_[0x13];
    return g;
}

bool EmulatedVga::ScanOut(std::vector<uint8_t>& rgb, int& width, int& height) const {
    VgaGeometry g = Geometry();
    if (!g.graphics || !(gc_[5] & 0x40) || g.width <= 0 || g.height <= 0) return false;
    width = g.width;
    height = g.height;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    uint8_t* out = rgb.data();
    for (int row = 0; row < height; ++row) {
        uint32_t base = g.start + row * g.stride;
        for (int x = 0; x < width; ++x) {
            // In chain-4 this reads byte 4 x (base + x/4) + (x & 3). With base = 80 x row that is
            // 320 x row + x, the same byte a chained window write used.
            uint8_t index = PlaneByte(x & 3, base + x / 4);
            *out++ = Expand6(dac_[3 * index]);
            *out++ = Expand6(dac_[3 * index + 1]);
            *out++ = Expand6(dac_[3 * index + 2]);
        }
    }
    return true;
}

EmulatedVga& Vga() {
    // Built on the first call, in mode 03h, and shared by every caller afterwards.
    static EmulatedVga vga;
    return vga;
}

}  // namespace video

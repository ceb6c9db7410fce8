// The emulated VGA: the 6-bit DAC palette, the sequencer, CRT controller, graphics controller
// and miscellaneous output registers behind their I/O ports, four 64 KiB planes with the map
// mask, the BIOS mode sets (03h, 13h) and the scan-out of memory and palette to RGB.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace video {

// Where the CRT controller takes its picture from, as its registers say.
struct VgaGeometry {
    bool graphics = false;   // graphics controller register 6 bit 0
    int width = 0;           // pixels: (horizontal display end + 1) x 4 in 256-colour mode
    int height = 0;          // rows: scan lines / (maximum scan line + 1), halved by double scan
    uint32_t start = 0;      // plane address of the first row (CRT 0Ch:0Dh)
    uint32_t stride = 0;     // plane addresses per row: 2 x offset (CRT 13h)
};

class EmulatedVga {
public:
    static constexpr uint32_t kPlaneBytes = 65536;

    EmulatedVga();

    // Video BIOS function 00h: mode 03h (80 x 25 text) or 13h (320 x 200 x 256). Loads the
    // mode's register set and the default palette and clears memory unless bit 7 is set.
    void SetBiosMode(uint8_t mode);

    void Out8(uint16_t port, uint8_t value);
    uint8_t In8(uint16_t port);
    // OUT DX, AX to an index/data pair: the low byte selects, the high byte is written.
    void Out16(uint16_t port, uint16_t value);

    // Memory: plane p, address a is stored at 4a + p. A chain-4 CPU write at window offset o
    // goes to plane o & 3, address o >> 2, i.e. to byte o: in mode 13h the window is this
    // linear memory and may be written through a plain pointer.
    uint8_t* ChainedWindow() { return vram_.data(); }
    const uint8_t* Memory() const { return vram_.data(); }
    uint8_t PlaneByte(int plane, uint32_t address) const {
        return vram_[4 * (address % kPlaneBytes) + (plane & 3)];
    }
    // A CPU write into the window at A0000h + offset, through chain-4 or the map mask.
    void WriteWindow8(uint32_t offset, uint8_t value);
    // Two bytes at offset and offset + 1 (a 16-bit store), little-endian.
    void WriteWindow16(uint32_t offset, uint16_t value) {
        WriteWindow8(offset, static_cast<uint8_t>(value));
        WriteWindow8(offset + 1, static_cast<uint8_t>(value >> 8));
    }

    // `count` 16-bit stores from offset on (offset, offset + 2, ...), the map mask read once.
    void WriteWindow16s(uint32_t offset, const uint16_t* values, uint32_t count);

    VgaGeometry Geometry() const;
    // The visible picture as RGB bytes, 8 bits a component; false in text mode.
    bool ScanOut(std::vector<uint8_t>& rgb, int& width, int& height) const;

    uint8_t mode() const { return mode_; }
    // DAC entry components, 0..63.
    std::array<uint8_t, 3> DacEntry(int index) const {
        return {dac_[3 * index], dac_[3 * index + 1], dac_[3 * index + 2]};
    }
    uint8_t Sequencer(int index) const { return seq_[index % seq_.size()]; }
    uint8_t Crtc(int index) const { return crtc_[index % crtc_.size()]; }
    uint8_t Graphics(int index) const { return gc_[index % gc_.size()]; }
    uint8_t MiscOutput() const { return misc_; }

private:
    void LoadDefaultPalette();

    std::vector<uint8_t> vram_;
    std::array<uint8_t, 768> dac_{};
    std::array<uint8_t, 5> seq_{};
    std::array<uint8_t, 25> crtc_{};
    std::array<uint8_t, 9> gc_{};
    uint8_t misc_ = 0;
    uint8_t seqIndex_ = 0, crtcIndex_ = 0, gcIndex_ = 0;
    uint8_t dacWrite_ = 0, dacWriteComponent_ = 0;
    uint8_t dacRead_ = 0, dacReadComponent_ = 0;
    uint8_t mode_ = 0x03;
    bool retrace_ = false;
};

// The machine's one VGA.
EmulatedVga& Vga();

}  // namespace video

// An 80 x 25 colour text screen in memory: a character of the PC code page and an attribute
// byte per cell, as the text mode at 0xB8000 holds them. The terminal shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

struct TextCell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;  // low nibble foreground, bits 4..6 background
    bool operator==(const TextCell&) const = default;
};

struct TextScreen {
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    std::array<TextCell, kColumns * kRows> cells{};

    void Clear();                                              // blanks, attribute 07h
    void Put(int column, int row, uint8_t ch, uint8_t attr);   // ignored outside the screen
    // Writes the text cell by cell and then its terminating zero byte, as a C string lands in
    // video memory when copied with its terminator.
    void Write(int column, int row, const std::string& text, uint8_t attr);
    const TextCell& At(int column, int row) const { return cells[row * kColumns + column]; }
    std::string RowText(int row) const;                        // characters of a row, for tests
};

// The Unicode character that shows a PC code page byte (box drawing and blocks included).
char32_t CodePageToUnicode(uint8_t ch);

}  // namespace platform

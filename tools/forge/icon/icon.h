// The program's icon: two merging metaballs over a receding grid floor on a dark rounded
// square, drawn at any size with its own antialiasing, as 8-bit RGBA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IconPicture {
    int size = 0;
    std::vector<uint8_t> rgba;  // size * size pixels, rows top to bottom, R G B A
};

// The icon at size x size pixels (16 ... 1024); the same bytes on every build.
IconPicture MakeIcon(int size);

// Writes the picture as an RGBA PNG; false with the reason.
bool WriteIconPng(const std::string& path, const IconPicture& icon, std::string& error);

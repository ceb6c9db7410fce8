// Pictures: uncompressed 24-bit TGA members of the default archive decoded into FrameBuffer-layout pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// width x height pixels as 32-bit words, bytes B,G,R,0 (value 0x00RRGGBB), rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Decodes an uncompressed true-colour (type 2) 24-bit TGA without colour map; an ID field is skipped.
// Rows are always turned upside down (the origin bit is not consulted). Null with *error set otherwise.
std::unique_ptr<Image> DecodeTga(const uint8_t* data, size_t size, std::string* error = nullptr);

// Reads `member` from the default archive and decodes it; null with a reason. With a width and
// height, a member larger than such a picture can be, or a header of another size, is refused
// before anything is inflated or decoded.
std::unique_ptr<Image> LoadImage(std::string_view member, std::string* error = nullptr, int width = 0, int height = 0);

// For precalculation: loads `member` and checks its size; on any failure calls FatalError with one
// line naming the picture and the fault. The pixels live until the process ends.
const uint32_t* RequireImage(std::string_view member, int width, int height);

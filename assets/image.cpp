// Decoding uncompressed 24-bit TGA pictures into FrameBuffer-layout pixels, and loading them from the default archive.
#include "assets/image.h"

#include <map>

#include "assets/archive.h"
#include "assets/readfile.h"
#include "platform/failure.h"

namespace {

// The fixed TGA header; the ID field follows it, with its length in byte 0 (0 to 255).
constexpr size_t kHeaderSize = 18;

// Callers that pass no error pointer get only the null result.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

std::unique_ptr<Image> DecodeTga(const uint8_t* data, size_t size, std::string* error) {
    // A null pointer is reported like a header that is too short.
    if (!data || size < kHeaderSize) {
        SetError(error, "TGA header cut short (" + std::to_string(size) + " of 18 bytes)");
        return nullptr;
    }
    const size_t idLength = data[0];
    const int colourMapType = data[1], imageType = data[2], bitsPerPixel = data[16];
    if (colourMapType != 0) {
        SetError(error, "TGA has a colour map (colour map type " + std::to_string(colourMapType) + ")");
        return nullptr;
    }
    if (imageType != 2) {
        SetError(error, "TGA is not uncompressed true colour (image type " + std::to_string(imageType) + ")");
        return nullptr;
    }
    if (bitsPerPixel != 24) {
        SetError(error, "TGA has " + std::to_string(bitsPerPixel) + " bits per pixel, not 24");
        return nullptr;
    }
    // Little-endian 16-bit fields: for example, bytes 0x40 and 0x01 give 320.
    const int width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;   // 0 ... 65535
    if (width == 0 || height == 0) {
        SetError(error, "TGA is empty (" + std::to_string(width) + " x " + std::to_string(height) + ")");
        return nullptr;
    }
    // The sizes are widened to size_t before multiplying, so the product is never formed in int. A
    // 320 x 200 picture needs 18 + idLength + 192000 bytes.
    const size_t rowBytes = size_t(width) * 3, pixelBytes = rowBytes * size_t(height);
    const size_t needed = kHeaderSize + idLength + pixelBytes;
    // Only a short file is refused; bytes after the pixels, such as a footer, are ignored.
    if (size < needed) {
        SetError(error, "TGA pixels cut short (" + std::to_string(width) + " x " + std::to_string(height) +
                            " needs " + std::to_string(needed) + " bytes, have " + std::to_string(size) + ")");
        return nullptr;
    }
    auto image = std::make_unique<Image>();
    image->width = width;
    image->height = height;
    image->pixels.resize(size_t(width) * size_t(height));
    // Source rows run bottom to top; every picture is turned upside down whatever the descriptor's
    // origin bit says, as the show's pictures are all stored bottom-up.
    const uint8_t* src = data + kHeaderSize + idLength;
    // Source row r lands in output row height - 1 - r; with height 200, the first stored row
    // becomes row 199.
    for (int r = 0; r < height; ++r, src += rowBytes) {
        uint32_t* dst = image->pixels.data() + size_t(height - 1 - r) * size_t(width);
        // The file stores each pixel as B, G, R, so the first byte goes in the low byte and the
        // result is 0x00RRGGBB.
        for (int x = 0; x < width; ++x)
            dst[x] = uint32_t(src[3 * x]) | uint32_t(src[3 * x + 1]) << 8 | uint32_t(src[3 * x + 2]) << 16;   // 00RRGGBB
    }
    return image;
}

std::unique_ptr<Image> LoadImage(std::string_view member, std::string* error, int width, int height) {
    LoadingWhat loading("picture \"" + std::string(member) + "\"");
    // A picture of known size can be no larger than its header, ID field, pixels and a footer.
    const size_t maxSize = width > 0 && height > 0 ? kHeaderSize + 255 + size_t(width) * size_t(height) * 3 + 65536
                                                    : kMaxDataFileSize;
    std::string why;
    // For 320 x 200, the limit is 18 + 255 + 192000 + 65536 = 257809 bytes, so an oversized member
    // is refused by ReadMember.
    std::optional<std::vector<uint8_t>> bytes = ReadMember(SharedArchive(), member, &why, maxSize);
    if (!bytes) {
        SetError(error, why);
        return nullptr;
    }
    // The size is read straight from the header bytes, before decoding; a member shorter than a
    // header skips this check and DecodeTga reports the short header instead.
    if (width > 0 && height > 0 && bytes->size() >= kHeaderSize) {
        const int w = (*bytes)[12] | (*bytes)[13] << 8, h = (*bytes)[14] | (*bytes)[15] << 8;
        if (w != width || h != height) {
            SetError(error, "\"" + std::string(member) + "\" is " + std::to_string(w) + " x " + std::to_string(h) +
                                ", the show needs " + std::to_string(width) + " x " + std::to_string(height));
            return nullptr;
        }
    }
    // why is reused here; its earlier value only mattered when ReadMember failed.
    std::unique_ptr<Image> image = DecodeTga(bytes->data(), bytes->size(), &why);
    if (!image) SetError(error, "\"" + std::string(member) + "\": " + why);
    return image;
}

const uint32_t* RequireImage(std::string_view member, int width, int height) {
    // Pictures live until the process ends, one per archive and member: a show played again
    // in the same process gets the pictures it had.
    static std::map<std::string, std::unique_ptr<Image>> kept;
    // The archive path and the member name are joined with a NUL, so two archives holding the same
    // member name get separate entries. operator[] inserts an empty slot on the first lookup.
    std::unique_ptr<Image>& slot = kept[SelectedArchive() + '\0' + std::string(member)];
    if (!slot) {
        std::string why;
        slot = LoadImage(member, &why, width, height);
        if (!slot) {
            // Removes the empty slot that operator[] inserted, so the map keeps no entry without a
            // picture.
            kept.erase(SelectedArchive() + '\0' + std::string(member));
            FatalError("picture \"" + std::string(member) + "\" cannot be loaded: " + why);
        }
    }
    // The size check runs on every call, so a cached picture asked for at another size also fails.
    if (slot->width != width || slot->height != height)
        FatalError("picture \"" + std::string(member) + "\" is " + std::to_string(slot->width) + " x " +
                   std::to_string(slot->height) + ", the show needs " + std::to_string(width) + " x " +
                   std::to_string(height));
    // Loaded entries are never erased, so this pointer stays valid for the rest of the process.
    return slot->pixels.data();
}

// fuzz-libs: ru99_assets
// TGA decoder fuzz target: any bytes either decode to width x height pixels with a zero top byte or are refused with a reason.
#include <cstdint>
#include <string>

#include "assets/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::unique_ptr<Image> image = DecodeTga(data, size, &error);
    if (!image) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (image->width <= 0 || image->height <= 0 ||
        image->pixels.size() != size_t(image->width) * size_t(image->height))
        __builtin_trap();
    for (uint32_t p : image->pixels)
        if (p >> 24) __builtin_trap();
    return 0;
}

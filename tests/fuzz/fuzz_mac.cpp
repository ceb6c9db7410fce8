// fuzz-libs: ru99_parts ru99_assets
// Model file fuzz target: any bytes either load into objects whose counts match their arrays and
// whose triangles use only their own points, or are refused with a reason; nothing is read past
// the bytes.
#include <cstdint>
#include <span>
#include <string>

#include "parts/mac_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MacModel model;
    model.fileName = "fuzz.mac";
    model.uScale = model.vScale = 16711680;
    std::string error;
    if (!ParseMacModel(std::span<const uint8_t>(data, size), model, error)) {
        if (error.empty() || !model.objects.empty() || model.objectCount != 0) __builtin_trap();
        return 0;
    }
    if (model.objectCount < 0 || size_t(model.objectCount) != model.objects.size()) __builtin_trap();
    for (const MacObject& o : model.objects) {
        if (size_t(o.pointCount) != o.points.size() || size_t(o.triangleCount) != o.triangles.size())
            __builtin_trap();
        for (const MacTriangle& t : o.triangles) {
            if (t.vertexCount != 3) __builtin_trap();
            for (int32_t p : t.point)
                if (p < 0 || p >= o.pointCount) __builtin_trap();
        }
    }
    return 0;
}

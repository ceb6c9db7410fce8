// fuzz-libs: ru99_scene ru99_assets
// libFuzzer target: the LightWave object (LWOB) loader on bytes in memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/failure.h"
#include "scene/hooks.h"
#include "scene/object.h"

namespace {

// Installs do-nothing hooks: warnings are dropped, every texture resolves to 0 and every
// scene-file read fails, so a run touches no files; it returns true only so that it can initialize
// a static.
bool Quiet() {
    SetWarningSink([](const std::string&) {});
    SetTextureLoader([](std::string_view, uint8_t) -> int16_t { return 0; });
    SetSceneFileReader([](std::string_view, std::string*) -> std::optional<std::vector<uint8_t>> { return std::nullopt; });
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A function-local static, so the hooks are installed once, on the first input.
    static const bool quiet = Quiet();
    (void)quiet;
    // Reset before every input so that surfaces from one input cannot affect how the next is
    // parsed.
    ClearSurfaceTable();
    Mesh mesh;
    // A thrown ShowFailure counts as a refused input; anything else escapes to the fuzzer.
    try {
        parseObject(std::span<const uint8_t>(data, size), "fuzz.lwo", mesh);
    } catch (const ShowFailure&) {
    }
    return 0;
}

// fuzz-libs: ru99_xmsync
// Fuzz target: the XM sync reader and the sync silencing on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/xmsync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmSyncMap map;
    std::string error;
    if (ReadXmSync(data, size, map, error)) {
        std::vector<uint8_t> stripped = StripSyncEffects(data, size, map);
        XmSyncMap again;
        // Silencing keeps the module readable and leaves no S or W command behind.
        if (!ReadXmSync(stripped.data(), stripped.size(), again, error) || !again.syncEffects.empty())
            __builtin_trap();
    }
    return 0;
}

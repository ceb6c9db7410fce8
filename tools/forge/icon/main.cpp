// forge-icon --out DIR SIZE...: writes the program's icon as DIR/<N>x<N>/ru99.png for each size
// (the build passes the sizes of the desktop's icon theme).
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/forge/icon/icon.h"

int main(int argc, char** argv) {
    if (argc < 4 || std::string(argv[1]) != "--out") {
        std::fprintf(stderr, "usage: forge-icon --out DIR SIZE...\n");
        return 2;
    }
    const std::string out = argv[2];
    for (int i = 3; i < argc; ++i) {
        int size = 0;
        const char* end = argv[i] + std::strlen(argv[i]);
        auto [ptr, ec] = std::from_chars(argv[i], end, size);
        if (ec != std::errc() || ptr != end || size < 16 || size > 1024) {
            std::fprintf(stderr, "forge-icon: a size is 16 ... 1024 pixels, not \"%s\"\n", argv[i]);
            return 2;
        }
        const std::string dir = out + "/" + argv[i] + "x" + argv[i];
        std::error_code fsError;
        std::filesystem::create_directories(dir, fsError);
        std::string error;
        if (!WriteIconPng(dir + "/ru99.png", MakeIcon(size), error)) {
            std::fprintf(stderr, "forge-icon: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

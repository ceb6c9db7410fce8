// forge-scenes --out DIR --data SRCDIR: makes the show's objects and scenes into DIR/zrq.dat
// (added to the archive when it exists; members of the same names made by an earlier run are
// replaced) and writes DIR/dovorod.mac.
#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/archive.h"
#include "tools/forge/scenes/forge_scenes.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: forge-scenes --out DIR --data SRCDIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, data;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        if (a == "--out") out = argv[++i];
        else if (a == "--data") data = argv[++i];
        else return Usage();
    }
    if (out.empty() || data.empty()) return Usage();

    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const std::string path = out + "/zrq.dat";
    Archive archive;
    OpenArchive(archive, path.c_str(), ArchiveMode::ReadWrite);
    if (!archive.file) {
        std::fprintf(stderr, "forge-scenes: %s: %s\n", path.c_str(), archive.error.c_str());
        return 1;
    }
    std::string error;
    if (!ForgeScenes(data, archive, out, error)) {
        CloseArchive(archive);
        std::fprintf(stderr, "forge-scenes: %s\n", error.c_str());
        return 1;
    }
    CloseArchive(archive);
    return 0;
}

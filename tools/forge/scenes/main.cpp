// forge-scenes --out DIR --data SRCDIR: makes the show's objects and scenes into DIR/zrq.dat
// (added to the archive when it exists; members of the same names left by an earlier run are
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

int Fail(const std::string& message) {
    std::fprintf(stderr, "forge-scenes: %s\n", message.c_str());
    return 1;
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

    std::string error;
    forge3d::SceneSet set;
    if (!forge3d::MakeCheckedScenes(data, set, error)) return Fail(error);

    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const std::string path = out + "/zrq.dat";
    Archive archive;
    OpenArchive(archive, path.c_str(), ArchiveMode::ReadWrite);
    if (!archive.file) return Fail(path + ": " + archive.error);
    for (const forge3d::ForgedMember& m : set.members)
        if (FindMember(archive, m.name) >= 0 && DeleteMember(archive, m.name, &error) < 0) {
            CloseArchive(archive);
            return Fail(path + ": cannot replace " + m.name + ": " + error);
        }
    const bool ok = forge3d::AddSceneMembers(set, archive, error);
    CloseArchive(archive);
    if (!ok) return Fail(error);
    if (!forge3d::WriteModelFile(set, out, error)) return Fail(error);
    std::printf("forge-scenes: %zu members added to %s, %zu bytes of %s\n", set.members.size(), path.c_str(),
                set.model.size(), forge3d::kModelFile);
    return 0;
}

// forge: writes the show's generated data files from the text sources under data/.
//   forge --out DIR --data SRCDIR [--no-sync] [--wav] [--quiet]
// --no-sync writes the modules without their sync commands; --wav also renders each module
// through libxmp to DIR/<name>.wav and prints its peak and integrated loudness.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/forge/music_forge.h"
#include "tools/forge/music_render.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: forge --out DIR --data SRCDIR [--no-sync] [--wav] [--quiet]\n");
    return 2;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    return static_cast<bool>(
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())));
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir, dataDir;
    bool withSync = true, wav = false, quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) outDir = argv[++i];
        else if (a == "--data" && i + 1 < argc) dataDir = argv[++i];
        else if (a == "--no-sync") withSync = false;
        else if (a == "--wav") wav = true;
        else if (a == "--quiet") quiet = true;
        else return Usage();
    }
    if (outDir.empty() || dataDir.empty()) return Usage();

    std::string error;
    std::vector<ForgedMusic> music;
    if (!ForgeAllMusic(dataDir, withSync, music, error)) {
        std::fprintf(stderr, "forge: %s\n", error.c_str());
        return 1;
    }
    for (const ForgedMusic& m : music) {
        std::string path = outDir + "/" + m.file;
        if (!WriteFile(path, m.module.bytes)) {
            std::fprintf(stderr, "forge: %s: cannot write\n", path.c_str());
            return 1;
        }
        if (!quiet)
            std::printf("forge: %s: %zu bytes, %d channels, %d patterns, %d instruments%s\n", path.c_str(),
                        m.module.bytes.size(), m.module.channels, m.module.patterns, m.module.instruments,
                        withSync ? "" : ", no sync commands");
        if (!quiet) {
            std::printf("forge: %s sections:", m.file.c_str());
            for (const auto& [row, name] : m.module.sections) std::printf(" %s@%d", name.c_str(), row);
            std::printf("\n");
        }
        if (!wav) continue;
        RenderedModule r;
        if (!RenderModule(m.module.bytes, 44100, r, error)) {
            std::fprintf(stderr, "forge: %s: %s\n", m.file.c_str(), error.c_str());
            return 1;
        }
        std::string wavPath = path.substr(0, path.rfind('.')) + ".wav";
        if (!WriteWav(wavPath, r.pcm, r.rate, error)) {
            std::fprintf(stderr, "forge: %s\n", error.c_str());
            return 1;
        }
        int peak = PeakSample(r.pcm);
        std::printf("forge: %s: %.2f s, peak %.2f dBFS, integrated loudness %.1f LUFS\n", wavPath.c_str(),
                    r.pcm.size() / 2.0 / r.rate, 20.0 * std::log10(std::max(peak, 1) / 32768.0),
                    IntegratedLoudness(r.pcm, r.rate));
    }
    return 0;
}

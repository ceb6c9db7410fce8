// forge: writes the show's generated data files from the text sources under data/: the two
// modules, and zrq.dat with every picture (and the scenes, objects and the model when built).
//   forge --out DIR --data SRCDIR [--no-sync] [--wav] [--quiet]
// --no-sync writes the modules without their sync commands; --wav also renders each module
// through libxmp to DIR/<name>.wav and prints its peak and integrated loudness.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include <filesystem>

#include "assets/archive.h"
#include "tools/forge/music_forge.h"
#include "tools/forge/music_render.h"
#include "tools/forge/pictures/forge_pictures.h"
#if RU99_FORGE_SCENES
#include "tools/forge/scenes/forge_scenes.h"
#endif

namespace {

// Exit status 2 marks a usage error, kept apart from 1, which main returns when forging fails;
// callers write `return Usage();`.
int Usage() {
    std::fprintf(stderr, "usage: forge --out DIR --data SRCDIR [--no-sync] [--wav] [--quiet]\n");
    return 2;
}

// Creates or truncates the file. The stream's state after the write gives the result, so a file
// that cannot be opened and a failed write both return false. An empty vector writes a zero-length
// file.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    return static_cast<bool>(
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())));
}

// Builds DIR/zrq.dat anew (through a temporary file, so a failed forge leaves no half archive).
bool ForgeArchive(const std::string& outDir, const std::string& dataDir, std::string& error) {
    // The archive is built under zrq.dat.new and only takes the final name once every step has
    // succeeded.
    const std::string path = outDir + "/zrq.dat", temp = path + ".new";
    std::error_code ec;
    // Clears a leftover temporary file so the archive is opened on an empty file. The error_code
    // form keeps a missing file from counting as an error.
    std::filesystem::remove(temp, ec);
    bool ok;
    {
        // The archive lives only inside this block, and CloseArchive runs before the rename, so
        // the file is complete when it takes the final name.
        Archive archive;
        OpenArchive(archive, temp.c_str(), ArchiveMode::ReadWrite);
        // OpenArchive reports failure through a null file handle and its error text rather than a
        // return value.
        if (!archive.file) {
            error = temp + ": " + archive.error;
            return false;
        }
        // Each step appends to the same open archive. Because of the &&, the scene step runs only
        // after the pictures succeeded.
        ok = ForgePictures(dataDir, archive, error);
#if RU99_FORGE_SCENES
        ok = ok && ForgeScenes(dataDir, archive, outDir, error);
#endif
        CloseArchive(archive);
    }
    // Runs only after a successful forge and close. The rename replaces an existing zrq.dat in one
    // step.
    if (ok) std::filesystem::rename(temp, path, ec);
    if (ok && ec) error = "cannot write " + path + ": " + ec.message();
    // A failed forge or a failed rename both delete the temporary file, so no half-built archive
    // stays behind.
    if (!ok || ec) std::filesystem::remove(temp, ec);
    return ok && !ec;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir, dataDir;
    bool withSync = true, wav = false, quiet = false;
    // Options may come in any order, and a repeated option keeps its last value. --out or --data
    // given as the last word, or any unknown word, ends in the usage message.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) outDir = argv[++i];
        else if (a == "--data" && i + 1 < argc) dataDir = argv[++i];
        else if (a == "--no-sync") withSync = false;
        else if (a == "--wav") wav = true;
        else if (a == "--quiet") quiet = true;
        else return Usage();
    }
    // Both directories are required; there are no defaults.
    if (outDir.empty() || dataDir.empty()) return Usage();

    std::string error;
    // The archive comes first. If it fails, the program exits with 1 before any module is forged
    // or written.
    if (!ForgeArchive(outDir, dataDir, error)) {
        std::fprintf(stderr, "forge: %s\n", error.c_str());
        return 1;
    }
    std::vector<ForgedMusic> music;
    // All modules are forged in memory before any is written, so a bad score anywhere leaves every
    // module file unwritten.
    if (!ForgeAllMusic(dataDir, withSync, music, error)) {
        std::fprintf(stderr, "forge: %s\n", error.c_str());
        return 1;
    }
    for (const ForgedMusic& m : music) {
        // m.file is the timeline's file name for the module, so the output name comes from the
        // timeline, not from the score.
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
            // Each section prints as name@row, for example " intro@0 verse@128".
            for (const auto& [row, name] : m.module.sections) std::printf(" %s@%d", name.c_str(), row);
            std::printf("\n");
        }
        if (!wav) continue;
        RenderedModule r;
        // Rendering always runs at 44100 Hz, whatever the module.
        if (!RenderModule(m.module.bytes, 44100, r, error)) {
            std::fprintf(stderr, "forge: %s: %s\n", m.file.c_str(), error.c_str());
            return 1;
        }
        // Swaps the text after the last '.' for .wav, so DIR/tune.xm becomes DIR/tune.wav.
        std::string wavPath = path.substr(0, path.rfind('.')) + ".wav";
        if (!WriteWav(wavPath, r.pcm, r.rate, error)) {
            std::fprintf(stderr, "forge: %s\n", error.c_str());
            return 1;
        }
        // The peak in dBFS is 20·log10(peak/32768). For example, 16384 gives −6.02. The max with 1
        // keeps log10 away from 0 for a silent render, which then shows about −90.3. The duration
        // divides the interleaved sample count by 2 to get frames. This line prints even with
        // --quiet.
        int peak = PeakSample(r.pcm);
        std::printf("forge: %s: %.2f s, peak %.2f dBFS, integrated loudness %.1f LUFS\n", wavPath.c_str(),
                    r.pcm.size() / 2.0 / r.rate, 20.0 * std::log10(std::max(peak, 1) / 32768.0),
                    IntegratedLoudness(r.pcm, r.rate));
    }
    return 0;
}

// forge-pictures --out DIR --data SRCDIR [--contact-sheet FILE.png]: makes every picture of the
// show and writes them into DIR/zrq.dat (a new archive), optionally with a contact sheet.
#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/archive.h"
#include "tools/forge/pictures/contact_sheet.h"
#include "tools/forge/pictures/forge_pictures.h"

namespace {

// Exit status 2 marks a wrong command line; 1 marks a failed run.
int Usage() {
    std::fprintf(stderr, "usage: forge-pictures --out DIR --data SRCDIR [--contact-sheet FILE.png]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, data, sheet;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option takes a value, so an option at the end with nothing after it is a usage
        // error.
        if (i + 1 >= argc) return Usage();
        if (a == "--out") out = argv[++i];
        else if (a == "--data") data = argv[++i];
        else if (a == "--contact-sheet") sheet = argv[++i];
        else return Usage();
    }
    if (out.empty() || data.empty()) return Usage();

    std::error_code ec;
    // Errors go into `ec` and are not reported; a folder that cannot be made shows up when the
    // archive fails to open.
    std::filesystem::create_directories(out, ec);
    const std::string path = out + "/zrq.dat";
    // The archive is written under a temporary name and renamed when complete, so an existing
    // zrq.dat is replaced only by a finished one.
    const std::string temp = path + ".new";
    // A leftover temporary file from an earlier run is removed so the archive starts empty.
    std::filesystem::remove(temp, ec);
    std::string error;
    std::vector<ForgedPicture> pictures;
    {
        Archive archive;
        OpenArchive(archive, temp.c_str(), ArchiveMode::ReadWrite);
        // A failed open is seen as a null `file`, with the reason in `error`.
        if (!archive.file) {
            std::fprintf(stderr, "forge-pictures: %s: %s\n", temp.c_str(), archive.error.c_str());
            return 1;
        }
        if (!ForgePictures(data, archive, error, &pictures)) {
            CloseArchive(archive);
            // On failure the half-written temporary file is deleted, leaving any earlier zrq.dat
            // in place.
            std::filesystem::remove(temp, ec);
            std::fprintf(stderr, "forge-pictures: %s\n", error.c_str());
            return 1;
        }
        CloseArchive(archive);
    }
    // The archive is closed at the end of the block above, before it is renamed.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::fprintf(stderr, "forge-pictures: cannot write %s: %s\n", path.c_str(), ec.message().c_str());
        return 1;
    }
    // The contact sheet comes after the archive is in place, so a failure here returns 1 but keeps
    // the new zrq.dat.
    if (!sheet.empty()) {
        Typesetter type;
        if (!type.Open(DefaultFontDir(), error) || !WriteContactSheet(pictures, type, sheet, error)) {
            std::fprintf(stderr, "forge-pictures: contact sheet: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("forge-pictures: %zu pictures in %s\n", pictures.size(), path.c_str());
    return 0;
}

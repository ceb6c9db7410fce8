// fuzz-libs: ru99_assets
// Archive reader fuzz target: the input is written out as an archive file, opened, and every member read;
// when it opens for writing, one member is deleted and one added, and the result must reopen whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "assets/archive.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / ("fuzz_archive_" + std::to_string(getpid()) + ".dat")).string();
        static std::string forRemoval = p;
        atexit([] { std::remove(forRemoval.c_str()); });
        return p;
    }();
    return path;
}

bool WriteScratch(const uint8_t* data, size_t size) {
    FILE* f = fopen(ScratchPath().c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteScratch(data, size)) return 0;
    const char* path = ScratchPath().c_str();
    Archive a;
    OpenArchive(a, path);
    if (!a.file) return 0;
    MemberIndex index(a);
    for (int i = 0; i < a.count; ++i) {
        std::string error;
        auto bytes = ReadEntry(a, i, &error);
        Check(bytes ? bytes->size() == MemberSize(a, i) : !error.empty());
        Check(CheckEntry(a, i) == bool(bytes));   // the constant-memory check agrees with reading
        const ArchiveEntry& e = a.directory[size_t(i)];
        int found = FindMember(a, std::string_view(e.name));
        Check(found >= 0 && found <= i);
        Check(index.First(std::string_view(e.name)) == found);
    }
    ReadMember(a, "t003.tga");
    CloseArchive(a);

    // Editing: delete the first member, add one, and the file must reopen as an archive holding it.
    OpenArchive(a, path, ArchiveMode::ReadWrite);
    if (!a.file) return 0;
    int count = a.count;
    if (count > 0 && DeleteMember(a, std::string_view(a.directory[0].name)) == 1) count -= 1;
    static const uint8_t added[] = {'f', 'u', 'z', 'z', 0, 1, 2, 3};
    if (AddMember(a, std::span<const uint8_t>(added), "fuzz.added") == 1) count += 1;
    CloseArchive(a);
    OpenArchive(a, path);
    Check(a.file && a.isArchive && a.count == count);
    auto back = ReadMember(a, "FUZZ.ADDED");
    Check(back && back->size() == sizeof added);
    return 0;
}

// The data folder and the look-up of object and scene files: the folder first, the default archive second.
#include "assets/datafiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "assets/archive.h"

namespace {

std::string g_dataFolder = ".";

// Names that could leave the data folder are never used as paths.
bool SafeAsPath(std::string_view name) {
    return !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

enum class FileRead { Missing, Read, Failed };

FileRead ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return FileRead::Missing;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        why = path + ": cannot open: " + std::strerror(errno);
        return FileRead::Failed;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool failed = ferror(f);
    fclose(f);
    if (failed) {
        why = path + ": read error";
        return FileRead::Failed;
    }
    return FileRead::Read;
}

}  // namespace

void SetDataFolder(const std::string& path) { g_dataFolder = path.empty() ? "." : path; }

const std::string& DataFolder() { return g_dataFolder; }

std::string DataPath(std::string_view name) { return g_dataFolder + "/" + std::string(name); }

std::optional<std::vector<uint8_t>> ReadDataFile(std::string_view name, std::string* error) {
    std::string why;
    if (SafeAsPath(name)) {
        std::vector<uint8_t> bytes;
        switch (ReadWholeFile(DataPath(name), bytes, why)) {
        case FileRead::Read: return bytes;
        case FileRead::Failed:
            if (error) *error = why;
            return std::nullopt;
        case FileRead::Missing: break;
        }
    }
    Archive archive;
    OpenArchive(archive);
    std::optional<std::vector<uint8_t>> bytes = ReadMember(archive, name, &why);
    CloseArchive(archive);
    if (!bytes && error)
        *error = SafeAsPath(name) ? "\"" + std::string(name) + "\" is not in " + g_dataFolder + ", and " + why : why;
    return bytes;
}

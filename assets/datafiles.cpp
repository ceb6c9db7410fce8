// The data folder and the look-up of object and scene files: the folder first, the default archive second.
#include "assets/datafiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "assets/archive.h"
#include "assets/readfile.h"
#include "platform/failure.h"

namespace {

std::string g_dataFolder = ".";

// Names that could leave the data folder are never used as paths.
bool SafeAsPath(std::string_view name) {
    return !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

void SetDataFolder(const std::string& path) { g_dataFolder = path.empty() ? "." : path; }

const std::string& DataFolder() { return g_dataFolder; }

std::string DataPath(std::string_view name) { return g_dataFolder + "/" + std::string(name); }

std::optional<std::vector<uint8_t>> ReadDataFile(std::string_view name, std::string* error) {
    LoadingWhat loading("\"" + std::string(name) + "\"");
    std::string why;
    struct stat info;
    // A folder of that name is not a data file: looked for in the archive as when missing.
    if (SafeAsPath(name) && !(stat(DataPath(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        std::vector<uint8_t> bytes;
        switch (ReadRegularFile(DataPath(name), kMaxDataFileSize, bytes, why)) {
        case FileRead::Read: return bytes;
        case FileRead::Failed: FatalError(why);
        case FileRead::Missing: break;
        }
    }
    // Damaged is not missing: a file that is there but cannot be read, a member that fails its
    // check or an archive that is there but damaged ends the show with one line naming it.
    Archive& archive = SharedArchive();
    if (!archive.file && stat(SelectedArchive().c_str(), &info) == 0) FatalError(archive.error);
    const bool present = archive.file && FindMember(archive, name) >= 0;
    std::optional<std::vector<uint8_t>> bytes = ReadMember(archive, name, &why, kMaxDataFileSize);
    if (!bytes && (present || (archive.file && !archive.isArchive && archive.dataEnd > 0))) FatalError(why);
    if (!bytes && error)
        *error = SafeAsPath(name) ? "\"" + std::string(name) + "\" is not in " + g_dataFolder + ", and " + why : why;
    return bytes;
}

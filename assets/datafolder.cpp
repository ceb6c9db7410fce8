// The data folder search.
#include "assets/datafolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

#ifndef RU99_INSTALL_DATA_RELATIVE
// Without a build-time value this stays empty, so FindDataFolder skips the installed-data step.
#define RU99_INSTALL_DATA_RELATIVE ""
#endif
#ifndef RU99_BUILD_DIR
// Without a build-time value this stays empty, and IsInside then returns false, so the build's
// data step is skipped.
#define RU99_BUILD_DIR ""
#endif

namespace {

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// True when `path` lies inside `folder` (both made absolute and free of "." and "..").
bool IsInside(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and normalises the rest, so
    // neither path has to exist in full.
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    // Compares whole components, not characters: with folder /a/b, the path /a/b/c/prog is inside,
    // /a/bc/prog is not, and /a/b itself is not, because pAt must still have a component left.
    auto [fEnd, pAt] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return fEnd == f.end() && pAt != p.end();
}

}  // namespace

DataFolderPlaces ProgramDataPlaces(const std::string& option) {
    DataFolderPlaces places;
    places.option = option;
    // A variable set to the empty string counts as not set in FindDataFolder.
    if (const char* env = std::getenv("RU99_DATA")) places.environment = env;
    std::error_code ec;
    // Uses a Linux-only link; when it cannot be read, executable stays empty and both later steps
    // are skipped.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) places.executable = self.string();
    places.installRelative = RU99_INSTALL_DATA_RELATIVE;
    places.buildDir = RU99_BUILD_DIR;
    places.buildData = RU99_DEFAULT_DATA_DIR;
    return places;
}

bool FindDataFolder(const DataFolderPlaces& places, std::string& folder, std::string& error) {
    // --data wins over RU99_DATA, and either one ends the search, whether or not the folder
    // exists.
    if (!places.option.empty() || !places.environment.empty()) {
        const bool option = !places.option.empty();
        folder = option ? places.option : places.environment;
        if (IsFolder(folder)) return true;
        error = "data folder " + folder + " not found (given by " + (option ? "--data" : "RU99_DATA") + ")";
        return false;
    }
    std::string looked;
    if (!places.executable.empty() && !places.installRelative.empty()) {
        // For example, executable /opt/x/bin/prog with installRelative ../share/x gives
        // /opt/x/share/x.
        folder = (fs::path(places.executable).parent_path() / places.installRelative).lexically_normal().string();
        if (IsFolder(folder)) return true;
        looked = folder + " (the installed data)";
    }
    // An empty executable fails IsInside, so a program that cannot find itself never falls back to
    // the build's data.
    if (IsInside(places.executable, places.buildDir) && !places.buildData.empty()) {
        folder = places.buildData;
        if (IsFolder(folder)) return true;
        looked += (looked.empty() ? "" : " and ") + folder + " (the build's data)";
    }
    // Cleared so that a failed search leaves no candidate path behind for the caller.
    folder.clear();
    // looked is empty only when neither candidate step ran.
    error = looked.empty() ? std::string("no data folder found (the program cannot tell where it is installed)")
                           : "no data folder found: looked in " + looked;
    error += "; give --data DIR or set RU99_DATA";
    return false;
}

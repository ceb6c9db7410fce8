// Where the show's files are: the data folder, in which every plain file name the show names is
// looked up (it plays the part of a current directory), and the object/scene look-up that tries
// that folder first and the default archive second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folder that stands for the current directory of the show's files; default ".".
void SetDataFolder(const std::string& path);
const std::string& DataFolder();
// DataFolder() + "/" + name.
std::string DataPath(std::string_view name);

// Object and scene files: looked for in the data folder first, then in the default archive.
// A name with "..", a leading "/" or a backslash is never looked up as a path (archive only).
// nullopt with *error set when neither has it. A file that is there but cannot be read (not a
// regular file, too large), a member that fails its check, or a damaged archive: FatalError.
std::optional<std::vector<uint8_t>> ReadDataFile(std::string_view name, std::string* error = nullptr);

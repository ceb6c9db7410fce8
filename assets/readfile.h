// Whole-file reads of outside data that cannot block or exhaust memory: regular files only (a FIFO,
// a device or a folder is refused at open, without waiting), at most a stated size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most any single data file or archive member of the show may hold; the largest the forge
// writes is far below it.
inline constexpr size_t kMaxDataFileSize = size_t(64) << 20;

enum class FileRead { Missing, Read, Failed };

// Reads the whole of `path` into bytes. Missing when there is no such file; Failed with `why`
// (naming the path) when it is not a regular file, is larger than maxSize, or cannot be read.
FileRead ReadRegularFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes, std::string& why);

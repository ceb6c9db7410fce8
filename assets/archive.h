// The data archive: zlib-compressed members, then a compressed directory and a 15-byte trailer ending in ":-)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One directory record, 48 bytes, the same in memory and in the file (integers little-endian).
struct ArchiveEntry {
    char name[32];            // zero-terminated inside the field, at most 31 characters
    uint32_t offset;          // file offset of the member's zlib stream
    uint32_t end;             // offset + compressedSize
    uint32_t size;            // uncompressed size
    uint32_t compressedSize;
};
static_assert(sizeof(ArchiveEntry) == 48, "ArchiveEntry is the 48-byte file record");

// How OpenArchive opens the file. The show only reads: ReadOnly never creates or writes anything.
// ReadWrite (building archives: the archive tool, the data forge) opens for update and creates
// the file empty when it is missing.
enum class ArchiveMode { ReadOnly, ReadWrite };

// An open archive. Usable when file != nullptr; when opening fails, error says why.
// The destructor closes it as CloseArchive does.
struct Archive {
    char name[256] = {};                 // the archive file's path
    int32_t count = 0;                   // entries in directory
    int32_t savedCount = 0;              // count as of the last directory read or write
    int32_t dataEnd = 0;                 // where member data ends and the directory begins
    std::vector<ArchiveEntry> directory; // count entries
    FILE* file = nullptr;
    ArchiveMode mode = ArchiveMode::ReadOnly;
    bool isArchive = false;              // the file ended in the trailer signature (or a directory was written)
    std::string error;                   // why the last open failed (empty when it did not)

    Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive();
};

// The default archive path (the show selects "zrq.dat" in its data folder).
void SelectArchive(const std::string& name);
const std::string& SelectedArchive();
// The default archive, opened once and kept open (its directory read once) while the file stays the
// same one (device, inode, size and modification time); opened again when it or the selection changes.
// Check .file and .error as after OpenArchive.
Archive& SharedArchive();

// Opens `name` (null = the default archive) into `a`, closing whatever `a` held first.
// A file without the trailer signature opens with no members, its data ending at the file's end.
// A file with the signature whose trailer or directory is damaged leaves a.file null and a.error set.
Archive& OpenArchive(Archive& a, const char* name = nullptr, ArchiveMode mode = ArchiveMode::ReadOnly);
// Writes the directory when entries were added or deleted since it was read, then closes.
void CloseArchive(Archive& a);
void ReopenArchive(Archive& a, const char* name, ArchiveMode mode = ArchiveMode::ReadOnly);

// Index of the first entry whose name has the same length and whose bytes at every position are
// equal or differ by exactly 32 (so letters match regardless of case), or -1.
int FindMember(const Archive& a, std::string_view name);
uint32_t MemberSize(const Archive& a, int index);   // the entry's size; 0 for an index out of range

// The member's bytes, or nullopt with *error set (archive not open, not found, offsets outside the
// data, a stated size above maxSize, does not inflate to exactly its size). The bytes are
// allocated as they inflate, never up front from the stated size.
std::optional<std::vector<uint8_t>> ReadMember(Archive& a, std::string_view name, std::string* error = nullptr,
                                               size_t maxSize = SIZE_MAX);
// The same for the entry at `index` (for tools that walk every entry, shadowed names included).
std::optional<std::vector<uint8_t>> ReadEntry(Archive& a, int index, std::string* error = nullptr,
                                              size_t maxSize = SIZE_MAX);
// Inflates the entry at `index` without keeping its bytes (constant memory); false with *error set
// when it does not give exactly its size.
bool CheckEntry(Archive& a, int index, std::string* error = nullptr);

// Appends the entry at `index` of `from` to `to` (opened ReadWrite) as its compressed bytes, unchanged.
int CopyEntry(Archive& from, int index, Archive& to, std::string* error = nullptr);

// One index of the member names, built once per open archive, so a walk over every entry is not
// quadratic. First(name) is FindMember's answer.
class MemberIndex {
public:
    explicit MemberIndex(const Archive& a);
    int First(std::string_view name) const;
private:
    const Archive& archive_;
    std::vector<std::pair<std::string, std::vector<int>>> buckets_;   // sorted by key
};

// A member name for a message: control characters, DEL, bytes above 127 and the backslash as \xNN.
std::string PrintableName(std::string_view name);

// Compresses and appends one member; the directory is written at close (or by WriteDirectory).
// Needs an archive opened ReadWrite; member names are 1 to 31 characters. Nonzero on success.
int AddMember(Archive& a, const char* sourcePath, const char* memberName, std::string* error = nullptr);
int AddMember(Archive& a, std::span<const uint8_t> bytes, const char* memberName, std::string* error = nullptr);

// Removes the first member `name` finds, moving the later members' data down.
// -1 when not found (or the archive is not writable), else WriteDirectory's result.
int DeleteMember(Archive& a, std::string_view name, std::string* error = nullptr);

// Writes the compressed directory and the trailer at dataEnd and truncates the file after them.
// 1 on success, 0 on failure.
int WriteDirectory(Archive& a);

// zlib compress2 at level 9 (header, deflate data, Adler-32); nullopt when zlib fails.
std::optional<std::vector<uint8_t>> CompressBlock(std::span<const uint8_t> data);

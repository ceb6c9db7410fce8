// The data archive: opening and checking the trailer and directory, finding, reading, adding and deleting members.
#include "assets/archive.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each byte below 32, at or above 127, or equal to the backslash becomes \x and two lowercase hex
// digits; every other byte is kept. Escaping the backslash too means a literal backslash cannot be
// mistaken for an escape. For example, byte 0x1F gives "\x1f", since 0x1F >> 4 is 1 and 0x1F & 15
// is 15.
std::string PrintableName(std::string_view name) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : name) {
        // The cast matters because plain char may be signed. As uint8_t, bytes above 127 fall into
        // the b >= 127 branch, and the two kHex indices stay in 0..15.
        uint8_t b = uint8_t(c);
        if (b < 32 || b >= 127 || c == '\\') {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Three bytes with no terminating zero. They are compared with memcmp against the last three bytes
// of the file and copied into the last three bytes of the trailer.
constexpr char kSignature[3] = {':', '-', ')'};
// ReadDirectory and WriteDirectory both use this layout: three little-endian 32-bit words at
// offsets 0, 4 and 8, then the signature at 12, so 4 * 3 + 3 = 15.
constexpr int kTrailerSize = 15;      // count, directory size, compressed directory size, ":-)"
// Matches the ArchiveEntry record: 32 name bytes, then four little-endian words at offsets 32, 36,
// 40 and 44.
constexpr int kEntrySize = 48;
// Caps the trailer's entry count at 1048576, which keeps count * 48 inside 32 bits. AddMember also
// refuses to add once count reaches it.
constexpr int32_t kMaxEntries = 1 << 20;

// Used by OpenArchive when given a null name, and by SharedArchive; SelectArchive replaces it.
std::string g_defaultArchive = "zrq.dat";

// Builds the value least significant byte first, so the result does not depend on host byte order.
uint32_t GetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// A null error pointer lets callers ignore the message.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Quoted(std::string_view s) {
    return "\"" + PrintableName(s) + "\"";
}

// Deflate cannot expand data by more than about 1032:1, so a stated size beyond this bound
// cannot come from that many compressed bytes; checking it first avoids huge allocations.
bool PlausibleInflation(uint64_t compressed, uint64_t size) {
    // For example, 100 compressed bytes allow a stated size of at most 103264. The product is
    // taken in 64 bits, so 32-bit inputs cannot overflow it.
    return size <= compressed * 1032 + 64;
}

// Inflates `in` into exactly `size` bytes; false with a reason when it does not give exactly that.
bool InflateExact(const uint8_t* in, size_t inSize, uint8_t* out, size_t size, std::string& why) {
    // uncompress2 sets outLen to the bytes it produced and inLen to the bytes it consumed; the
    // messages below are built from those two values.
    uint8_t spare;                          // zlib wants a buffer even when size is 0
    uLongf outLen = size;
    uLong inLen = inSize;
    int rc = uncompress2(size ? out : &spare, &outLen, in, &inLen);
    if (rc == Z_OK && outLen == size) return true;
    // When zlib succeeds but outLen differs from size, the stream is shorter than stated.
    // Z_BUF_ERROR can mean full output or short input; if input is left unconsumed (inLen <
    // inSize), it was the output that filled.
    if (rc == Z_OK)
        why = "inflates to " + std::to_string(outLen) + " bytes, not " + std::to_string(size);
    else if (rc == Z_BUF_ERROR && inLen < inSize)
        why = "inflates to more than " + std::to_string(size) + " bytes";
    else if (rc == Z_BUF_ERROR)
        why = "compressed data is cut short (or inflates to more than " + std::to_string(size) + " bytes)";
    else if (rc == Z_MEM_ERROR)
        why = "out of memory while inflating";
    else
        why = "compressed data is corrupt or cut short";
    return false;
}

// Any short read, at end of file or on error, returns false; callers report both as the file being
// cut short.
bool ReadAt(FILE* f, long offset, void* buffer, size_t n) {
    if (fseek(f, offset, SEEK_SET) != 0) return false;
    return fread(buffer, 1, n, f) == n;
}

bool WriteAt(FILE* f, long offset, const void* buffer, size_t n) {
    if (fseek(f, offset, SEEK_SET) != 0) return false;
    return fwrite(buffer, 1, n, f) == n;
}

// Mirrors EncodeEntry. All 32 name bytes are copied, including any bytes after the terminating
// zero.
void DecodeEntry(const uint8_t* p, ArchiveEntry& e) {
    std::memcpy(e.name, p, 32);
    e.offset = GetLE32(p + 32);
    e.end = GetLE32(p + 36);
    e.size = GetLE32(p + 40);
    e.compressedSize = GetLE32(p + 44);
}

void EncodeEntry(const ArchiveEntry& e, uint8_t* p) {
    std::memcpy(p, e.name, 32);
    PutLE32(p + 32, e.offset);
    PutLE32(p + 36, e.end);
    PutLE32(p + 40, e.size);
    PutLE32(p + 44, e.compressedSize);
}

// strnlen stops at 32. A name that fills the field with no zero therefore gives 32, which
// EntryFault rejects.
size_t NameLength(const ArchiveEntry& e) {
    return strnlen(e.name, sizeof e.name);
}

// Why an entry cannot be read from an archive whose member data ends at dataEnd; empty when it can.
std::string EntryFault(const ArchiveEntry& e, int32_t dataEnd) {
    // The checks run in order, so each message names the first problem found.
    if (NameLength(e) == sizeof e.name) return "name has no terminating zero byte";
    // The subtraction only happens once end >= offset is known, so the unsigned difference cannot
    // wrap.
    if (e.end < e.offset || e.end - e.offset != e.compressedSize)
        return "offset " + std::to_string(e.offset) + ", end " + std::to_string(e.end) +
               " and compressed size " + std::to_string(e.compressedSize) + " disagree";
    // For example, offset 100, end 150 and compressed size 50 agree, but fail here when dataEnd is
    // 140, because 150 > 140.
    if (dataEnd < 0 || e.end > uint32_t(dataEnd))
        return "data at " + std::to_string(e.offset) + ".." + std::to_string(e.end) +
               " lies outside the member data (which ends at " + std::to_string(dataEnd) + ")";
    // This bounds the stated size before InflateEntry reserves any space from it.
    if (!PlausibleInflation(e.compressedSize, e.size))
        return "size " + std::to_string(e.size) + " cannot come from " +
               std::to_string(e.compressedSize) + " compressed bytes";
    return {};
}

// Builds the label used in directory-check and delete messages; index is the entry's position in
// the directory.
std::string EntryLabel(const ArchiveEntry& e, size_t index) {
    size_t n = NameLength(e);
    return "entry " + std::to_string(index) + " (" + Quoted(std::string_view(e.name, n)) + ")";
}

// Inflates entry e's stream, checking it gives exactly e.size bytes. The output grows with what
// actually inflates (never allocated up front from the stated size), into *out when given,
// else into a fixed scratch buffer that is thrown away (a check needs no copy).
bool InflateEntry(Archive& a, const ArchiveEntry& e, std::vector<uint8_t>* out, std::string& why) {
    // The zero-initialised z_stream leaves zalloc, zfree and opaque null, which zlib takes as its
    // default allocators.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        why = "out of memory while inflating";
        return false;
    }
    // The input buffer is at most 64 KiB, and smaller when the whole stream is shorter than that.
    std::vector<uint8_t> in(std::min<uint32_t>(e.compressedSize, 1u << 16));
    std::vector<uint8_t> scratch(out ? 0 : 1u << 16);
    if (out) {
        out->clear();
        // The reservation is capped at 1 MiB, so a large stated size does not allocate memory
        // before the data supports it.
        out->reserve(std::min<uint32_t>(e.size, 1u << 20));
    }
    uint32_t readSoFar = 0;
    uint64_t produced = 0;
    int rc = Z_OK;
    bool failed = false;
    while (rc != Z_STREAM_END) {
        // Input is refilled only after zlib has consumed all of it. The next piece is read at
        // offset + readSoFar, and the read never goes past compressedSize.
        if (z.avail_in == 0 && readSoFar < e.compressedSize) {
            size_t n = std::min<size_t>(in.size(), e.compressedSize - readSoFar);
            if (!ReadAt(a.file, long(e.offset + readSoFar), in.data(), n)) {
                why = "file is cut short";
                failed = true;
                break;
            }
            readSoFar += uint32_t(n);
            z.next_in = in.data();
            z.avail_in = uInt(n);
        }
        uint8_t spill;
        uint8_t* dst;
        size_t room;
        // Once produced reaches e.size, inflate gets a one-byte window; any byte written into it
        // means the stream is longer than stated.
        if (produced >= e.size) {
            dst = &spill;   // anything more than e.size is a fault: let zlib say whether there is more
            room = 1;
        } else if (out) {
            size_t have = out->size();
            // The buffer grows by doubling, at least 64 KiB at a time, but never past e.size. For
            // size 200000: the steps add 65536, then 65536, then min(131072, 68928) = 68928,
            // ending at exactly 200000.
            size_t grow = std::min<uint64_t>(std::max<size_t>(have, 1u << 16), e.size - have);
            out->resize(have + grow);
            dst = out->data() + have;
            room = grow;
        } else {
            dst = scratch.data();
            room = std::min<uint64_t>(scratch.size(), e.size - produced);
        }
        z.next_out = dst;
        z.avail_out = uInt(room);
        rc = inflate(&z, Z_NO_FLUSH);
        // got is the number of bytes this inflate call wrote into the window.
        size_t got = room - z.avail_out;
        if (produced >= e.size && got > 0) {
            why = "inflates to more than " + std::to_string(e.size) + " bytes";
            failed = true;
            break;
        }
        produced += got;
        // Trims the unused tail of the window, so out->size() always equals produced between
        // calls.
        if (out) out->resize(size_t(produced));
        if (rc == Z_STREAM_END) break;
        if (rc == Z_MEM_ERROR) {
            why = "out of memory while inflating";
            failed = true;
            break;
        }
        // Z_BUF_ERROR only means no progress was possible on this call. It is treated as a fault
        // only when all input has been read and consumed, as checked just below.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            why = "compressed data is corrupt or cut short";
            failed = true;
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && readSoFar >= e.compressedSize) {
            why = "compressed data is corrupt or cut short";
            failed = true;
            break;
        }
    }
    // Every failure breaks out of the loop instead of returning, so inflateEnd frees the zlib
    // state on each path.
    inflateEnd(&z);
    if (failed) return false;
    // Reached when the stream ended with Z_STREAM_END before producing e.size bytes.
    if (produced != e.size) {
        why = "inflates to " + std::to_string(produced) + " bytes, not " + std::to_string(e.size);
        return false;
    }
    return true;
}

// Reads the trailer and directory of the open file. False with a.error set when the file ends in
// the signature but its trailer or directory is damaged.
bool ReadDirectory(Archive& a) {
    const std::string label = a.name;
    struct stat info;
    // Only regular files are accepted, because the code below seeks to the end and takes ftell as
    // the file's size.
    if (fstat(fileno(a.file), &info) != 0 || !S_ISREG(info.st_mode)) {
        a.error = label + ": not a regular file";
        return false;
    }
    if (fseek(a.file, 0, SEEK_END) != 0) {
        a.error = label + ": cannot seek";
        return false;
    }
    long fileSize = ftell(a.file);
    // Offsets are stored as 32-bit values and dataEnd is an int32_t, so the file size must fit
    // within INT32_MAX.
    if (fileSize < 0 || fileSize > INT32_MAX) {
        a.error = label + ": file size out of range (archives hold at most 2 GiB)";
        return false;
    }
    uint8_t trailer[kTrailerSize];
    // A file shorter than 3 bytes, or one not ending in the signature, opens as an empty archive.
    // dataEnd is set to the file's end, so added members are appended after the existing bytes.
    if (fileSize < 3 || !ReadAt(a.file, fileSize - 3, trailer, 3) ||
        std::memcmp(trailer, kSignature, 3) != 0) {
        // Not an archive: no members, and whatever is there stays in front of added members.
        a.dataEnd = int32_t(fileSize);
        return true;
    }
    a.isArchive = true;
    // From here on the signature is present, so every problem is reported as damage instead of
    // opening as empty.
    if (fileSize < kTrailerSize || !ReadAt(a.file, fileSize - kTrailerSize, trailer, kTrailerSize)) {
        a.error = label + ": trailer is cut short (file of " + std::to_string(fileSize) + " bytes)";
        return false;
    }
    uint32_t count = GetLE32(trailer);
    uint32_t dirSize = GetLE32(trailer + 4);
    uint32_t dirCompressed = GetLE32(trailer + 8);
    if (count > uint32_t(kMaxEntries)) {
        a.error = label + ": trailer gives " + std::to_string(count) + " entries";
        return false;
    }
    // The directory size must equal count * 48 exactly; for example, 3 entries need 144. The
    // comparison is made in 64 bits.
    if (uint64_t(dirSize) != uint64_t(count) * kEntrySize) {
        a.error = label + ": trailer gives directory size " + std::to_string(dirSize) + " for " +
                  std::to_string(count) + " entries (needs " + std::to_string(count * kEntrySize) + ")";
        return false;
    }
    // The compressed directory must fit in the bytes before the trailer. fileSize is at least 15
    // here, so the subtraction is not negative.
    if (uint64_t(dirCompressed) > uint64_t(fileSize - kTrailerSize)) {
        a.error = label + ": compressed directory of " + std::to_string(dirCompressed) +
                  " bytes does not fit in a file of " + std::to_string(fileSize) + " bytes";
        return false;
    }
    if (!PlausibleInflation(dirCompressed, dirSize)) {
        a.error = label + ": directory of " + std::to_string(dirSize) + " bytes cannot come from " +
                  std::to_string(dirCompressed) + " compressed bytes";
        return false;
    }
    // For example, a 1000-byte file with an 85-byte compressed directory puts the directory at
    // 900. That makes dataEnd 900, and members must lie in 0..900.
    a.dataEnd = int32_t(fileSize - kTrailerSize - dirCompressed);
    std::vector<uint8_t> packed(dirCompressed), raw(dirSize);
    if (!ReadAt(a.file, a.dataEnd, packed.data(), packed.size())) {
        a.error = label + ": cannot read the directory";
        return false;
    }
    std::string why;
    if (!InflateExact(packed.data(), packed.size(), raw.data(), raw.size(), why)) {
        a.error = label + ": directory " + why;
        return false;
    }
    // Each decoded entry is checked against dataEnd. The first bad entry clears the whole
    // directory and fails the open.
    a.directory.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        DecodeEntry(raw.data() + size_t(i) * kEntrySize, a.directory[i]);
        std::string fault = EntryFault(a.directory[i], a.dataEnd);
        if (!fault.empty()) {
            a.error = label + ": " + EntryLabel(a.directory[i], i) + ": " + fault;
            a.directory.clear();
            return false;
        }
    }
    a.count = int32_t(count);
    // With savedCount equal to count, CloseArchive writes nothing until members are added or
    // deleted.
    a.savedCount = a.count;
    return true;
}

// Clears everything except name and mode. It does not close the file, so callers close or fclose
// it first.
void ResetArchive(Archive& a) {
    a.count = a.savedCount = a.dataEnd = 0;
    a.directory.clear();
    a.file = nullptr;
    a.isArchive = false;
    a.error.clear();
}

// Each function that changes an archive checks this first. When an earlier open failed, its reason
// is appended to the message.
bool Writable(const Archive& a, std::string* error) {
    if (!a.file) {
        SetError(error, std::string(a.name) + ": archive is not open" + (a.error.empty() ? "" : " (" + a.error + ")"));
        return false;
    }
    if (a.mode != ArchiveMode::ReadWrite) {
        SetError(error, std::string(a.name) + ": archive was opened for reading only");
        return false;
    }
    return true;
}

}  // namespace

// Closing through CloseArchive means a ReadWrite archive with pending additions gets its directory
// written on destruction.
Archive::~Archive() { CloseArchive(*this); }

void SelectArchive(const std::string& name) { g_defaultArchive = name; }

const std::string& SelectedArchive() { return g_defaultArchive; }

// One static Archive is reused, along with the path and stat snapshot taken at its last open. It
// is reopened, read-only, whenever it is not open, the selection changed, stat fails, or the
// device, inode, size or nanosecond modification time differ.
Archive& SharedArchive() {
    static Archive shared;
    static std::string openPath;
    static struct stat seen {};
    struct stat now {};
    // If stat fails, now stays zeroed and same is false, so each call while the file is missing
    // tries to open it again.
    const bool exists = stat(g_defaultArchive.c_str(), &now) == 0;
    const bool same = shared.file && openPath == g_defaultArchive && exists && now.st_dev == seen.st_dev &&
                      now.st_ino == seen.st_ino && now.st_size == seen.st_size &&
                      now.st_mtim.tv_sec == seen.st_mtim.tv_sec && now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec;
    if (!same) {
        OpenArchive(shared, g_defaultArchive.c_str());
        openPath = g_defaultArchive;
        seen = now;
    }
    return shared;
}

Archive& OpenArchive(Archive& a, const char* name, ArchiveMode mode) {
    // Closing first writes any pending directory for the old file before ResetArchive drops the
    // directory.
    CloseArchive(a);
    ResetArchive(a);
    a.mode = mode;
    std::string path = name ? name : g_defaultArchive;
    std::memset(a.name, 0, sizeof a.name);
    // The 256-byte name needs a terminating zero, so paths may be at most 255 characters. A
    // cut-down copy is still stored so messages can name it.
    if (path.size() >= sizeof a.name) {
        std::memcpy(a.name, path.data(), sizeof a.name - 1);
        a.error = "archive path too long (at most 255 characters): " + path;
        return a;
    }
    std::memcpy(a.name, path.data(), path.size());
    // O_NONBLOCK: a FIFO in the archive's place must not block the open; it is refused below as
    // not a regular file. Building an archive (ReadWrite) creates a missing file empty.
    int flags = (mode == ArchiveMode::ReadOnly ? O_RDONLY : O_RDWR | O_CREAT) | O_NONBLOCK | O_CLOEXEC;
    // The 0644 permission only matters when O_CREAT actually creates the file in ReadWrite mode.
    int fd = open(a.name, flags, 0644);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        a.error = path + ": cannot open archive: not a regular file";
        return a;
    }
    if (fd >= 0) {
        // Once the file is known to be regular, O_NONBLOCK is cleared so later reads and writes
        // behave normally.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        a.file = fdopen(fd, mode == ArchiveMode::ReadOnly ? "rb" : "r+b");
        // If fdopen fails, no FILE owns the descriptor, so it is closed here; the message below
        // uses errno.
        if (!a.file) close(fd);
    }
    if (!a.file) {
        a.error = path + ": cannot open archive: " + std::strerror(errno);
        return a;
    }
    // On a damaged trailer or directory, the file is closed and the state reset. The reason is
    // moved out first, because ResetArchive clears error; a.file stays null to mark the failure.
    if (!ReadDirectory(a)) {
        fclose(a.file);
        std::string why = std::move(a.error);
        ResetArchive(a);
        a.error = std::move(why);
    }
    return a;
}

// The directory is written only for ReadWrite archives whose count changed since the last read or
// write.
void CloseArchive(Archive& a) {
    if (!a.file) return;
    if (a.mode == ArchiveMode::ReadWrite && a.savedCount != a.count) WriteDirectory(a);
    a.directory.clear();
    a.count = a.savedCount = 0;
    fclose(a.file);
    a.file = nullptr;
}

// OpenArchive also closes first, so its own CloseArchive call finds file already null and does
// nothing.
void ReopenArchive(Archive& a, const char* name, ArchiveMode mode) {
    CloseArchive(a);
    OpenArchive(a, name, mode);
}

int FindMember(const Archive& a, std::string_view name) {
    // n is bounded by both count and the vector's size, so the loop never indexes past the
    // directory.
    size_t n = std::min<size_t>(size_t(std::max(a.count, 0)), a.directory.size());
    for (size_t i = 0; i < n; ++i) {
        const ArchiveEntry& e = a.directory[i];
        if (NameLength(e) != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k) {
            int x = uint8_t(e.name[k]), y = uint8_t(name[k]);
            // Equal, or 32 apart: folds letter case, and also pairs such as '@' and '`' (kept as stored archives expect).
            same = x == y || x - y == 32 || y - x == 32;
        }
        // The first match wins, so later entries with an equal-folding name are shadowed. For
        // example, "Logo.PNG" matches "logo.png", since 'L' (76) and 'l' (108) are 32 apart.
        if (same) return int(i);
    }
    return -1;
}

namespace {

// Names FindMember takes as equal have equal bytes modulo 32 at every position: that is the key.
std::string FoldKey(std::string_view name) {
    std::string key(name);
    // Bytes that are equal or 32 apart share their low five bits, so they share a key. The reverse
    // does not hold: '!' (33) and 'a' (97) both give 1 but are 64 apart, so SameName checks again.
    for (char& c : key) c = char(uint8_t(c) & 31);
    return key;
}

bool SameName(const ArchiveEntry& e, std::string_view name) {
    if (NameLength(e) != name.size()) return false;
    for (size_t k = 0; k < name.size(); ++k) {
        int x = uint8_t(e.name[k]), y = uint8_t(name[k]);
        if (!(x == y || x - y == 32 || y - x == 32)) return false;
    }
    return true;
}

}  // namespace

// Stores a reference to the archive and directory positions as they are now. First reads
// archive_.directory through those positions, so the archive must outlive the index.
MemberIndex::MemberIndex(const Archive& a) : archive_(a) {
    size_t n = std::min<size_t>(size_t(std::max(a.count, 0)), a.directory.size());
    std::vector<std::pair<std::string, int>> keys(n);
    for (size_t i = 0; i < n; ++i)
        keys[i] = {FoldKey(std::string_view(a.directory[i].name, NameLength(a.directory[i]))), int(i)};
    // Sorting the pairs orders them by key, then by index. Each bucket's indices therefore ascend,
    // and First returns the lowest match, as FindMember does.
    std::sort(keys.begin(), keys.end());
    for (auto& [key, index] : keys) {
        if (buckets_.empty() || buckets_.back().first != key) buckets_.push_back({key, {}});
        buckets_.back().second.push_back(index);
    }
}

int MemberIndex::First(std::string_view name) const {
    std::string key = FoldKey(name);
    // Keys in buckets_ are unique and ascending, which lower_bound needs. One binary search
    // replaces FindMember's linear scan.
    auto it = std::lower_bound(buckets_.begin(), buckets_.end(), key,
                               [](const auto& bucket, const std::string& k) { return bucket.first < k; });
    if (it == buckets_.end() || it->first != key) return -1;
    for (int index : it->second)
        if (SameName(archive_.directory[size_t(index)], name)) return index;
    return -1;
}

// Returns the stated size from the directory without reading or inflating any data.
uint32_t MemberSize(const Archive& a, int index) {
    if (index < 0 || index >= a.count || size_t(index) >= a.directory.size()) return 0;
    return a.directory[size_t(index)].size;
}

std::optional<std::vector<uint8_t>> ReadEntry(Archive& a, int index, std::string* error, size_t maxSize) {
    if (!a.file) {
        SetError(error, a.error.empty() ? std::string(a.name) + ": archive is not open" : a.error);
        return std::nullopt;
    }
    if (index < 0 || index >= a.count || size_t(index) >= a.directory.size()) {
        SetError(error, std::string(a.name) + ": no entry " + std::to_string(index));
        return std::nullopt;
    }
    const ArchiveEntry& e = a.directory[size_t(index)];
    const std::string label = std::string(a.name) + ": member " + Quoted(std::string_view(e.name, NameLength(e)));
    std::string fault = EntryFault(e, a.dataEnd);
    if (!fault.empty()) {
        SetError(error, label + ": " + fault);
        return std::nullopt;
    }
    // maxSize is compared against the stated size before anything is inflated, so an oversized
    // member is refused without reading it.
    if (e.size > maxSize) {
        SetError(error, label + ": size " + std::to_string(e.size) + " is more than the " + std::to_string(maxSize) +
                            " bytes it may have");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!InflateEntry(a, e, &bytes, why)) {
        SetError(error, label + ": " + why);
        return std::nullopt;
    }
    return bytes;
}

bool CheckEntry(Archive& a, int index, std::string* error) {
    if (!a.file || index < 0 || index >= a.count || size_t(index) >= a.directory.size()) {
        SetError(error, std::string(a.name) + ": no entry " + std::to_string(index));
        return false;
    }
    const ArchiveEntry& e = a.directory[size_t(index)];
    const std::string label = std::string(a.name) + ": member " + Quoted(std::string_view(e.name, NameLength(e)));
    std::string fault = EntryFault(e, a.dataEnd);
    std::string why;
    // A null output makes InflateEntry use its 64 KiB scratch buffer, so memory stays constant
    // whatever the entry's size. If EntryFault finds a problem, that message is reported instead
    // of an inflate error.
    if (fault.empty() && InflateEntry(a, e, nullptr, why)) return true;
    SetError(error, label + ": " + (fault.empty() ? why : fault));
    return false;
}

int CopyEntry(Archive& from, int index, Archive& to, std::string* error) {
    if (!Writable(to, error)) return 0;
    if (!from.file || index < 0 || index >= from.count || size_t(index) >= from.directory.size()) {
        SetError(error, std::string(from.name) + ": no entry " + std::to_string(index));
        return 0;
    }
    ArchiveEntry e = from.directory[size_t(index)];
    // Room is reserved for the copied stream, twice the 48-byte records of count + 1 entries, and
    // 1024 more bytes. The total must stay within INT32_MAX.
    if (uint64_t(to.dataEnd) + e.compressedSize + uint64_t(to.count + 1) * kEntrySize * 2 + 1024 > INT32_MAX) {
        SetError(error, std::string(to.name) + ": archive would grow beyond 2 GiB");
        return 0;
    }
    std::vector<uint8_t> chunk(1 << 16);
    uint32_t done = 0;
    while (done < e.compressedSize) {
        size_t n = std::min<size_t>(chunk.size(), e.compressedSize - done);
        if (!ReadAt(from.file, long(e.offset + done), chunk.data(), n)) {
            SetError(error, std::string(from.name) + ": cannot read member " +
                                Quoted(std::string_view(e.name, NameLength(e))) + ": file is cut short");
            return 0;
        }
        // Writing at to.dataEnd overwrites the target's on-disk directory from its first byte. The
        // new directory is written later by WriteDirectory or at close.
        if (!WriteAt(to.file, long(uint32_t(to.dataEnd) + done), chunk.data(), n)) {
            SetError(error, std::string(to.name) + ": cannot write: " + std::strerror(errno));
            return 0;
        }
        done += uint32_t(n);
    }
    if (fflush(to.file) != 0) {
        SetError(error, std::string(to.name) + ": cannot write: " + std::strerror(errno));
        return 0;
    }
    // Name, size and compressed size come over unchanged; only the position is moved to where the
    // bytes now lie in the target.
    e.offset = uint32_t(to.dataEnd);
    e.end = e.offset + e.compressedSize;
    to.directory.push_back(e);
    to.count += 1;
    to.dataEnd = int32_t(e.end);
    return 1;
}

std::optional<std::vector<uint8_t>> ReadMember(Archive& a, std::string_view name, std::string* error, size_t maxSize) {
    if (!a.file) {
        SetError(error, a.error.empty() ? std::string(a.name) + ": archive is not open" : a.error);
        return std::nullopt;
    }
    int index = FindMember(a, name);
    // No match in a file that had bytes but no signature (dataEnd > 0, isArchive false) is
    // reported as a damaged archive. An empty file gives the plain "no member" message.
    if (index < 0 && !a.isArchive && a.dataEnd > 0) {
        // A reader finding no trailer in a non-empty file: the archive was cut short or damaged.
        SetError(error, std::string(a.name) + ": not an archive (no trailer at its end: cut short or damaged), so no member " +
                            Quoted(name));
        return std::nullopt;
    }
    if (index < 0) {
        SetError(error, std::string(a.name) + ": no member " + Quoted(name));
        return std::nullopt;
    }
    return ReadEntry(a, index, error, maxSize);
}

int AddMember(Archive& a, std::span<const uint8_t> bytes, const char* memberName, std::string* error) {
    if (!Writable(a, error)) return 0;
    size_t nameLength = memberName ? std::strlen(memberName) : 0;
    // The 31-character limit leaves room for the terminating zero in the 32-byte field.
    if (nameLength == 0 || nameLength > 31) {
        SetError(error, std::string(a.name) + ": member name must be 1 to 31 characters: " +
                            Quoted(memberName ? memberName : ""));
        return 0;
    }
    if (a.count >= kMaxEntries) {
        SetError(error, std::string(a.name) + ": archive is full");
        return 0;
    }
    // Sizes are stored as 32-bit fields, so larger inputs cannot be recorded.
    if (bytes.size() > UINT32_MAX) {
        SetError(error, std::string(a.name) + ": " + Quoted(memberName) + " is too large");
        return 0;
    }
    std::optional<std::vector<uint8_t>> packed = CompressBlock(bytes);
    if (!packed) {
        SetError(error, std::string(a.name) + ": cannot compress " + Quoted(memberName));
        return 0;
    }
    // The member data and the directory after it must stay within 2 GiB.
    if (uint64_t(a.dataEnd) + packed->size() + uint64_t(a.count + 1) * kEntrySize * 2 + 1024 > INT32_MAX) {
        SetError(error, std::string(a.name) + ": archive would grow beyond 2 GiB");
        return 0;
    }
    // The stream is written where the old compressed directory began and flushed before the entry
    // is recorded, so the directory never lists bytes that were not written.
    if (!WriteAt(a.file, a.dataEnd, packed->data(), packed->size()) || fflush(a.file) != 0) {
        SetError(error, std::string(a.name) + ": cannot write " + Quoted(memberName) + ": " + std::strerror(errno));
        return 0;
    }
    // Zero-initialising the entry fills the rest of the name field with zeros, which terminates
    // the copied name.
    ArchiveEntry e{};
    std::memcpy(e.name, memberName, nameLength);
    e.offset = uint32_t(a.dataEnd);
    e.end = e.offset + uint32_t(packed->size());
    e.size = uint32_t(bytes.size());
    e.compressedSize = uint32_t(packed->size());
    a.directory.push_back(e);
    a.count += 1;
    a.dataEnd = int32_t(e.end);
    return 1;
}

int AddMember(Archive& a, const char* sourcePath, const char* memberName, std::string* error) {
    if (!Writable(a, error)) return 0;
    FILE* source = sourcePath ? fopen(sourcePath, "rb") : nullptr;
    if (!source) {
        SetError(error, std::string(sourcePath ? sourcePath : "(null)") + ": cannot open: " + std::strerror(errno));
        return 0;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, source)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returning 0 covers both end of file and a read error; ferror tells them apart.
    bool failed = ferror(source);
    fclose(source);
    if (failed) {
        SetError(error, std::string(sourcePath) + ": read error");
        return 0;
    }
    return AddMember(a, std::span<const uint8_t>(bytes), memberName, error);
}

int DeleteMember(Archive& a, std::string_view name, std::string* error) {
    if (!Writable(a, error)) return -1;
    int index = FindMember(a, name);
    if (index < 0) {
        SetError(error, std::string(a.name) + ": no member " + Quoted(name));
        return -1;
    }
    const ArchiveEntry gone = a.directory[size_t(index)];
    const uint32_t removed = gone.compressedSize;
    for (size_t i = 0; i < a.directory.size(); ++i) {
        const ArchiveEntry& e = a.directory[i];
        // Refuses to delete when another entry's range overlaps this one. For example, ranges
        // 100..150 and 120..200 overlap because 120 < 150 and 200 > 100; moving data would corrupt
        // the other entry.
        if (i != size_t(index) && e.offset < gone.end && e.end > gone.offset) {
            SetError(error, std::string(a.name) + ": member " + Quoted(name) + " shares its data with " +
                                EntryLabel(e, i) + "; not deleted");
            return -1;
        }
    }
    // Move the data after the member down over it, in pieces, then drop the entry; members
    // behind it move down by its compressed size.
    std::vector<uint8_t> chunk(1 << 16);
    // The destination is always below the source, so copying pieces from low to high addresses
    // never overwrites bytes that are still to be read.
    uint32_t from = gone.end, to = gone.offset;
    while (from < uint32_t(a.dataEnd)) {
        size_t n = std::min<size_t>(chunk.size(), uint32_t(a.dataEnd) - from);
        if (!ReadAt(a.file, long(from), chunk.data(), n) || !WriteAt(a.file, long(to), chunk.data(), n)) {
            SetError(error, std::string(a.name) + ": cannot move member data: " + std::strerror(errno));
            return -1;
        }
        from += uint32_t(n);
        to += uint32_t(n);
    }
    a.directory.erase(a.directory.begin() + index);
    for (ArchiveEntry& e : a.directory) {
        // Only entries lying after the removed range move. For example, removing 50 bytes turns an
        // entry at 150..180 into 100..130.
        if (e.offset >= gone.end) {
            e.offset -= removed;
            e.end -= removed;
        }
    }
    a.count -= 1;
    a.dataEnd -= int32_t(removed);
    // The data has already moved on disk, so the directory is rewritten at once. WriteDirectory
    // also truncates away the stale tail.
    int written = WriteDirectory(a);
    if (!written) SetError(error, std::string(a.name) + ": cannot write the directory");
    return written;
}

int WriteDirectory(Archive& a) {
    if (!a.file || a.mode != ArchiveMode::ReadWrite) return 0;
    // savedCount is updated before encoding, so CloseArchive does not try again after this call.
    a.savedCount = a.count;
    // The directory is encoded from the vector's size, and the trailer's count and size below come
    // from the same vector.
    std::vector<uint8_t> raw(a.directory.size() * kEntrySize);
    for (size_t i = 0; i < a.directory.size(); ++i) EncodeEntry(a.directory[i], raw.data() + i * kEntrySize);
    std::optional<std::vector<uint8_t>> packed = CompressBlock(raw);
    if (!packed) return 0;
    uint8_t trailer[kTrailerSize];
    PutLE32(trailer, uint32_t(a.directory.size()));
    PutLE32(trailer + 4, uint32_t(raw.size()));
    PutLE32(trailer + 8, uint32_t(packed->size()));
    std::memcpy(trailer + 12, kSignature, 3);
    // The trailer's fwrite continues at the file position WriteAt left, directly after the
    // compressed directory.
    if (!WriteAt(a.file, a.dataEnd, packed->data(), packed->size()) ||
        fwrite(trailer, 1, kTrailerSize, a.file) != kTrailerSize || fflush(a.file) != 0)
        return 0;
    // Cut off whatever an older, longer directory left behind, so the signature is last.
    off_t end = off_t(a.dataEnd) + off_t(packed->size()) + kTrailerSize;
    // For example, with dataEnd 900 and an 85-byte compressed directory, the file is cut to 1000
    // bytes.
    if (ftruncate(fileno(a.file), end) != 0) return 0;
    a.isArchive = true;
    return 1;
}

std::optional<std::vector<uint8_t>> CompressBlock(std::span<const uint8_t> data) {
    // compressBound gives the largest output zlib can produce for this input. compress2 therefore
    // has room, and the buffer is then shrunk to the length actually used.
    std::vector<uint8_t> out(compressBound(uLong(data.size())));
    uLongf outLen = out.size();
    if (compress2(out.data(), &outLen, data.data(), uLong(data.size()), 9) != Z_OK) return std::nullopt;
    out.resize(outLen);
    out.shrink_to_fit();
    return out;
}

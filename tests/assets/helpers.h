// Shared fixtures for the asset tests: a temporary folder, whole-file reads and writes, hand-built TGA and archive bytes.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace assets_test {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed after the test.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ru99_assets_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline void PutLE32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline Bytes Zlib9(const Bytes& raw) {
    Bytes out(compressBound(uLong(raw.size())));
    uLongf n = out.size();
    EXPECT_EQ(compress2(out.data(), &n, raw.data(), uLong(raw.size()), 9), Z_OK);
    out.resize(n);
    return out;
}

// Bytes of a random-looking but fixed pattern, so members do not compress to nothing.
inline Bytes Pattern(size_t n, uint32_t seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return out;
}

// A TGA file: 18-byte header (type 2, 24 bits unless changed), optional ID field, then the pixel bytes.
inline Bytes Tga(int width, int height, const Bytes& pixels, const Bytes& id = {}) {
    Bytes t(18, 0);
    t[0] = uint8_t(id.size());
    t[2] = 2;
    t[12] = uint8_t(width), t[13] = uint8_t(width >> 8);
    t[14] = uint8_t(height), t[15] = uint8_t(height >> 8);
    t[16] = 24;
    t.insert(t.end(), id.begin(), id.end());
    t.insert(t.end(), pixels.begin(), pixels.end());
    return t;
}

// An archive written field by field, independent of the code under test. Members are stored in order;
// every field can be spoilt before Assemble().
struct RawArchive {
    struct Entry {
        char name[32] = {};
        uint32_t offset = 0, end = 0, size = 0, compressedSize = 0;
    };
    Bytes prefix;                 // bytes before the first member (a file that was not an archive)
    Bytes data;                   // member streams
    std::vector<Entry> entries;

    void Add(const std::string& name, const Bytes& content) {
        Bytes packed = Zlib9(content);
        Entry e;
        std::memcpy(e.name, name.data(), std::min<size_t>(name.size(), 31));
        e.offset = uint32_t(prefix.size() + data.size());
        e.end = e.offset + uint32_t(packed.size());
        e.size = uint32_t(content.size());
        e.compressedSize = uint32_t(packed.size());
        entries.push_back(e);
        data.insert(data.end(), packed.begin(), packed.end());
    }
    Bytes Directory() const {
        Bytes raw;
        for (const Entry& e : entries) {
            raw.insert(raw.end(), e.name, e.name + 32);
            PutLE32(raw, e.offset);
            PutLE32(raw, e.end);
            PutLE32(raw, e.size);
            PutLE32(raw, e.compressedSize);
        }
        return raw;
    }
    // The whole file: prefix, data, packed directory, then count, dirSize, packed size and ":-)".
    Bytes Assemble(const Bytes& packedDir, uint32_t count, uint32_t dirSize) const {
        Bytes out = prefix;
        out.insert(out.end(), data.begin(), data.end());
        out.insert(out.end(), packedDir.begin(), packedDir.end());
        PutLE32(out, count);
        PutLE32(out, dirSize);
        PutLE32(out, uint32_t(packedDir.size()));
        out.push_back(':'), out.push_back('-'), out.push_back(')');
        return out;
    }
    Bytes Assemble() const {
        return Assemble(Zlib9(Directory()), uint32_t(entries.size()), uint32_t(entries.size() * 48));
    }
};

}  // namespace assets_test

// Tests of the data archive: file layout, case-folding look-up, add/read/delete, read-only use and malformed files.
#include "assets/archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/assets/helpers.h"

namespace {

using namespace assets_test;
using ::testing::HasSubstr;

// Path(name) gives a file inside TempDirTest's temporary directory, so each test starts with no
// archives.
class ArchiveTest : public TempDirTest {
protected:
    // Builds an archive at `path` through the code under test.
    void Build(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& members) {
        Archive a;
        OpenArchive(a, path.c_str(), ArchiveMode::ReadWrite);
        ASSERT_NE(a.file, nullptr) << a.error;
        // Members are added in list order, so their directory indices follow the list. The look-up
        // test relies on this.
        for (const auto& [name, bytes] : members) {
            std::string error;
            ASSERT_EQ(AddMember(a, bytes, name.c_str(), &error), 1) << error;
        }
        CloseArchive(a);
    }
};

// The expected bytes come from RawArchive, assembled without the code under test, and the two are
// compared byte for byte.
TEST_F(ArchiveTest, WritesTheDocumentedLayout) {
    const Bytes one = Pattern(1000, 1), two = ToBytes(std::string(5000, 'x'));
    const std::string path = Path("a.dat");
    Build(path, {{"one.bin", one}, {"two.txt", two}});

    RawArchive expected;
    expected.Add("one.bin", one);
    expected.Add("two.txt", two);
    EXPECT_EQ(ReadFileBytes(path), expected.Assemble());
}

// This is the reverse direction: a file assembled by the helper is read by the code. Index 1 is
// walk0.lws, whose text is 7 bytes.
TEST_F(ArchiveTest, ReadsAnArchiveWrittenFieldByField) {
    RawArchive raw;
    raw.Add("t003.tga", Pattern(300, 7));
    raw.Add("walk0.lws", ToBytes("LWSC\n1\n"));
    WriteFileBytes(Path("a.dat"), raw.Assemble());

    Archive a;
    OpenArchive(a, Path("a.dat").c_str());
    ASSERT_NE(a.file, nullptr) << a.error;
    EXPECT_TRUE(a.isArchive);
    EXPECT_EQ(a.count, 2);
    // dataEnd is where member data stops, i.e. the length of all members' data laid end to end.
    EXPECT_EQ(a.dataEnd, int32_t(raw.data.size()));
    EXPECT_EQ(MemberSize(a, 1), 7u);
    EXPECT_EQ(ReadMember(a, "walk0.lws"), ToBytes("LWSC\n1\n"));
    EXPECT_EQ(ReadMember(a, "t003.tga"), Pattern(300, 7));
}

TEST_F(ArchiveTest, LookUpFoldsCaseAndTheFirstOfTwoAlikeNamesWins) {
    const std::string path = Path("a.dat");
    Build(path, {{"t003.tga", ToBytes("texture")},
                 {"Same.Name", ToBytes("first")},
                 {"sAME.nAME", ToBytes("second")},
                 {"@x[", ToBytes("punct")}});
    Archive a;
    OpenArchive(a, path.c_str());
    ASSERT_NE(a.file, nullptr) << a.error;

    EXPECT_EQ(FindMember(a, "T003.TGA"), 0);
    EXPECT_EQ(ReadMember(a, "T003.TGA"), ToBytes("texture"));
    // Both spellings find index 1, the first added, never index 2.
    EXPECT_EQ(FindMember(a, "same.name"), 1);
    EXPECT_EQ(FindMember(a, "sAME.nAME"), 1);
    EXPECT_EQ(ReadMember(a, "SAME.NAME"), ToBytes("first"));
    // Bytes 32 apart match whatever they are: '@' with '`', '[' with '{'.
    EXPECT_EQ(FindMember(a, "`X{"), 3);
    // Lengths must agree; other differences do not match.
    EXPECT_EQ(FindMember(a, "t003.tg"), -1);
    EXPECT_EQ(FindMember(a, "t003.tgaa"), -1);
    EXPECT_EQ(FindMember(a, "t004.tga"), -1);
    // An empty name matches no member.
    EXPECT_EQ(FindMember(a, ""), -1);
    std::string error;
    EXPECT_EQ(ReadMember(a, "t004.tga", &error), std::nullopt);
    EXPECT_THAT(error, HasSubstr("no member \"t004.tga\""));
}

// The sizes run from 10 bytes to 70000, so the round trip covers small and large members.
TEST_F(ArchiveTest, AddReadDeleteRoundTrip) {
    const Bytes a1 = Pattern(4000, 1), b1 = Pattern(10, 2), c1 = Pattern(70000, 3);
    const std::string path = Path("a.dat");
    Build(path, {{"a", a1}, {"b", b1}, {"c", c1}});

    {
        Archive a;
        OpenArchive(a, path.c_str());
        ASSERT_EQ(a.count, 3);
        EXPECT_EQ(ReadMember(a, "a"), a1);
        EXPECT_EQ(ReadMember(a, "b"), b1);
        EXPECT_EQ(ReadMember(a, "c"), c1);
    }
    // Deleting the last member leaves exactly what an archive of the others is.
    {
        Archive a;
        OpenArchive(a, path.c_str(), ArchiveMode::ReadWrite);
        // Deletion folds case as look-up does. A second delete of the same member returns -1.
        EXPECT_EQ(DeleteMember(a, "C"), 1);
        EXPECT_EQ(DeleteMember(a, "c"), -1);
        CloseArchive(a);
    }
    Build(Path("ab.dat"), {{"a", a1}, {"b", b1}});
    // A deletion must leave the same bytes as a fresh build of the remaining members, not just
    // readable data.
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(Path("ab.dat")));

    // Deleting the first member moves the later one down.
    {
        Archive a;
        OpenArchive(a, path.c_str(), ArchiveMode::ReadWrite);
        EXPECT_EQ(DeleteMember(a, "a"), 1);
        ASSERT_EQ(a.count, 1);
        // After the first member goes, the remaining data starts at offset 0.
        EXPECT_EQ(a.directory[0].offset, 0u);
        EXPECT_EQ(ReadMember(a, "b"), b1);
    }
    Build(Path("b.dat"), {{"b", b1}});
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(Path("b.dat")));

    // Deleting the only member leaves an archive with no members.
    {
        Archive a;
        OpenArchive(a, path.c_str(), ArchiveMode::ReadWrite);
        // No CloseArchive is called in these blocks. The file comparisons after them show the
        // deletion had reached the file once the Archive went out of scope.
        EXPECT_EQ(DeleteMember(a, "b"), 1);
    }
    RawArchive empty;
    // With no members, the file equals an empty RawArchive assembled with no data.
    EXPECT_EQ(ReadFileBytes(path), empty.Assemble());
    Archive a;
    OpenArchive(a, path.c_str());
    ASSERT_NE(a.file, nullptr) << a.error;
    EXPECT_TRUE(a.isArchive);
    EXPECT_EQ(a.count, 0);
}

TEST_F(ArchiveTest, DeletingAMiddleMemberKeepsTheOthersReadable) {
    const Bytes a1 = Pattern(500, 1), b1 = Pattern(600, 2), c1 = Pattern(700, 3);
    const std::string path = Path("a.dat");
    Build(path, {{"a", a1}, {"b", b1}, {"c", c1}});
    {
        Archive a;
        OpenArchive(a, path.c_str(), ArchiveMode::ReadWrite);
        ASSERT_EQ(DeleteMember(a, "b"), 1);
        // Adding after a delete goes where the data now ends.
        ASSERT_EQ(AddMember(a, Pattern(50, 4), "d"), 1);
    }
    Build(Path("expected.dat"), {{"a", a1}, {"c", c1}, {"d", Pattern(50, 4)}});
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(Path("expected.dat")));
}

// Looking up a present and an absent member must leave the file byte-identical in both modes.
TEST_F(ArchiveTest, ClosingAnArchiveThatWasOnlyReadChangesNothing) {
    RawArchive raw;
    raw.Add("x", Pattern(100, 9));
    const Bytes original = raw.Assemble();
    WriteFileBytes(Path("a.dat"), original);

    for (ArchiveMode mode : {ArchiveMode::ReadOnly, ArchiveMode::ReadWrite}) {
        Archive a;
        OpenArchive(a, Path("a.dat").c_str(), mode);
        ASSERT_NE(a.file, nullptr) << a.error;
        EXPECT_TRUE(ReadMember(a, "x"));
        EXPECT_FALSE(ReadMember(a, "y"));
        CloseArchive(a);
        EXPECT_EQ(ReadFileBytes(Path("a.dat")), original);
    }
}

// A failed open names the path in a.error. A later ReadMember on the same Archive repeats the path
// in its own error.
TEST_F(ArchiveTest, OpeningAMissingFileForReadingCreatesNothing) {
    const std::string path = Path("missing.dat");
    Archive a;
    OpenArchive(a, path.c_str());
    EXPECT_EQ(a.file, nullptr);
    EXPECT_THAT(a.error, HasSubstr(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    std::string error;
    EXPECT_EQ(ReadMember(a, "x", &error), std::nullopt);
    EXPECT_THAT(error, HasSubstr(path));

    // Building an archive creates it.
    OpenArchive(a, path.c_str(), ArchiveMode::ReadWrite);
    EXPECT_NE(a.file, nullptr);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// A file without the archive layout opens with no members, and dataEnd set to its full length.
TEST_F(ArchiveTest, AFileWithoutTheSignatureBecomesAnArchiveAfterAnAdd) {
    const std::string path = Path("plain.dat");
    const Bytes text = ToBytes("not an archive, just some text");
    WriteFileBytes(path, text);
    {
        Archive a;
        OpenArchive(a, path.c_str());
        ASSERT_NE(a.file, nullptr) << a.error;
        EXPECT_FALSE(a.isArchive);
        EXPECT_EQ(a.count, 0);
        EXPECT_EQ(a.dataEnd, int32_t(text.size()));
        std::string error;
        EXPECT_EQ(AddMember(a, ToBytes("m"), "m", &error), 0);   // opened for reading only
        EXPECT_THAT(error, HasSubstr("reading only"));
    }
    EXPECT_EQ(ReadFileBytes(path), text);
    {
        Archive a;
        OpenArchive(a, path.c_str(), ArchiveMode::ReadWrite);
        ASSERT_EQ(AddMember(a, ToBytes("member"), "m"), 1);
    }
    RawArchive expected;
    // The original bytes stay in front, and the new member data and directory follow them.
    expected.prefix = text;
    expected.Add("m", ToBytes("member"));
    EXPECT_EQ(ReadFileBytes(path), expected.Assemble());
    Archive a;
    OpenArchive(a, path.c_str());
    EXPECT_TRUE(a.isArchive);
    EXPECT_EQ(ReadMember(a, "M"), ToBytes("member"));
}

// A reader asking a cut-short archive for a member is told the archive is damaged, not merely
// that the member is missing; an empty file has no members and nothing to blame.
TEST_F(ArchiveTest, ACutArchiveIsNamedAsDamaged) {
    // Cutting 5 bytes removes part of the trailer. The empty file reports a missing member
    // instead, since it has nothing to be damaged.
    const std::string path = Path("a.dat");
    Build(path, {{"t003.tga", ToBytes("texture")}});
    Bytes bytes = ReadFileBytes(path);
    bytes.resize(bytes.size() - 5);
    WriteFileBytes(path, bytes);
    Archive a;
    OpenArchive(a, path.c_str());
    std::string error;
    EXPECT_EQ(ReadMember(a, "t003.tga", &error), std::nullopt);
    EXPECT_THAT(error, HasSubstr("not an archive (no trailer at its end: cut short or damaged)"));
    WriteFileBytes(path, {});
    OpenArchive(a, path.c_str());
    EXPECT_EQ(ReadMember(a, "t003.tga", &error), std::nullopt);
    EXPECT_THAT(error, HasSubstr(": no member \"t003.tga\""));
}

// Names must be 1 to 31 bytes: 32 and 0 are refused, as is a source path that does not exist. No
// failed add changes the count.
TEST_F(ArchiveTest, AddMemberChecksNamesAndSources) {
    Archive a;
    OpenArchive(a, Path("a.dat").c_str(), ArchiveMode::ReadWrite);
    std::string error;
    EXPECT_EQ(AddMember(a, ToBytes("x"), std::string(32, 'n').c_str(), &error), 0);
    EXPECT_THAT(error, HasSubstr("1 to 31"));
    EXPECT_EQ(AddMember(a, ToBytes("x"), "", &error), 0);
    EXPECT_EQ(AddMember(a, Path("no-such-file").c_str(), "f", &error), 0);
    EXPECT_THAT(error, HasSubstr("no-such-file"));
    EXPECT_EQ(a.count, 0);

    const std::string longest(31, 'n');
    WriteFileBytes(Path("src.bin"), Pattern(123, 5));
    // The longest legal name and a zero-byte member are both accepted. ReopenArchive comes before
    // reading them back.
    ASSERT_EQ(AddMember(a, Path("src.bin").c_str(), longest.c_str(), &error), 1) << error;
    ASSERT_EQ(AddMember(a, Bytes{}, "empty", &error), 1) << error;
    ReopenArchive(a, Path("a.dat").c_str());
    EXPECT_EQ(ReadMember(a, longest), Pattern(123, 5));
    EXPECT_EQ(ReadMember(a, "empty"), Bytes{});
}

TEST_F(ArchiveTest, DefaultArchiveIsTheSelectedOne) {
    const std::string saved = SelectedArchive();
    Build(Path("d.dat"), {{"x", ToBytes("default")}});
    SelectArchive(Path("d.dat"));
    Archive a;
    OpenArchive(a);
    EXPECT_EQ(std::string(a.name), Path("d.dat"));
    EXPECT_EQ(ReadMember(a, "x"), ToBytes("default"));
    SelectArchive(saved);
}

// A member's stated size is never allocated up front: 2 MB of compressed bytes may state 2 GB,
// and reading it in a process limited to 512 MB of address space ends with a reason, not an
// abort. A stated size over what the caller allows is refused before anything is read; a name
// index answers as FindMember does.
TEST_F(ArchiveTest, StatedSizesAreNotAllocatedBeforeTheyInflate) {
    // The liar stream is zlib of 100 bytes with 2 MiB of noise inserted before its final 4 bytes,
    // the Adler-32 checksum. Its entry states 2000 MiB, which the 512 MiB limit below cannot hold.
    RawArchive raw;
    Bytes noise = Pattern(2 << 20, 7);
    Bytes stream = Zlib9(Bytes(100, 1));
    stream.insert(stream.end() - 4, noise.begin(), noise.end());   // inflates 100 bytes, then garbage
    raw.Add("small", Bytes(10, 2));
    raw.data.insert(raw.data.end(), stream.begin(), stream.end());
    RawArchive::Entry e;
    std::memcpy(e.name, "liar", 4);
    // The liar's data starts where small's ends, so the entry agrees with the data layout.
    e.offset = raw.entries[0].end;
    e.end = e.offset + uint32_t(stream.size());
    e.size = 2000u << 20;
    e.compressedSize = uint32_t(stream.size());
    raw.entries.push_back(e);
    WriteFileBytes(Path("z.dat"), raw.Assemble());

    // (AddressSanitizer reserves terabytes of address space, so the limit is for the plain build.)
#if !defined(__SANITIZE_ADDRESS__)
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit limit{512u << 20, 512u << 20};
        setrlimit(RLIMIT_AS, &limit);
        Archive a;
        OpenArchive(a, Path("z.dat").c_str());
        std::string error;
        const bool refused = !ReadMember(a, "liar", &error) && error.find("corrupt") != std::string::npos;
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif

    Archive a;
    OpenArchive(a, Path("z.dat").c_str());
    std::string error;
    // The size limit is inclusive: 9 refuses a 10-byte member and 10 accepts it.
    EXPECT_EQ(ReadMember(a, "small", &error, 9), std::nullopt);
    EXPECT_THAT(error, ::testing::HasSubstr("size 10 is more than the 9 bytes it may have"));
    EXPECT_EQ(ReadMember(a, "small", &error, 10), Bytes(10, 2));
    // CheckEntry rejects the liar entry and accepts small.
    EXPECT_FALSE(CheckEntry(a, 1, &error));
    EXPECT_TRUE(CheckEntry(a, 0, &error));
    // The name index must give the same answer as FindMember for hits, case variants and misses
    // alike.
    MemberIndex index(a);
    for (const char* name : {"small", "SMALL", "liar", "LIAR", "smal", "sMall", "other", "li@r"})
        EXPECT_EQ(index.First(name), FindMember(a, name)) << name;
}

// Both a 5000-byte block and an empty block must equal zlib level 9 output exactly.
TEST(CompressBlock, IsZlibLevelNine) {
    const Bytes raw = Pattern(5000, 11);
    EXPECT_EQ(CompressBlock(raw), Zlib9(raw));
    EXPECT_EQ(CompressBlock(Bytes{}), Zlib9(Bytes{}));
}

// Damaged archives: each must be refused with its reason, on opening or on reading the member.
struct Malformed {
    const char* label;
    Bytes (*make)();
    const char* openError;     // null when the archive opens
    const char* readError;     // reason ReadMember("m") gives when it opens
};

// OneMember spoils the whole raw archive, data and entries alike. WithEntry below touches only the
// single directory entry.
Bytes OneMember(void (*spoil)(RawArchive&)) {
    RawArchive raw;
    raw.Add("m", Pattern(2000, 3));
    spoil(raw);
    return raw.Assemble();
}

Bytes WithEntry(void (*spoil)(RawArchive::Entry&)) {
    RawArchive raw;
    raw.Add("m", Pattern(2000, 3));
    spoil(raw.entries[0]);
    return raw.Assemble();
}

// Cases are ordered roughly from trailer to directory to member data. A case's label becomes its
// test name.
const Malformed kMalformed[] = {
    {"signature only", [] { return ToBytes(":-)"); }, "trailer is cut short", nullptr},
    {"trailer cut short", [] { return ToBytes("abcdefghij:-)"); }, "trailer is cut short", nullptr},
    {"huge count",
     [] {
         RawArchive raw;
         // Here Assemble is given a compressed directory, entry count and directory size directly.
         // An empty directory claims 0x7fffffff entries.
         return raw.Assemble(Zlib9({}), 0x7fffffff, 0);
     },
     "entries", nullptr},
    {"directory size not count x 48",
     [] {
         RawArchive raw;
         raw.Add("m", ToBytes("x"));
         // One entry is 48 bytes, so a stated directory size of 47 cannot match count x 48.
         return raw.Assemble(Zlib9(raw.Directory()), 1, 47);
     },
     "directory size 47", nullptr},
    {"compressed directory larger than the file",
     [] {
         RawArchive raw;
         raw.Add("m", ToBytes("x"));
         Bytes out = raw.Assemble();
         out[out.size() - 5] = 0x10;   // third byte of the compressed directory size
         return out;
     },
     "does not fit", nullptr},
    {"directory is not zlib",
     [] {
         RawArchive raw;
         raw.Add("m", ToBytes("x"));
         // 40 pattern bytes stand where a zlib stream should be.
         return raw.Assemble(Pattern(40, 1), 1, 48);
     },
     "directory compressed data is corrupt", nullptr},
    {"directory inflates short of count x 48",
     [] {
         RawArchive raw;
         raw.Add("m", ToBytes("x"));
         // Two entries are claimed, but the stream holds one entry's 48 bytes.
         return raw.Assemble(Zlib9(raw.Directory()), 2, 96);
     },
     "directory inflates to 48 bytes, not 96", nullptr},
    {"directory inflates beyond count x 48",
     [] {
         RawArchive raw;
         raw.Add("m", ToBytes("x"));
         raw.Add("n", ToBytes("y"));
         // Two entries' 96 bytes are packed under a stated count of 1 and size 48.
         return raw.Assemble(Zlib9(raw.Directory()), 1, 48);
     },
     "directory inflates to more than 48", nullptr},
    {"name without its zero byte",
     [] { return WithEntry([](RawArchive::Entry& e) { std::memset(e.name, 'm', 32); }); },
     "no terminating zero byte", nullptr},
    {"end before offset",
     [] { return WithEntry([](RawArchive::Entry& e) { std::swap(e.offset, e.end); }); }, "disagree", nullptr},
    {"compressed size disagrees with offset and end",
     [] { return WithEntry([](RawArchive::Entry& e) { e.compressedSize += 1; }); }, "disagree", nullptr},
    {"member data beyond the data end",
     [] {
         // The entry keeps its length but now reaches past the end of the member data.
         return WithEntry([](RawArchive::Entry& e) {
             e.offset += 100;
             e.end += 100;
         });
     },
     "outside the member data", nullptr},
    {"offset near 4 GiB wrapping",
     [] {
         return WithEntry([](RawArchive::Entry& e) {
             e.offset = 0xfffffff0u;
             e.end = e.offset + e.compressedSize;   // wraps past 0
         });
     },
     "disagree", nullptr},
    {"size no compressed stream can reach",
     [] { return WithEntry([](RawArchive::Entry& e) { e.size = 0xffffffffu; }); }, "cannot come from", nullptr},
    {"member data is not zlib",
     [] { return OneMember([](RawArchive& r) { std::fill(r.data.begin(), r.data.end(), uint8_t(0xAA)); }); },
     nullptr, "corrupt or cut short"},
    {"member inflates short of its size",
     [] { return WithEntry([](RawArchive::Entry& e) { e.size += 1; }); }, nullptr,
     "inflates to 2000 bytes, not 2001"},
    {"member inflates beyond its size",
     [] { return WithEntry([](RawArchive::Entry& e) { e.size -= 1; }); }, nullptr,
     "inflates to more than 1999"},
    {"member stream cut short",
     [] {
         // End and compressed size are cut along with the data, so the directory stays consistent
         // and only inflating fails.
         return OneMember([](RawArchive& r) {
             r.data.erase(r.data.end() - 10, r.data.end());
             r.entries[0].end -= 10;
             r.entries[0].compressedSize -= 10;
         });
     },
     nullptr, "corrupt or cut short"},
    {"member stream without its checksum",
     [] {
         // Only the final 4 checksum bytes are gone, and the entry still agrees. The refusal must
         // come from the missing checksum.
         return OneMember([](RawArchive& r) {
             r.data.erase(r.data.end() - 4, r.data.end());
             r.entries[0].end -= 4;
             r.entries[0].compressedSize -= 4;
         });
     },
     nullptr, "cut short"},
};

class MalformedArchive : public TempDirTest, public ::testing::WithParamInterface<Malformed> {};

// Each case runs the same steps: write the bytes, open for reading, read "m", then try to open for
// writing.
TEST_P(MalformedArchive, IsRefusedWithAReason) {
    const Malformed& c = GetParam();
    const std::string path = Path("bad.dat");
    const Bytes bytes = c.make();
    WriteFileBytes(path, bytes);
    Archive a;
    OpenArchive(a, path.c_str());
    std::string error;
    std::optional<Bytes> member = ReadMember(a, "m", &error);
    EXPECT_EQ(member, std::nullopt);
    if (c.openError) {
        EXPECT_EQ(a.file, nullptr);
        EXPECT_EQ(a.count, 0);
        EXPECT_THAT(a.error, HasSubstr(c.openError));
        EXPECT_THAT(error, HasSubstr(c.openError));
    } else {
        ASSERT_NE(a.file, nullptr) << a.error;
        EXPECT_THAT(error, HasSubstr(c.readError));
        // A read error names the member in quotes.
        EXPECT_THAT(error, HasSubstr("\"m\""));
    }
    // A damaged archive is not written to either.
    Archive w;
    // When reading refused the file, opening it for writing must fail too. Whichever way it opens,
    // closing must leave the bytes unchanged.
    OpenArchive(w, path.c_str(), ArchiveMode::ReadWrite);
    if (c.openError) {
        EXPECT_EQ(w.file, nullptr);
    }
    CloseArchive(w);
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

// Test names allow only letters, digits and underscores, so every other byte of the label becomes
// '_'. For example, "signature only" becomes signature_only. Labels must stay distinct after this
// mapping.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedArchive, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace

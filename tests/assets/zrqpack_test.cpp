// Tests of the archive tool's commands, driven in-process.
#include "tools/zrqpack/commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "assets/archive.h"
#include "tests/assets/helpers.h"

namespace {

using namespace assets_test;
using ::testing::HasSubstr;

class ZrqpackTest : public TempDirTest {
protected:
    int Run(std::vector<std::string> args) {
        out_.str(""), err_.str("");
        return RunZrqpack(args, out_, err_);
    }
    std::ostringstream out_, err_;
};

TEST_F(ZrqpackTest, AddListExtractDeleteCheck) {
    const std::string dat = Path("z.dat");
    WriteFileBytes(Path("t003.tga"), Pattern(3000, 1));
    WriteFileBytes(Path("walk0.lws"), ToBytes("scene"));
    ASSERT_EQ(Run({"add", dat, Path("t003.tga"), Path("walk0.lws")}), 0) << err_.str();
    ASSERT_EQ(Run({"add", dat, "-n", "Other.bin", Path("walk0.lws")}), 0) << err_.str();
    ASSERT_EQ(Run({"list", dat}), 0) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("t003.tga"));
    EXPECT_THAT(out_.str(), HasSubstr("3 members, 3010 bytes"));
    // Adding a name that folds to an existing one replaces it.
    WriteFileBytes(Path("WALK0.LWS"), ToBytes("newer scene"));
    ASSERT_EQ(Run({"add", dat, Path("WALK0.LWS")}), 0) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("replaced WALK0.LWS"));
    ASSERT_EQ(Run({"delete", dat, "other.BIN"}), 0) << err_.str();
    EXPECT_EQ(Run({"delete", dat, "other.bin"}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("no member \"other.bin\""));
    ASSERT_EQ(Run({"check", dat}), 0) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("2 members"));

    ASSERT_EQ(Run({"extract", dat, Path("out")}), 0) << err_.str();
    EXPECT_EQ(ReadFileBytes(Path("out/t003.tga")), Pattern(3000, 1));
    EXPECT_EQ(ReadFileBytes(Path("out/WALK0.LWS")), ToBytes("newer scene"));
    EXPECT_EQ(Run({"extract", dat, Path("one"), "nothere"}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("no member \"nothere\""));
}

TEST_F(ZrqpackTest, ExtractNeverWritesOutsideTheFolder) {
    const std::string dat = Path("z.dat");
    {
        Archive a;
        OpenArchive(a, dat.c_str(), ArchiveMode::ReadWrite);
        for (const char* name : {"../escaped", "..", ".", "sub/inner", "/abs", "..\\win", "link", "ok.txt"})
            ASSERT_EQ(AddMember(a, ToBytes(name), name), 1) << name;
    }
    std::filesystem::create_directories(dir_ / "out");
    std::filesystem::create_symlink(dir_ / "victim", dir_ / "out" / "link");

    EXPECT_EQ(Run({"extract", dat, Path("out")}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("refused member \"../escaped\""));
    EXPECT_THAT(err_.str(), HasSubstr("refused member \"sub/inner\""));
    EXPECT_THAT(err_.str(), HasSubstr("link"));
    EXPECT_EQ(ReadFileBytes(Path("out/ok.txt")), ToBytes("ok.txt"));
    EXPECT_FALSE(std::filesystem::exists(Path("escaped")));
    EXPECT_FALSE(std::filesystem::exists(Path("out/sub")));
    EXPECT_FALSE(std::filesystem::exists(Path("victim")));
    EXPECT_FALSE(std::filesystem::exists("/abs"));
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "out"))
        written.push_back(entry.path().filename().string());
    EXPECT_THAT(written, ::testing::UnorderedElementsAre("ok.txt", "link"));

    // Asking for one by name is refused the same way.
    EXPECT_EQ(Run({"extract", dat, Path("out2"), "../escaped"}), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("escaped")));
}

TEST_F(ZrqpackTest, CheckFindsADamagedMember) {
    RawArchive raw;
    raw.Add("good", Pattern(100, 1));
    raw.Add("bad", Pattern(100, 2));
    raw.entries[1].size = 101;
    WriteFileBytes(Path("z.dat"), raw.Assemble());
    EXPECT_EQ(Run({"check", Path("z.dat")}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("member \"bad\": inflates to 100 bytes, not 101"));
    EXPECT_THAT(err_.str(), HasSubstr("1 of 2 members are damaged"));
}

TEST_F(ZrqpackTest, RefusesBadUsageAndNonArchives) {
    EXPECT_EQ(Run({}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("usage: zrqpack"));
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_THAT(out_.str(), HasSubstr("usage: zrqpack"));
    EXPECT_EQ(Run({"frobnicate", Path("z.dat")}), 1);
    EXPECT_EQ(Run({"list"}), 1);
    EXPECT_EQ(Run({"list", Path("missing.dat")}), 1);
    EXPECT_EQ(Run({"delete", Path("missing.dat"), "x"}), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("missing.dat")));

    const Bytes text = ToBytes("plain text, not an archive");
    WriteFileBytes(Path("plain.txt"), text);
    WriteFileBytes(Path("m"), ToBytes("m"));
    EXPECT_EQ(Run({"add", Path("plain.txt"), Path("m")}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("not an archive"));
    EXPECT_EQ(Run({"check", Path("plain.txt")}), 1);
    EXPECT_EQ(ReadFileBytes(Path("plain.txt")), text);
    EXPECT_EQ(Run({"add", Path("z.dat"), "-n", std::string(32, 'x'), Path("m")}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("1 to 31"));
}

}  // namespace

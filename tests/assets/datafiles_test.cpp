// Tests of the data folder look-up: folder first, archive second, and names that must not become paths.
#include "assets/datafiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/archive.h"
#include "platform/failure.h"

#include <sys/stat.h>
#include "tests/assets/helpers.h"

namespace {

using namespace assets_test;
using ::testing::HasSubstr;

class DataFilesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        savedArchive_ = SelectedArchive();
        savedFolder_ = DataFolder();
        std::filesystem::create_directories(dir_ / "data" / "objects");
        SetDataFolder(Path("data"));
        Archive a;
        OpenArchive(a, Path("data/zrq.dat").c_str(), ArchiveMode::ReadWrite);
        AddMember(a, ToBytes("from archive"), "walk0.lws");
        AddMember(a, ToBytes("archive only"), "fluga0.lws");
        AddMember(a, ToBytes("archive escape"), "../secret.lws");
        CloseArchive(a);
        SelectArchive(Path("data/zrq.dat"));
        WriteFileBytes(Path("data/walk0.lws"), ToBytes("from folder"));
        WriteFileBytes(Path("data/objects/man.lwo"), ToBytes("nested"));
        WriteFileBytes(Path("secret.lws"), ToBytes("outside the data folder"));
    }
    void TearDown() override {
        SelectArchive(savedArchive_);
        SetDataFolder(savedFolder_);
        TempDirTest::TearDown();
    }
    std::string savedArchive_, savedFolder_;
};

TEST_F(DataFilesTest, FolderFirstThenArchive) {
    EXPECT_EQ(DataPath("walk0.lws"), Path("data") + "/walk0.lws");
    EXPECT_EQ(ReadDataFile("walk0.lws"), ToBytes("from folder"));
    EXPECT_EQ(ReadDataFile("FLUGA0.LWS"), ToBytes("archive only"));
    EXPECT_EQ(ReadDataFile("objects/man.lwo"), ToBytes("nested"));
    std::string error;
    EXPECT_EQ(ReadDataFile("ide1.lws", &error), std::nullopt);
    EXPECT_THAT(error, HasSubstr("\"ide1.lws\" is not in " + Path("data")));
    EXPECT_THAT(error, HasSubstr("no member \"ide1.lws\""));
    // A folder of that name is not a file.
    EXPECT_EQ(ReadDataFile("objects", &error), std::nullopt);
}

TEST_F(DataFilesTest, NamesThatCouldEscapeAreLookedUpInTheArchiveOnly) {
    // The same name as a path would reach the file beside the data folder.
    ASSERT_TRUE(std::filesystem::exists(DataPath("../secret.lws")));
    EXPECT_EQ(ReadDataFile("../secret.lws"), ToBytes("archive escape"));
    std::string error;
    for (const std::string& name : {Path("secret.lws"), std::string("objects/../../secret.lws"),
                                   std::string("..\\secret.lws"), std::string("objects\\man.lwo")}) {
        EXPECT_EQ(ReadDataFile(name, &error), std::nullopt) << name;
        EXPECT_THAT(error, HasSubstr("no member")) << name;
    }
}

TEST_F(DataFilesTest, EmptyFolderMeansTheCurrentOne) {
    SetDataFolder("");
    EXPECT_EQ(DataFolder(), ".");
    EXPECT_EQ(DataPath("x"), "./x");
}

// Damaged is not missing: a file that is there but not a regular file (a FIFO is refused
// without waiting for a writer), a member that fails its check, a damaged archive: each one line.
TEST_F(DataFilesTest, DamagedOrNotAFileIsAnErrorNotMissing) {
    ASSERT_EQ(mkfifo(Path("data/pipe.lwo").c_str(), 0644), 0);
    try {
        ReadDataFile("pipe.lwo");
        ADD_FAILURE() << "a FIFO was read";
    } catch (const ShowFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("pipe.lwo: not a regular file"));
    }
    RawArchive raw;
    raw.Add("good.lwo", Pattern(100, 1));
    raw.Add("bad.lwo", Pattern(100, 2));
    raw.entries[1].size = 101;
    WriteFileBytes(Path("data/zrq.dat"), raw.Assemble());
    EXPECT_EQ(ReadDataFile("good.lwo"), Pattern(100, 1));
    try {
        ReadDataFile("BAD.LWO");
        ADD_FAILURE() << "a damaged member was read";
    } catch (const ShowFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("member \"bad.lwo\": inflates to 100 bytes, not 101"));
    }
    std::string error;
    EXPECT_EQ(ReadDataFile("other.lwo", &error), std::nullopt);   // missing is still missing
    WriteFileBytes(Path("data/zrq.dat"), ToBytes("garbage, then a smile :-)"));
    try {
        ReadDataFile("good.lwo");
        ADD_FAILURE() << "a damaged archive was read";
    } catch (const ShowFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("zrq.dat"));
    }
}

}  // namespace

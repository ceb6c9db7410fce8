// Tests of the data folder search: --data, then RU99_DATA, then the installed data beside the
// program, then the build's data for a program run from its build tree.
#include "assets/datafolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/assets/helpers.h"

namespace {

using namespace assets_test;
using ::testing::HasSubstr;
using ::testing::Not;

// An install (prefix/bin, prefix/share/ru99), a build tree (build/, build/data) and a user folder.
class DataFolderTest : public TempDirTest {
protected:
    // Builds an install (prefix/bin, prefix/share/ru99) and a build tree with its data. It also
    // makes build2, a sibling whose name begins like build, and the folders given by option and
    // environment.
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* d : {"prefix/bin", "prefix/share/ru99", "build/data", "build2", "mine", "env"})
            std::filesystem::create_directories(dir_ / d);
    }
    // Places for a program installed at prefix/bin/ru99. installRelative, taken from the program's
    // folder, reaches prefix/share/ru99, which exists after SetUp.
    DataFolderPlaces Installed() const {
        DataFolderPlaces p;
        p.executable = Path("prefix/bin/ru99");
        p.installRelative = "../share/ru99";
        p.buildDir = Path("build");
        p.buildData = Path("build/data");
        return p;
    }
    // The same places, but the program sits directly in the build folder, so the build's data
    // becomes a candidate.
    DataFolderPlaces InBuild() const {
        DataFolderPlaces p = Installed();
        p.executable = Path("build/ru99");
        return p;
    }
};

TEST_F(DataFolderTest, FindsTheFirstPlaceInOrder) {
    struct Case {
        const char* what;
        DataFolderPlaces places;
        std::string expected;
    };
    // Both the option and the environment folder exist here, so only the search order decides
    // which one wins.
    DataFolderPlaces both = Installed();
    both.option = Path("mine");
    both.environment = Path("env");
    DataFolderPlaces env = Installed();
    env.environment = Path("env");
    DataFolderPlaces tools = InBuild();
    // A program two folders below the build folder still counts as inside the build tree.
    tools.executable = Path("build/tools/zrqview/zrqview");
    // Results are compared as strings. The installed case therefore also checks that
    // prefix/bin/../share/ru99 comes back with the ".." resolved.
    const Case cases[] = {
        {"--data before RU99_DATA", both, Path("mine")},
        {"RU99_DATA before the installed data", env, Path("env")},
        {"the installed data, without \"..\"", Installed(), Path("prefix/share/ru99")},
        {"the build's data for a program in its build tree", InBuild(), Path("build/data")},
        {"a tool deeper in the build tree", tools, Path("build/data")},
    };
    for (const Case& c : cases) {
        std::string folder, error;
        EXPECT_TRUE(FindDataFolder(c.places, folder, error)) << c.what << ": " << error;
        EXPECT_EQ(folder, c.expected) << c.what;
    }
}

// A named folder that is missing is an error naming where it came from. The existing environment
// folder is not tried as a fallback.
TEST_F(DataFolderTest, AGivenFolderThatIsNotThereIsAnErrorNotAFallBack) {
    DataFolderPlaces option = Installed();
    option.option = Path("nowhere");
    option.environment = Path("env");
    std::string folder, error;
    EXPECT_FALSE(FindDataFolder(option, folder, error));
    EXPECT_EQ(error, "data folder " + Path("nowhere") + " not found (given by --data)");

    DataFolderPlaces env = Installed();
    // A path that exists but is a file is not accepted as a data folder.
    env.environment = Path("prefix/share/ru99/zrq.dat");  // a file, not a folder
    error.clear();
    EXPECT_FALSE(FindDataFolder(env, folder, error));
    EXPECT_EQ(error, "data folder " + Path("prefix/share/ru99/zrq.dat") + " not found (given by RU99_DATA)");
}

TEST_F(DataFolderTest, MissingDataNamesEveryFolderLookedIn) {
    // Once the installed folder is removed, the installed program has nothing left to try.
    // build/data still exists but is not offered, because the program is outside the build tree.
    std::filesystem::remove(dir_ / "prefix/share/ru99");
    std::string folder, error;
    // An installed program never falls back to the folder it was built in.
    EXPECT_FALSE(FindDataFolder(Installed(), folder, error));
    EXPECT_EQ(error, "no data folder found: looked in " + Path("prefix/share/ru99") +
                         " (the installed data); give --data DIR or set RU99_DATA");

    // A build tree whose name merely begins like the build folder's is another tree.
    DataFolderPlaces sibling = Installed();
    // build2 shares its first characters with build, so a plain string-prefix test would wrongly
    // place this program inside the build tree.
    sibling.executable = Path("build2/ru99");
    sibling.installRelative = "share/ru99";
    error.clear();
    EXPECT_FALSE(FindDataFolder(sibling, folder, error));
    EXPECT_THAT(error, Not(HasSubstr("build's data")));

    // With the build data removed, the message lists both places in search order, each with its
    // label.
    std::filesystem::remove(dir_ / "build/data");
    DataFolderPlaces build = InBuild();
    error.clear();
    EXPECT_FALSE(FindDataFolder(build, folder, error));
    EXPECT_EQ(error, "no data folder found: looked in " + Path("share/ru99") + " (the installed data) and " +
                         Path("build/data") + " (the build's data); give --data DIR or set RU99_DATA");

    // With no places given at all, the message still names the remedy and stays on a single line.
    DataFolderPlaces unknown;
    error.clear();
    EXPECT_FALSE(FindDataFolder(unknown, folder, error));
    EXPECT_THAT(error, HasSubstr("give --data DIR or set RU99_DATA"));
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 0);
}

}  // namespace

// Tests of the archive tool's commands, driven in-process.
#include "tools/zrqpack/commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "assets/archive.h"
#include "tests/assets/helpers.h"

namespace {

using namespace assets_test;
using ::testing::HasSubstr;

// Fixture whose Run drives the tool in-process through RunZrqpack, collecting its standard output
// in out_ and its error output in err_; Path and dir_ come from TempDirTest.
class ZrqpackTest : public TempDirTest {
protected:
    int Run(std::vector<std::string> args) {
        // Both streams are emptied first, so a HasSubstr check after a Run only sees text written
        // by that one call and not by earlier commands in the same test.
        out_.str(""), err_.str("");
        return RunZrqpack(args, out_, err_);
    }
    std::ostringstream out_, err_;
};

TEST_F(ZrqpackTest, AddListExtractDeleteCheck) {
    const std::string dat = Path("z.dat");
    WriteFileBytes(Path("t003.tga"), Pattern(3000, 1));
    WriteFileBytes(Path("walk0.lws"), ToBytes("scene"));
    // One add with two sources stores two members under their file names.
    ASSERT_EQ(Run({"add", dat, Path("t003.tga"), Path("walk0.lws")}), 0) << err_.str();
    // -n stores walk0.lws's bytes under the name Other.bin, so the archive now holds three
    // members.
    ASSERT_EQ(Run({"add", dat, "-n", "Other.bin", Path("walk0.lws")}), 0) << err_.str();
    ASSERT_EQ(Run({"list", dat}), 0) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("t003.tga"));
    // 3010 bytes is 3000 for t003.tga plus 5 for "scene" stored twice, under walk0.lws and
    // Other.bin.
    EXPECT_THAT(out_.str(), HasSubstr("3 members, 3010 bytes"));
    // Adding a name that folds to an existing one replaces it.
    WriteFileBytes(Path("WALK0.LWS"), ToBytes("newer scene"));
    // WALK0.LWS differs from walk0.lws only in case, so add reports a replacement and the member
    // count stays at three.
    ASSERT_EQ(Run({"add", dat, Path("WALK0.LWS")}), 0) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("replaced WALK0.LWS"));
    // Delete matches names without regard to case: "other.BIN" removes Other.bin, so the second
    // delete finds nothing and exits 1.
    ASSERT_EQ(Run({"delete", dat, "other.BIN"}), 0) << err_.str();
    EXPECT_EQ(Run({"delete", dat, "other.bin"}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("no member \"other.bin\""));
    ASSERT_EQ(Run({"check", dat}), 0) << err_.str();
    // Two members remain: t003.tga and the replaced WALK0.LWS.
    EXPECT_THAT(out_.str(), HasSubstr("2 members"));

    ASSERT_EQ(Run({"extract", dat, Path("out")}), 0) << err_.str();
    EXPECT_EQ(ReadFileBytes(Path("out/t003.tga")), Pattern(3000, 1));
    // The replaced member is extracted under its new spelling and with the newer bytes.
    EXPECT_EQ(ReadFileBytes(Path("out/WALK0.LWS")), ToBytes("newer scene"));
    // Extracting a single named member that is absent fails with status 1 and names it on err_.
    EXPECT_EQ(Run({"extract", dat, Path("one"), "nothere"}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("no member \"nothere\""));
}

TEST_F(ZrqpackTest, ExtractNeverWritesOutsideTheFolder) {
    const std::string dat = Path("z.dat");
    {
        // The members are written through the library, not through add, because add refuses names
        // like these.
        Archive a;
        OpenArchive(a, dat.c_str(), ArchiveMode::ReadWrite);
        for (const char* name : {"../escaped", "..", ".", "sub/inner", "/abs", "..\\win", "link", "ok.txt"})
            ASSERT_EQ(AddMember(a, ToBytes(name), name), 1) << name;
    }
    std::filesystem::create_directories(dir_ / "out");
    // A symlink called link already sits in the target folder, pointing at victim, which does not
    // exist; extracting a member called link must not write through it.
    std::filesystem::create_symlink(dir_ / "victim", dir_ / "out" / "link");

    // Status 1 reports the refusals, but the acceptable member is still written.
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
    // Only ok.txt and the pre-made link are present, so ".", "..", "/abs" and "..\\win" produced
    // no file either.
    EXPECT_THAT(written, ::testing::UnorderedElementsAre("ok.txt", "link"));

    // Asking for one by name is refused the same way.
    EXPECT_EQ(Run({"extract", dat, Path("out2"), "../escaped"}), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("escaped")));
}

TEST_F(ZrqpackTest, CheckFindsADamagedMember) {
    RawArchive raw;
    raw.Add("good", Pattern(100, 1));
    raw.Add("bad", Pattern(100, 2));
    // The directory now records 101 bytes for "bad" while its stored data still yields 100.
    raw.entries[1].size = 101;
    WriteFileBytes(Path("z.dat"), raw.Assemble());
    EXPECT_EQ(Run({"check", Path("z.dat")}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("member \"bad\": inflates to 100 bytes, not 101"));
    // Check does not stop at the first damaged member; it goes on and reports the total.
    EXPECT_THAT(err_.str(), HasSubstr("1 of 2 members are damaged"));
}

TEST_F(ZrqpackTest, RefusesBadUsageAndNonArchives) {
    // With no arguments, usage goes to err_ with status 1, while --help prints it to out_ with
    // status 0.
    EXPECT_EQ(Run({}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("usage: zrqpack"));
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_THAT(out_.str(), HasSubstr("usage: zrqpack"));
    EXPECT_EQ(Run({"frobnicate", Path("z.dat")}), 1);
    EXPECT_EQ(Run({"list"}), 1);
    EXPECT_EQ(Run({"list", Path("missing.dat")}), 1);
    EXPECT_EQ(Run({"delete", Path("missing.dat"), "x"}), 1);
    // Failed list and delete commands on a missing archive must not create it.
    EXPECT_FALSE(std::filesystem::exists(Path("missing.dat")));

    const Bytes text = ToBytes("plain text, not an archive");
    WriteFileBytes(Path("plain.txt"), text);
    WriteFileBytes(Path("m"), ToBytes("m"));
    EXPECT_EQ(Run({"add", Path("plain.txt"), Path("m")}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("not an archive"));
    EXPECT_EQ(Run({"check", Path("plain.txt")}), 1);
    EXPECT_EQ(ReadFileBytes(Path("plain.txt")), text);
    // A 32-character name is refused; the message gives the allowed range of 1 to 31 characters.
    EXPECT_EQ(Run({"add", Path("z.dat"), "-n", std::string(32, 'x'), Path("m")}), 1);
    EXPECT_THAT(err_.str(), HasSubstr("1 to 31"));
}

// The members of an archive, name -> bytes, read through the library (empty when it does not open).
std::map<std::string, Bytes> Members(const std::string& path) {
    std::map<std::string, Bytes> members;
    Archive a;
    // Opened in the default mode; if opening fails, a.file stays null, the loop body never runs
    // and the map is empty.
    OpenArchive(a, path.c_str());
    for (int i = 0; a.file && i < a.count; ++i) {
        auto bytes = ReadEntry(a, i);
        // A member whose ReadEntry comes back empty is mapped to the text "(damaged)", so
        // comparisons against an expected map fail instead of dereferencing nothing. Members with
        // equal names share one key.
        members[std::string(a.directory[size_t(i)].name)] = bytes ? *bytes : ToBytes("(damaged)");
    }
    return members;
}

TEST_F(ZrqpackTest, AFailedAddOrReplaceLeavesTheArchiveAsItWas) {
    const std::string dat = Path("z.dat");
    WriteFileBytes(Path("a.bin"), Pattern(5000, 1));
    WriteFileBytes(Path("b.bin"), Pattern(7000, 2));
    ASSERT_EQ(Run({"add", dat, Path("a.bin"), Path("b.bin")}), 0) << err_.str();
    // Raw bytes of the good archive; every failing case must leave the file byte-for-byte the
    // same.
    const Bytes before = ReadFileBytes(dat);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        // Replacing a member from a source that does not exist: the member stays.
        {{"add", dat, "-n", "a.bin", Path("nothere")}, "cannot open"},
        // An unreadable second source: the first is not added either, and nothing is lost.
        {{"add", dat, Path("a.bin"), Path("nothere")}, "nothing added"},
        {{"add", dat, Path("a.bin"), dir_.string()}, "is a folder"},
        // Names that extract would refuse are refused on add.
        {{"add", dat, "-n", "..", Path("a.bin")}, "could not be extracted"},
        {{"add", dat, "-n", "sub/x", Path("a.bin")}, "could not be extracted"},
        {{"add", dat, "-n", "bell\a", Path("a.bin")}, "could not be extracted"},
        {{"add", dat, "-n", "tab\tname", Path("a.bin")}, "could not be extracted"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        EXPECT_EQ(Run(args), 1) << c.message;
        EXPECT_THAT(err_.str(), HasSubstr(c.message));
        EXPECT_EQ(ReadFileBytes(dat), before) << c.message;
    }
    // Nothing is left behind beside the archive.
    int files = 0;
    // Only regular files are counted, so the source folder passed as dir_ and any subfolders are
    // ignored.
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) files += entry.is_regular_file();
    // Three regular files: z.dat, a.bin and b.bin. A temporary file left over by a failed add
    // would raise the count.
    EXPECT_EQ(files, 3);
    // Control characters in names are never printed raw.
    Run({"add", dat, "-n", "esc\x1b[2J", Path("a.bin")});
    EXPECT_THAT(err_.str(), HasSubstr("esc\\x1b[2J"));
}

TEST_F(ZrqpackTest, ConcurrentAddsBothLand) {
    // Many tools adding to one archive at once: every member is there afterwards.
    const std::string dat = Path("z.dat");
    constexpr int kWriters = 6;
    std::vector<pid_t> children;
    // Each writer is a separate process running the built binary on the same z.dat, with no
    // coordination between them, and each has its own 200000-byte pattern seeded w + 1.
    for (int w = 0; w < kWriters; ++w) {
        const std::string src = Path("m" + std::to_string(w));
        WriteFileBytes(src, Pattern(200000, uint32_t(w + 1)));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl(ZRQPACK_BINARY, ZRQPACK_BINARY, "add", dat.c_str(), src.c_str(), (char*)nullptr);
            // Reached only if execl fails; _exit keeps the child from running the rest of the
            // test, and 127 makes the parent's exit-status check fail.
            _exit(127);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::map<std::string, Bytes> members = Members(dat);
    // Six members named m0 to m5, each holding its own pattern, show that no writer's add was
    // overwritten by another.
    ASSERT_EQ(members.size(), size_t(kWriters));
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(members["m" + std::to_string(w)], Pattern(200000, uint32_t(w + 1)));
}

// zrqpack add and delete killed (SIGKILL) after random delays spread over their run: afterwards the
// archive always checks and holds exactly the old members or exactly the new ones.
TEST_F(ZrqpackTest, KilledAtAnyPointLosesNothing) {
    // base.dat is built once. Every run copies it over z.dat, so every kill starts from the same
    // three-member archive.
    const std::string base = Path("base.dat"), dat = Path("z.dat");
    WriteFileBytes(Path("keep"), Pattern(300000, 1));
    WriteFileBytes(Path("swap"), Pattern(200000, 2));
    WriteFileBytes(Path("small"), ToBytes("a small member"));
    ASSERT_EQ(Run({"add", base, Path("keep"), Path("swap"), Path("small")}), 0) << err_.str();
    std::filesystem::create_directory(dir_ / "new");
    WriteFileBytes(Path("new/swap"), Pattern(400000, 3));
    WriteFileBytes(Path("new/extra"), Pattern(600000, 4));
    const std::map<std::string, Bytes> before = Members(base);
    ASSERT_EQ(before.size(), 3u);

    const std::vector<std::vector<std::string>> commands = {
        {"add", dat, Path("new/swap"), Path("new/extra")},
        {"delete", dat, "keep", "small"},
    };
    // afterAdd replaces swap and adds extra, giving four members; afterDelete leaves swap alone as
    // one member.
    std::map<std::string, Bytes> afterAdd = before, afterDelete = before;
    afterAdd["swap"] = Pattern(400000, 3);
    afterAdd["extra"] = Pattern(600000, 4);
    afterDelete.erase("keep");
    afterDelete.erase("small");

    // Forks and execs the binary with its output sent to /dev/null; the child exits 127 if execv
    // fails. A failed fork returns -1, which the ASSERT_GT in the loop catches.
    auto spawn = [](const std::vector<std::string>& args) {
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv{const_cast<char*>(ZRQPACK_BINARY)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execv(ZRQPACK_BINARY, argv.data());
            _exit(127);
        }
        return pid;
    };
    // How long an uninterrupted run takes, so the kills fall all over it.
    std::filesystem::copy_file(base, dat, std::filesystem::copy_options::overwrite_existing);
    auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(spawn(commands[0]), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(Members(dat), afterAdd);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);

    std::mt19937 random(12345);
    int counts[2][2] = {};   // [command][ended with the new members]
    constexpr int kRuns = 120;
    for (int run = 0; run < kRuns; ++run) {
        // Runs alternate between add and delete, 60 kills each.
        const int which = run % 2;
        std::filesystem::copy_file(base, dat, std::filesystem::copy_options::overwrite_existing);
        pid_t pid = spawn(commands[size_t(which)]);
        ASSERT_GT(pid, 0);
        // The delay is drawn from 0 to 1.2 times the timed run. For example, a span of 50000 µs
        // gives modulus 60001, so some kills land after the command has finished. The +1 keeps the
        // modulus nonzero when span is 0.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % uint64_t(span.count() * 12 / 10 + 1)));
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        // Whatever moment the kill hit, the archive must still pass check.
        ASSERT_EQ(Run({"check", dat}), 0) << "run " << run << ": " << err_.str();
        std::map<std::string, Bytes> now = Members(dat);
        const std::map<std::string, Bytes>& after = which == 0 ? afterAdd : afterDelete;
        ASSERT_TRUE(now == before || now == after) << "run " << run << ": " << now.size() << " members";
        // counts[which][0] tallies runs that ended with the old members and counts[which][1] runs
        // that ended with the new ones.
        counts[which][now == after] += 1;
    }
    // The kills fell both before and after the commit point of each command (not a timing claim:
    // they are spread over 1.2 times a whole run).
    RecordProperty("add_old_new", std::to_string(counts[0][0]) + "/" + std::to_string(counts[0][1]));
    RecordProperty("delete_old_new", std::to_string(counts[1][0]) + "/" + std::to_string(counts[1][1]));
    std::printf("killed add: %d old, %d new; killed delete: %d old, %d new\n", counts[0][0], counts[0][1],
                counts[1][0], counts[1][1]);
    // The next writer removes what killed writers left behind.
    ASSERT_EQ(Run({"add", dat, Path("small")}), 0) << err_.str();
    // rfind(prefix, 0) == 0 is a starts-with test. No file in dir_ may start with ".z.dat." once
    // the next add has run.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_NE(entry.path().filename().string().rfind(".z.dat.", 0), 0u) << entry.path();
}

}  // namespace

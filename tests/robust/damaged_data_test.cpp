// The show on damaged copies of its data files: each file missing, cut at ten points and with
// bits flipped at random. A fault the loaders can see ends the show with one line naming the file
// and exit status 1; damage nothing can see (a flipped bit in a sound sample or a model's
// coordinate) plays to the banner. Never a crash, a hang or a write outside the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "program.h"

namespace {

const std::string kData = RU99_TEST_DATA_DIR;
const char* const kFiles[] = {"zrq.dat", "dovorod.mac", "test.xm", "kx2.xm"};

std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct Damage {
    std::string what;
    const char* file;
    bool missing = false;
    std::vector<char> bytes;   // the file's new content
    bool mayPlay = false;      // the damage may be invisible to the loaders
};

std::vector<Damage> Damages() {
    std::vector<Damage> all;
    std::mt19937 random(1999);
    for (const char* file : kFiles) {
        const std::vector<char> good = ReadBytes(kData + "/" + file);
        all.push_back({std::string(file) + " missing", file, true, {}, false});
        // Ten cuts: the first bytes, then evenly through the file up to its last byte.
        for (int k = 0; k < 10; ++k) {
            const size_t cut = k == 0 ? 3 : good.size() * size_t(k) / 10 + (k == 9 ? good.size() / 10 - 1 : 0);
            all.push_back({std::string(file) + " cut to " + std::to_string(cut) + " bytes", file, false,
                           std::vector<char>(good.begin(), good.begin() + std::ptrdiff_t(cut)), false});
        }
        for (int k = 0; k < 3; ++k) {
            std::vector<char> bytes = good;
            for (int flip = 0; flip < 4; ++flip)
                bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random)] ^=
                    char(1 << std::uniform_int_distribution<int>(0, 7)(random));
            all.push_back({std::string(file) + " with four bits flipped (" + std::to_string(k) + ")", file, false,
                           bytes, true});
        }
    }
    return all;
}

TEST(DamagedData, EndsWithOneLineNamingTheFileOrPlaysThrough) {
    const std::string cwd = std::filesystem::current_path();
    const std::vector<std::string> before = Listing(cwd);
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.what);
        TempFolder folder;
        for (const char* name : kFiles) std::filesystem::copy_file(kData + "/" + name, folder.path + "/" + name);
        if (d.missing) std::filesystem::remove(folder.path + "/" + d.file);
        else WriteBytes(folder.path + "/" + d.file, d.bytes);
        const std::vector<std::string> files = Listing(folder.path);

        const ProgramRun run = RunProgram({"--headless", "--fps", "10", "--data", folder.path});
        ASSERT_NE(run.status, -1) << "ended by a signal\n" << run.err;
        if (run.status == 0) {
            EXPECT_TRUE(d.mayPlay) << "damage went unnoticed";
            EXPECT_NE(run.out.find(" RU99 demo by ZRQ"), std::string::npos) << run.out;
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_NE(run.err.find(d.file), std::string::npos) << run.err;
        }
        EXPECT_EQ(Listing(folder.path), files) << "the data folder changed";
    }
    EXPECT_EQ(Listing(cwd), before) << "the program wrote beside the tests";
}

}  // namespace

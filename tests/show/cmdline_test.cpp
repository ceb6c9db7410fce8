// The command line.
#include "show/cmdline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool Parse(std::vector<const char*> args, CommandLine& cmd, std::string& error) {
    args.insert(args.begin(), "ru99");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), cmd, error);
}

TEST(CommandLine, ReadsEveryOption) {
    CommandLine cmd;
    std::string error;
    ASSERT_TRUE(Parse({"--data", "/d", "--mode", "11", "--audio", "none", "--fullscreen", "--headless",
                       "--fps", "60", "--frames", "/f", "--every", "3", "--log"},
                      cmd, error))
        << error;
    EXPECT_EQ(cmd.dataDir, "/d");
    EXPECT_EQ(cmd.display.mode, 11);
    EXPECT_EQ(cmd.music.audio, "none");
    EXPECT_TRUE(cmd.display.fullscreen);
    EXPECT_TRUE(cmd.display.headless);
    EXPECT_TRUE(cmd.music.headless);
    EXPECT_EQ(cmd.music.fps, 60);
    EXPECT_EQ(cmd.display.framesDir, "/f");
    EXPECT_EQ(cmd.display.every, 3);
    EXPECT_TRUE(cmd.log);
}

TEST(CommandLine, RefusesBadOptionsWithAReason) {
    const std::vector<std::vector<const char*>> cases = {
        {"--mode", "0"}, {"--mode", "14"}, {"--mode", "x"}, {"--mode"},   {"--fps", "0"},
        {"--fps", "6x"}, {"--every", "0"}, {"--audio", ""}, {"--bogus"},  {"extra"},
    };
    for (const auto& args : cases) {
        CommandLine cmd;
        std::string error;
        EXPECT_FALSE(Parse(args, cmd, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

}  // namespace

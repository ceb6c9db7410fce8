// The command line.
#include "show/cmdline.h"
#include "show/sequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the list by value and puts the program name first, since ParseCommandLine reads argc and
// argv with argv[0] as the program; error is filled when it returns false.
bool Parse(std::vector<const char*> args, CommandLine& cmd, std::string& error) {
    args.insert(args.begin(), "ru99");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), cmd, error);
}

// --headless sets both display.headless and music.headless.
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

TEST(CommandLine, ReadsTheWatchingAndExportOptions) {
    CommandLine cmd;
    std::string error;
    ASSERT_TRUE(Parse({"--start", "2", "--end", "desert", "--record", "out.mp4", "--record-size", "640x480",
                       "--hash", "--pacing"},
                      cmd, error))
        << error;
    // Part numbers are stored from zero: --start 2 gives 1, and the part named desert gives 7.
    EXPECT_EQ(cmd.show.firstPart, 1);
    EXPECT_EQ(cmd.show.lastPart, 7);
    EXPECT_EQ(cmd.show.record, "out.mp4");
    EXPECT_EQ(cmd.show.recordWidth, 640);
    EXPECT_EQ(cmd.show.recordHeight, 480);
    EXPECT_TRUE(cmd.show.hash);
    EXPECT_TRUE(cmd.show.pacing);
    // Recording: no window, no menus, 60 frames a second unless told.
    EXPECT_TRUE(cmd.display.headless);
    EXPECT_TRUE(cmd.music.headless);
    EXPECT_EQ(cmd.music.fps, 60);

    CommandLine windowed;
    ASSERT_TRUE(Parse({"--record", "out.mkv", "--window", "--fps", "30"}, windowed, error)) << error;
    EXPECT_FALSE(windowed.display.headless);
    EXPECT_EQ(windowed.music.fps, 30);
    // Without --record-size, a recording is 1280 x 960.
    EXPECT_EQ(windowed.show.recordWidth, 1280);
    EXPECT_EQ(windowed.show.recordHeight, 960);

    CommandLine bench;
    ASSERT_TRUE(Parse({"--bench", "--start", "poem-walk"}, bench, error)) << error;
    EXPECT_TRUE(bench.show.bench);
    EXPECT_TRUE(bench.display.headless);
    EXPECT_EQ(bench.music.fps, 60);
    // poem-walk is part 11, so it is stored as 10; with no --end, lastPart is -1, meaning play to
    // the end of the show.
    EXPECT_EQ(bench.show.firstPart, 10);
    EXPECT_EQ(bench.show.lastPart, -1);
}

TEST(CommandLine, AnUnknownPartNamesTheValidOnes) {
    CommandLine cmd;
    std::string error;
    EXPECT_FALSE(Parse({"--start", "stils"}, cmd, error));
    EXPECT_NE(error.find("no part \"stils\""), std::string::npos) << error;
    // The error lists every part by its one-based number and name.
    EXPECT_NE(error.find("1 opening-walk, 2 stills, 3 bent-tube"), std::string::npos) << error;
    EXPECT_NE(error.find("11 poem-walk"), std::string::npos) << error;
}

TEST(CommandLine, ChoosesTheMetaballVariant) {
    const struct {
        std::vector<const char*> args;
        MetaballChoice choice;
    } cases[] = {
        {{}, MetaballChoice::ByProcessor},
        {{"--metaballs", "exact"}, MetaballChoice::Exact},
        {{"--metaballs", "approx"}, MetaballChoice::Approximate},
        {{"--metaballs", "approx", "--metaballs", "exact"}, MetaballChoice::Exact},
    };
    for (const auto& c : cases) {
        CommandLine cmd;
        std::string error;
        ASSERT_TRUE(Parse(c.args, cmd, error)) << error;
        EXPECT_EQ(cmd.show.metaballs, c.choice) << c.args.size();
    }
}

TEST(CommandLine, RefusesBadOptionsWithAReason) {
    // The rejected inputs include missing values, numbers out of range or malformed, empty
    // strings, unknown options, a stray argument, a start after the end, record sizes that are not
    // WxH or are refused, and --bench or --repeat combined with --record.
    const std::vector<std::vector<const char*>> cases = {
        {"--mode", "0"}, {"--mode", "14"}, {"--mode", "x"}, {"--mode"},   {"--fps", "0"},
        {"--fps", "6x"}, {"--every", "0"}, {"--audio", ""}, {"--bogus"},  {"extra"},
        {"--start", "0"}, {"--start", "12"}, {"--end", "nosuch"}, {"--start"},
        {"--start", "desert", "--end", "stills"}, {"--record", ""}, {"--record"},
        {"--record-size", "1280"}, {"--record-size", "1281x960"}, {"--record-size", "8x8"},
        {"--record-size", "x960"}, {"--bench", "--record", "a.mp4"}, {"--repeat", "0"}, {"--repeat"},
        {"--repeat", "2", "--record", "a.mp4"}, {"--metaballs", "fast"}, {"--metaballs", ""}, {"--metaballs"},
    };
    for (const auto& args : cases) {
        CommandLine cmd;
        std::string error;
        // args[0] names the failing case.
        EXPECT_FALSE(Parse(args, cmd, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

}  // namespace

// --help names every part with the number --start and --end take for it.
TEST(CommandLine, HelpListsThePartsByNumberAndName) {
    const std::string help = UsageText();
    // i + 1 because the numbers taken by --start are one-based.
    for (size_t i = 0; i < PlayedParts().size(); ++i)
        EXPECT_NE(help.find(std::to_string(i + 1) + " " + PlayedParts()[i].name), std::string::npos)
            << PlayedParts()[i].name << "\n" << help;
}

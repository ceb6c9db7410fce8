// The forged modules: sync marks against the timeline, playing through libxmp, loudness,
// and the same bytes on every run.
#include "tools/forge/music_forge.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/xmsync.h"
#include "tools/forge/music_render.h"
#include "tools/forge/music_score.h"

namespace {

// Score and timeline files are read from the source tree, whose location the build passes in as
// RU99_SOURCE_DIR.
const std::string kData = RU99_SOURCE_DIR "/data";

// If the timeline does not read, a non-fatal failure is recorded and whatever t holds is returned.
std::vector<TimelineModule> Timeline() {
    std::vector<TimelineModule> t;
    std::string error;
    EXPECT_TRUE(ReadTimeline(kData + "/timeline.txt", t, error)) << error;
    return t;
}

// The forged modules are costly to make and render: make them once for all tests.
class ForgedMusicTest : public ::testing::Test {
protected:
    // Forges every module twice, with sync marks (true) and without (false). The && skips the
    // second run if the first fails, so error_ holds the first failure.
    static void SetUpTestSuite() {
        std::string error;
        ok_ = ForgeAllMusic(kData, true, withSync_, error) && ForgeAllMusic(kData, false, noSync_, error);
        error_ = error;
    }
    // Each test re-checks the suite result, so a forge failure shows up in every test with its
    // message, instead of tests indexing empty vectors.
    void SetUp() override {
        ASSERT_TRUE(ok_) << error_;
        ASSERT_EQ(withSync_.size(), 2u);
        ASSERT_EQ(noSync_.size(), 2u);
    }
    static inline bool ok_ = false;
    static inline std::string error_;
    static inline std::vector<ForgedMusic> withSync_, noSync_;
};

// (row, channel, value) of every sync command, rows counted from the module's start.
std::vector<std::tuple<int, int, int>> SyncsByRow(const std::vector<uint8_t>& bytes, int& rows) {
    XmSyncMap map;
    std::string error;
    EXPECT_TRUE(ReadXmSync(bytes.data(), bytes.size(), map, error)) << error;
    std::vector<std::tuple<int, int, int>> out;
    rows = 0;
    for (int order : map.orders) {
        EXPECT_EQ(map.patterns[order].rows, 64);
        for (const auto& row : map.patterns[order].byRow) {
            for (const XmSyncCommand& c : row) out.push_back({rows, c.channel, c.value});
            ++rows;
        }
    }
    return out;
}

// The module forged with marks must carry exactly the timeline's syncs, in order, on channel 0;
// the module forged without them must carry none but play the same number of rows.
TEST_F(ForgedMusicTest, MarksSitOnChannelZeroAtTheTimelinesRows) {
    std::vector<TimelineModule> timeline = Timeline();
    for (size_t m = 0; m < 2; ++m) {
        ASSERT_EQ(withSync_[m].file, timeline[m].file);
        int rows = 0;
        auto found = SyncsByRow(withSync_[m].module.bytes, rows);
        EXPECT_EQ(rows, timeline[m].rows);
        ASSERT_EQ(found.size(), timeline[m].syncs.size()) << timeline[m].file;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(std::get<0>(found[i]), timeline[m].syncs[i].first);
            EXPECT_EQ(std::get<1>(found[i]), 0) << "row " << std::get<0>(found[i]);
            EXPECT_EQ(std::get<2>(found[i]), timeline[m].syncs[i].second);
        }
        auto none = SyncsByRow(noSync_[m].module.bytes, rows);
        EXPECT_TRUE(none.empty()) << timeline[m].file << " --no-sync still has sync commands";
        EXPECT_EQ(rows, timeline[m].rows);
    }
}

TEST_F(ForgedMusicTest, VerificationCatchesMissingOrMovedMarks) {
    std::vector<TimelineModule> timeline = Timeline();
    std::string error;
    EXPECT_TRUE(VerifyModuleSyncs(withSync_[0].module.bytes, timeline[0], true, error)) << error;
    EXPECT_FALSE(VerifyModuleSyncs(noSync_[0].module.bytes, timeline[0], true, error));
    EXPECT_NE(error.find("is missing from channel 0"), std::string::npos) << error;
    // With the third argument false, a module that carries marks is rejected as having marks the
    // timeline lacks.
    EXPECT_FALSE(VerifyModuleSyncs(withSync_[0].module.bytes, timeline[0], false, error));
    EXPECT_NE(error.find("which the timeline does not have"), std::string::npos) << error;
    TimelineModule moved = timeline[0];
    // Moving the last mark one row later makes the module's mark at row 1264 disagree with a
    // timeline that now wants value 170 at row 1265.
    moved.syncs.back().first += 1;
    EXPECT_FALSE(VerifyModuleSyncs(withSync_[0].module.bytes, moved, true, error));
    EXPECT_NE(error.find("at row 1264 where the timeline wants 170 at row 1265"), std::string::npos) << error;
    TimelineModule longer = timeline[0];
    // The forged module plays 1344 rows, 64 fewer than the altered timeline asks for.
    longer.rows += 64;
    EXPECT_FALSE(VerifyModuleSyncs(withSync_[0].module.bytes, longer, true, error));
    EXPECT_NE(error.find("plays 1344 rows"), std::string::npos) << error;
    TimelineModule faster = timeline[0];
    // Only a tempo that differs from the module's is changed here; the test checks only that
    // verification fails.
    faster.bpm = 126;
    EXPECT_FALSE(VerifyModuleSyncs(withSync_[0].module.bytes, faster, true, error));
    // The forge refuses a timeline whose length the score does not fill.
    ForgedModule out;
    std::ifstream file(kData + "/music/test.txt");
    std::stringstream text;
    text << file.rdbuf();
    // Forging test.txt against the lengthened timeline fails, because the score's sections cover
    // only 1344 rows.
    EXPECT_FALSE(ForgeModule(text.str(), "test.txt", longer, true, out, error));
    EXPECT_NE(error.find("the sections last 1344 rows"), std::string::npos) << error;
}

// Where the marks fall in the music: every row the timeline marks starts a note on the kick,
// the snare or the pads, and every part's end row starts a section of the score. The mark that
// ends a module's last part stops the module: the music has closed its phrase before it, so
// that row only has to start a section.
TEST_F(ForgedMusicTest, MarksFallOnTheMusicsAccents) {
    std::vector<TimelineModule> timeline = Timeline();
    for (const TimelineModule& t : timeline) {
        // The score file shares the module file's stem: everything before the last dot.
        std::string stem = t.file.substr(0, t.file.rfind('.'));
        std::ifstream file(kData + "/music/" + stem + ".txt");
        std::stringstream text;
        text << file.rdbuf();
        Score score;
        ScoreGrid grid;
        std::string error;
        ASSERT_TRUE(ParseScore(text.str(), stem, score, error)) << error;
        ASSERT_TRUE(ArrangeScore(score, grid, error)) << error;
        // Looks up a channel index by name. A missing name records a failure and returns channel
        // 0, so the remaining checks still run.
        auto channel = [&](const char* name) {
            for (size_t c = 0; c < score.channels.size(); ++c)
                if (score.channels[c].name == name) return static_cast<int>(c);
            ADD_FAILURE() << "no channel " << name;
            return 0;
        };
        const int accents[] = {channel("kick"), channel("snare"), channel("pad1")};
        const TimelinePart& last = t.parts.back();
        for (auto [row, value] : t.syncs) {
            // The mark that closes the last part is exempt when that part ends on a mark, as the
            // comment above the test explains.
            if (last.endsOnMark && row == last.endRow) continue;
            bool hit = false;
            for (int c : accents) {
                int note = grid.At(row, c).note;
                // Only values 1 to 96 count as a struck note; 0 (nothing) and anything higher do
                // not count.
                hit = hit || (note >= 1 && note <= 96);
            }
            EXPECT_TRUE(hit) << t.file << " mark " << value << " at row " << row << " falls on no accent";
        }
        for (const TimelinePart& part : t.parts) {
            // A negative endRow means the part has no end row to check.
            if (part.endRow < 0) continue;
            bool starts = false;
            for (const auto& [row, name] : grid.sectionStarts) starts = starts || row == part.endRow;
            EXPECT_TRUE(starts) << t.file << ": " << part.name << " ends at row " << part.endRow
                                << ", inside a section";
        }
    }
}

TEST_F(ForgedMusicTest, LibxmpPlaysBothToTheEnd) {
    std::vector<TimelineModule> timeline = Timeline();
    for (size_t m = 0; m < 2; ++m) {
        const std::vector<uint8_t>& bytes = withSync_[m].module.bytes;
        xmp_context ctx = xmp_create_context();
        ASSERT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())), 0);
        xmp_module_info info;
        xmp_get_module_info(ctx, &info);
        EXPECT_GE(info.mod->chn, 8);
        EXPECT_EQ(info.mod->spd, timeline[m].speed);
        EXPECT_EQ(info.mod->bpm, timeline[m].bpm);
        ASSERT_EQ(xmp_start_player(ctx, 44100, 0), 0);
        // Row by row from the first order to the end of the order list, never back.
        int rows = 0, lastOrder = 0, lastRow = -1;
        xmp_frame_info fi;
        while (xmp_play_frame(ctx) == 0) {
            xmp_get_frame_info(ctx, &fi);
            // A nonzero loop_count means the player has wrapped back to the start, so the count
            // stops at the first full pass.
            if (fi.loop_count > 0) break;
            // Only frame 0 of each row is counted, so rows counts rows, not ticks.
            if (fi.frame != 0) continue;
            // Each counted row must be the next row of the same order or lie in a later order.
            // lastRow starts at -1, so the first row must be row 0.
            EXPECT_TRUE(fi.pos > lastOrder || (fi.pos == lastOrder && fi.row == lastRow + 1))
                << "order " << fi.pos << " row " << fi.row;
            if (fi.pos != lastOrder) {
                EXPECT_EQ(fi.row, 0);
            }
            lastOrder = fi.pos;
            lastRow = fi.row;
            ++rows;
        }
        EXPECT_EQ(rows, timeline[m].rows) << timeline[m].file;
        // total_time is in milliseconds and must be within half a second of rows times the
        // timeline's row length.
        EXPECT_NEAR(fi.total_time / 1000.0, timeline[m].rows * timeline[m].RowSeconds(), 0.5);
        xmp_end_player(ctx);
        xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
}

// The show's player clears the sync commands before playing; what it plays must be exactly
// the module forged without them.
TEST_F(ForgedMusicTest, SyncCommandsDoNotChangeTheSound) {
    for (size_t m = 0; m < 2; ++m) {
        RenderedModule a, b;
        std::string error;
        ASSERT_TRUE(RenderModule(withSync_[m].module.bytes, 44100, a, error)) << error;
        ASSERT_TRUE(RenderModule(noSync_[m].module.bytes, 44100, b, error)) << error;
        ASSERT_EQ(a.pcm.size(), b.pcm.size());
        // The two renders must match sample for sample, not just in length.
        EXPECT_TRUE(a.pcm == b.pcm) << withSync_[m].file;
    }
}

TEST_F(ForgedMusicTest, LoudButNotClipped) {
    for (const ForgedMusic& fm : withSync_) {
        RenderedModule r;
        std::string error;
        ASSERT_TRUE(RenderModule(fm.module.bytes, 44100, r, error)) << error;
        int peak = PeakSample(r.pcm);
        double lufs = IntegratedLoudness(r.pcm, r.rate);
        // 29205 is 32768 × 10^(-1/20), rounded down: the largest 16-bit sample at or below -1
        // dBFS.
        EXPECT_LE(peak, 29205) << fm.file << ": peak above -1 dBFS";
        EXPECT_GE(lufs, -18.0) << fm.file;
        EXPECT_LE(lufs, -12.0) << fm.file;
        // Peak converted to dBFS as 20·log10(peak/32768), printed next to the loudness.
        std::printf("%s: peak %.2f dBFS, integrated loudness %.1f LUFS\n", fm.file.c_str(),
                    20.0 * std::log10(peak / 32768.0), lufs);
    }
}

TEST_F(ForgedMusicTest, SameBytesOnEveryRun) {
    std::vector<ForgedMusic> again;
    std::string error;
    ASSERT_TRUE(ForgeAllMusic(kData, true, again, error)) << error;
    // A second in-process forge must give identical bytes for both modules.
    for (size_t m = 0; m < 2; ++m) EXPECT_TRUE(again[m].module.bytes == withSync_[m].module.bytes);
    // The files the build's forge run wrote (another process, perhaps another build).
    for (const ForgedMusic& fm : withSync_) {
        std::ifstream file(std::string(RU99_TEST_DATA_DIR) + "/" + fm.file, std::ios::binary);
        // A missing build file counts as a failure, but the loop goes on to check the other
        // module.
        if (!file) {
            ADD_FAILURE() << fm.file << " is missing from " << RU99_TEST_DATA_DIR;
            continue;
        }
        std::vector<uint8_t> built((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(built == fm.module.bytes) << fm.file << " differs from the build's";
    }
}

// A file that does not open yields an empty vector, so a comparison against it fails instead of
// throwing.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

int RunForge(const std::string& args) {
    // Runs through the shell with all output discarded. A run ended by a signal returns -1 instead
    // of an exit code.
    int status = std::system((std::string(RU99_FORGE_BINARY) + " " + args + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program writes what the library makes; --no-sync gives the modules without marks.
TEST_F(ForgedMusicTest, ForgeProgramWritesTheModules) {
    // The folder name includes the process id, so concurrent test processes do not share it. The
    // folder is cleared before use and removed at the end.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ru99_forge_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sync");
    std::filesystem::create_directories(dir / "plain");
    ASSERT_EQ(RunForge("--out " + (dir / "sync").string() + " --data " + kData + " --quiet"), 0);
    ASSERT_EQ(RunForge("--out " + (dir / "plain").string() + " --data " + kData + " --no-sync --quiet"), 0);
    for (size_t m = 0; m < 2; ++m) {
        EXPECT_TRUE(ReadBytes((dir / "sync" / withSync_[m].file).string()) == withSync_[m].module.bytes);
        EXPECT_TRUE(ReadBytes((dir / "plain" / noSync_[m].file).string()) == noSync_[m].module.bytes);
    }
    // Exit status 2 marks a usage error (no --data); status 1 marks a failure while running, such
    // as a missing timeline or an unwritable output folder.
    EXPECT_EQ(RunForge("--out " + dir.string()), 2);                                  // no --data
    EXPECT_EQ(RunForge("--out " + dir.string() + " --data /nonexistent --quiet"), 1);  // no timeline
    EXPECT_EQ(RunForge("--out /nonexistent/dir --data " + kData + " --quiet"), 1);     // cannot write
    std::filesystem::remove_all(dir);
}

TEST(MusicRender, LoudnessOfKnownSignals) {
    // A 997 Hz sine at -20 dBFS on both channels reads -20 LUFS. Silence around it is gated
    // out: only the blocks that straddle its edges count, however long the silence lasts.
    const double pi = 3.14159265358979323846;
    std::vector<int16_t> tone;
    for (int i = 0; i < 44100 * 10; ++i) {
        // 3276.8 is a tenth of 32768, an amplitude of -20 dBFS. The same sample is pushed twice
        // per frame for interleaved stereo.
        int16_t v = static_cast<int16_t>(std::lround(3276.8 * std::sin(2 * pi * 997 * i / 44100.0)));
        tone.push_back(v);
        tone.push_back(v);
    }
    auto padded = [&](int seconds) {
        // seconds × 44100 frames × 2 channels of zeros are placed before and after the tone.
        std::vector<int16_t> out(44100 * 2 * seconds, 0);
        out.insert(out.end(), tone.begin(), tone.end());
        out.resize(out.size() + 44100 * 2 * seconds, 0);
        return out;
    };
    EXPECT_NEAR(IntegratedLoudness(tone, 44100), -20.0, 0.05);
    double shortGap = IntegratedLoudness(padded(2), 44100);
    EXPECT_NEAR(shortGap, -20.0, 0.2);
    // Exactly equal, not just close: 30 seconds of silence add nothing beyond the 2-second case,
    // because silent blocks are gated out.
    EXPECT_DOUBLE_EQ(IntegratedLoudness(padded(30), 44100), shortGap);
    // At the top of the sine, 3276.8 rounds up to 3277.
    EXPECT_EQ(PeakSample(tone), 3277);
}

}  // namespace

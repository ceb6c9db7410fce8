// The whole show, headless at a fixed rate on the forged data: the parts play in order, each
// ends by its mark or its time as the timeline table says, and the runs are repeatable.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "program.h"
#include "runtime/xmsync.h"
#include "tools/forge/timeline.h"

namespace {

constexpr int kFps = 60;
constexpr double kFrame = 1.0 / kFps;
constexpr double kLogRounding = 0.0006;  // the log prints times to the millisecond

// The player renders a whole number of samples a tick (44100 * 2.5 / bpm, truncated), so a
// row lasts a little less than its nominal time at tempos that do not divide evenly.
double PlayerRowSeconds(const TimelineModule& m) {
    return m.speed * std::floor(44100 * 2.5 / m.bpm) / 44100;
}
const std::string kData = RU99_TEST_DATA_DIR;

struct LogLine {
    double time;
    int frame;
    std::string module;
    std::string text;
};

std::vector<LogLine> ParseLog(const std::string& out) {
    static const std::regex line(R"(^\[\s*([0-9.]+) s\s+frame\s+(\d+)\] (\S*): (.*)$)");
    std::vector<LogLine> lines;
    std::istringstream in(out);
    for (std::string s; std::getline(in, s);) {
        std::smatch m;
        if (std::regex_match(s, m, line))
            lines.push_back({std::stod(m[1]), std::stoi(m[2]), m[3], m[4]});
    }
    return lines;
}

std::vector<TimelineModule> Timeline() {
    std::vector<TimelineModule> modules;
    std::string error;
    EXPECT_TRUE(ReadTimeline(std::string(RU99_SOURCE_DIR) + "/data/timeline.txt", modules, error)) << error;
    return modules;
}

// The checks below each read one run of the whole show.
void PlaysToTheBanner(const ProgramRun* run_) {
    EXPECT_EQ(run_->status, 0) << run_->err;
    const std::string banner = " RU99 demo by ZRQ \n\r";
    ASSERT_GE(run_->out.size(), banner.size());
    EXPECT_EQ(run_->out.substr(run_->out.size() - banner.size()), banner);
    EXPECT_EQ(run_->err, "");
}

void PartsEndByTheirMarksAndTimes(const ProgramRun* run_) {
    std::vector<LogLine> log = ParseLog(run_->out);
    std::vector<TimelineModule> modules = Timeline();
    size_t at = 0;
    auto next = [&](const std::string& module, const std::string& text) -> const LogLine* {
        while (at < log.size() && log[at].text.rfind("sync ", 0) == 0) ++at;
        if (at >= log.size()) return nullptr;
        const LogLine* l = &log[at++];
        EXPECT_EQ(l->module, module);
        EXPECT_EQ(l->text, text);
        return l;
    };
    for (const TimelineModule& m : modules) {
        double previousEnd = 0;
        for (const TimelinePart& part : m.parts) {
            SCOPED_TRACE(m.file + " " + part.name);
            const LogLine* start = next(m.file, "part " + part.name + " start");
            const LogLine* end = next(m.file, "part " + part.name + " end");
            ASSERT_TRUE(start && end);
            EXPECT_NEAR(start->time, previousEnd, kLogRounding);
            if (part.endsOnMark) {
                // The part sees the mark on the first frame at or after its row sounds.
                double markTime = part.endRow * PlayerRowSeconds(m);
                EXPECT_GE(end->time, markTime - kLogRounding);
                EXPECT_LE(end->time, markTime + 2 * kFrame + kLogRounding);
            } else {
                EXPECT_GE(end->time - start->time, part.seconds - 2 * kLogRounding);
                EXPECT_LE(end->time - start->time, part.seconds + 2 * kFrame + 2 * kLogRounding);
            }
            previousEnd = end->time;
        }
    }
    EXPECT_EQ(at, log.size() - std::count_if(log.begin() + at, log.end(), [](const LogLine& l) {
                                   return l.text.rfind("sync ", 0) == 0;
                               }));
}

void SyncChangesFollowTheTable(const ProgramRun* run_) {
    std::vector<LogLine> log = ParseLog(run_->out);
    for (const TimelineModule& m : Timeline()) {
        SCOPED_TRACE(m.file);
        std::vector<const LogLine*> seen;
        double last = 0;
        for (const LogLine& l : log)
            if (l.module == m.file) {
                last = std::max(last, l.time);
                // A new module starts at mark 0: the drop from the last module's mark is no change
                // of this module's.
                bool reset = l.text == "sync 0" && l.time <= kFrame;
                if (l.text.rfind("sync ", 0) == 0 && !reset) seen.push_back(&l);
            }
        // Every change the table makes before the module stops is seen on the first frame that
        // shows its row.
        size_t i = 0;
        int value = 0;
        for (auto [row, v] : m.syncs) {
            double t = row * PlayerRowSeconds(m);
            if (t > last) break;
            if (v == value) continue;
            value = v;
            ASSERT_LT(i, seen.size()) << "row " << row;
            EXPECT_EQ(seen[i]->text, "sync " + std::to_string(v)) << "row " << row;
            EXPECT_GE(seen[i]->time, t - kLogRounding) << "row " << row;
            EXPECT_LE(seen[i]->time, t + kFrame + kLogRounding) << "row " << row;
            ++i;
        }
        EXPECT_EQ(i, seen.size());
    }
}

// One run of the whole show is checked against the timeline; a second must print the same.
TEST(WholeShow, PlaysByTheTimelineTheSameEveryTime) {
    const std::vector<std::string> args = {"--headless", "--fps", "60", "--log", "--data", kData};
    ProgramRun first = RunProgram(args);
    {
        SCOPED_TRACE("banner");
        PlaysToTheBanner(&first);
    }
    {
        SCOPED_TRACE("part ends");
        PartsEndByTheirMarksAndTimes(&first);
    }
    {
        SCOPED_TRACE("sync changes");
        SyncChangesFollowTheTable(&first);
    }
    ProgramRun again = RunProgram(args);
    EXPECT_EQ(again.out, first.out);
}

// Data folders with one thing wrong: each ends with its one-line reason and status 1.
TEST(ShowFailures, BadDataEndsWithAClearLine) {
    std::vector<uint8_t> test;
    {
        std::ifstream in(kData + "/test.xm", std::ios::binary);
        test.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    XmSyncMap map;
    std::string error;
    ASSERT_TRUE(ReadXmSync(test.data(), test.size(), map, error)) << error;
    std::vector<uint8_t> unmarked = StripSyncEffects(test.data(), test.size(), map);
    std::vector<uint8_t> shortSong = test;
    shortSong[64] = uint8_t(map.songLength & ~(1 << (31 - __builtin_clz(unsigned(map.songLength)))));
    if (shortSong[64] == 0) shortSong[64] = 1;

    struct Case {
        const char* what;
        const char* file;                 // the file replaced or removed
        std::vector<uint8_t> bytes;       // its new content; empty = removed
        const char* out;                  // what standard output must contain
        const char* err;                  // ... and standard error
    };
    const Case cases[] = {
        {"garbage first module", "test.xm", {'n', 'o', 't', ' ', 'x', 'm'}, "could not load\r\n", "not an XM module"},
        {"first module without marks", "test.xm", unmarked, "could not load\r\n", "sync mark 254 is never played"},
        // One bit of the song length: the order list ends early, and the parts' marks are never played.
        {"first module's song length cut", "test.xm", shortSong, "could not load\r\n", "is never played on the first channel"},
        {"truncated first module", "test.xm", std::vector<uint8_t>(test.begin(), test.begin() + 1000), "could not load\r\n", "test.xm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        for (const char* name : {"test.xm", "kx2.xm", "zrq.dat", "dovorod.mac"})
            if (std::filesystem::exists(kData + "/" + name)) CopyFile(kData + "/" + name, folder.path + "/" + name);
        std::filesystem::remove(folder.path + "/" + c.file);
        if (!c.bytes.empty())
            std::ofstream(folder.path + "/" + c.file, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        ProgramRun run = RunProgram({"--headless", "--fps", "60", "--data", folder.path});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(ShowFailures, BadCommandLinesAndFoldersEndWithAClearLine) {
    struct Case { std::vector<std::string> args; const char* err; };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--mode", "14"}, "--mode takes a screen format from 1 to 13"},
        {{"--headless", "--data", "/nonexistent/ru99"}, "data folder /nonexistent/ru99 not found (given by --data)"},
    };
    for (const Case& c : cases) {
        ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace

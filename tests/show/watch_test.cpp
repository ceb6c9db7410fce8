// Watching and exporting, as a program: --start and --end, --hash, --bench and --record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "program.h"

namespace {

const std::string kData = RU99_TEST_DATA_DIR;
const std::string kBanner = " RU99 demo by ZRQ \n\r";

// The log from the line "...: part NAME start" on ("" when it has no such line).
std::string LogFrom(const std::string& out, const std::string& part) {
    size_t at = out.find(": part " + part + " start\n");
    if (at == std::string::npos) return "";
    return out.substr(out.rfind('\n', at) + 1);
}

// ... up to and including the line "...: part NAME pictures N hash H".
std::string LogUntilHash(const std::string& log, const std::string& part) {
    size_t at = log.find(": part " + part + " pictures ");
    if (at == std::string::npos) return log;
    return log.substr(0, log.find('\n', at) + 1);
}

std::vector<std::string> PartsInLog(const std::string& out) {
    static const std::regex start(R"(: part (\S+) start$)");
    std::vector<std::string> parts;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, start)) parts.push_back(m[1]);
    }
    return parts;
}

int PicturesOf(const std::string& out, const std::string& part) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(": part " + part + R"( pictures (\d+) hash)"))) return -1;
    return std::stoi(m[1]);
}

// A part started directly, and the show from there on, print what the whole show prints from
// that part on: the same frame numbers, times, sync changes and picture hashes. At 5 frames a
// second to keep the test short; every part, each to the end of the part after it (the last
// one to the end of the show), so the module change is crossed too.
TEST(StartAtAPart, EveryPartAndTheNextPlayAsInTheWholeShow) {
    const std::vector<std::string> common = {"--headless", "--fps", "5", "--log", "--hash", "--data", kData};
    ProgramRun whole = RunProgram(common);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<std::string> parts = PartsInLog(whole.out);
    ASSERT_EQ(parts.size(), 11u) << whole.out;
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i]);
        std::vector<std::string> args = common;
        // By name and by number, in turn.
        args.insert(args.end(), {"--start", i % 2 ? std::to_string(i + 1) : parts[i]});
        std::string expected = LogFrom(whole.out, parts[i]);
        if (i + 1 < parts.size()) {
            args.insert(args.end(), {"--end", parts[i + 1]});
            expected = LogUntilHash(expected, parts[i + 1]) + kBanner;
        }
        ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, expected);
    }
}

// At the show's own rate: the pictures of a part started directly are the show's pictures.
TEST(StartAtAPart, AtSixtyFramesASecondThePicturesAreTheShows) {
    const std::vector<std::string> common = {"--headless", "--fps", "60", "--log", "--hash",
                                             "--end", "stills", "--data", kData};
    ProgramRun whole = RunProgram(common);
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--start", "stills"});
    ProgramRun direct = RunProgram(args);
    EXPECT_EQ(direct.status, 0) << direct.err;
    EXPECT_GT(PicturesOf(direct.out, "stills"), 1000);
    EXPECT_EQ(direct.out, LogFrom(whole.out, "stills"));
}

// --metaballs reaches every metaball part: the twin-texture layer over the bent tube and the
// blobs in the sphere draw other pictures with the approximate variant, the parts before them
// the same ones. At 5 frames a second to keep it short.
TEST(MetaballOption, ChangesThePicturesOfTheMetaballPartsOnly) {
    const std::vector<std::string> common = {"--headless", "--fps", "5", "--log", "--hash",
                                             "--end", "sphere-blobs", "--data", kData};
    std::string hashes[2];
    for (int approx = 0; approx < 2; ++approx) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--metaballs", approx ? "approx" : "exact"});
        ProgramRun run = RunProgram(args);
        ASSERT_EQ(run.status, 0) << run.err;
        hashes[approx] = run.out;
    }
    auto hashOf = [](const std::string& out, const std::string& part) {
        std::smatch m;
        if (!std::regex_search(out, m, std::regex(": part " + part + R"( pictures \d+ hash (\w+))"))) return std::string();
        return m[1].str();
    };
    for (const char* part : {"opening-walk", "stills", "bent-tube", "sphere-blobs"}) {
        const bool metaballs = std::string(part) == "bent-tube" || std::string(part) == "sphere-blobs";
        ASSERT_NE(hashOf(hashes[0], part), "") << part;
        EXPECT_EQ(hashOf(hashes[0], part) == hashOf(hashes[1], part), !metaballs) << part;
    }
}

TEST(StartAtAPart, AnUnknownPartListsTheValidNames) {
    for (const char* name : {"nosuch", "0", "12"}) {
        ProgramRun run = RunProgram({"--headless", "--start", name, "--data", kData});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string("no part \"") + name + "\""), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("1 opening-walk, 2 stills"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("11 poem-walk"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(Bench, PrintsEveryPartPlayedBesideMemcpy) {
    ProgramRun run = RunProgram({"--bench", "--fps", "10", "--end", "stills", "--data", kData});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"opening-walk ", "stills ", "whole run ", "memcpy of one frame", "x real time"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    EXPECT_EQ(run.out.find("bent-tube"), std::string::npos) << run.out;
    // "opening-walk   174   mean cpu worst fps ...": 17.3 s at 10 frames a second.
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\nopening-walk\s+174\s+[0-9.]+\s+[0-9.]+\s+[0-9.]+\s+[0-9.]+)")))
        << run.out;
    // The whole run's processor time beside its wall time, both taken.
    std::smatch times;
    ASSERT_TRUE(std::regex_search(run.out, times, std::regex(R"(in ([0-9.]+) s wall time, ([0-9.]+) s processor time)")))
        << run.out;
    EXPECT_GT(std::stod(times[1]), 0.0);
    EXPECT_GT(std::stod(times[2]), 0.0);
}

bool HaveFfmpeg() {
    return RunTool({"ffmpeg", "-version"}).status == 0 && RunTool({"ffprobe", "-version"}).status == 0;
}

struct Stream {
    std::string type, codec;
    int width = 0, height = 0;
    double duration = -1;
    long frames = -1;
};

std::vector<Stream> Probe(const std::string& file) {
    ProgramRun run = RunTool({"ffprobe", "-v", "error", "-show_entries",
                              "stream=codec_type,codec_name,width,height,duration,nb_frames", "-of",
                              "default=noprint_wrappers=0", file});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Stream> streams;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        if (line == "[STREAM]") streams.emplace_back();
        if (streams.empty()) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        Stream& s = streams.back();
        if (value == "N/A") continue;
        if (key == "codec_type") s.type = value;
        if (key == "codec_name") s.codec = value;
        if (key == "width") s.width = std::stoi(value);
        if (key == "height") s.height = std::stoi(value);
        if (key == "duration") s.duration = std::stod(value);
        if (key == "nb_frames") s.frames = std::stol(value);
    }
    return streams;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A part and its end, recorded: H.264 and AAC in MP4, as many pictures as the part presented,
// the video and the sound each as long as the pictures within one frame, and a second record
// decodes to the same pictures.
TEST(Record, APartRecordsWithItsSoundAndTheSamePicturesTwice) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TempFolder folder;
    constexpr int kFps = 30;
    auto record = [&](const std::string& name) {
        ProgramRun run = RunProgram({"--record", folder.path + "/" + name, "--record-size", "640x480", "--fps",
                                     std::to_string(kFps), "--start", "stills", "--end", "stills", "--log",
                                     "--hash", "--data", kData});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("recording stills"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("x real time"), std::string::npos) << run.err;
        return run;
    };
    ProgramRun first = record("a.mp4");
    const int pictures = PicturesOf(first.out, "stills");
    ASSERT_GT(pictures, 500) << first.out;
    const double seconds = double(pictures) / kFps, frame = 1.0 / kFps;
    std::vector<Stream> streams = Probe(folder.path + "/a.mp4");
    ASSERT_EQ(streams.size(), 2u);
    const Stream& video = streams[0].type == "video" ? streams[0] : streams[1];
    const Stream& audio = streams[0].type == "video" ? streams[1] : streams[0];
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 480);
    EXPECT_EQ(video.frames, pictures);
    EXPECT_NEAR(video.duration, seconds, frame);
    EXPECT_EQ(audio.codec, "aac");
    EXPECT_NEAR(audio.duration, seconds, frame);

    ProgramRun second = record("b.mp4");
    EXPECT_EQ(PicturesOf(second.out, "stills"), pictures);
    auto frameHashes = [&](const std::string& name) {
        ProgramRun run = RunTool({"ffmpeg", "-v", "error", "-nostdin", "-i", folder.path + "/" + name, "-map",
                                  "0:v", "-f", "framemd5", "-"});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    const std::string hashes = frameHashes("a.mp4");
    std::istringstream lines(hashes);
    int decoded = 0;
    for (std::string line; std::getline(lines, line);) decoded += !line.empty() && line[0] != '#';
    EXPECT_EQ(decoded, pictures);
    EXPECT_EQ(hashes, frameHashes("b.mp4"));
    // Nothing else is left beside the two records.
    EXPECT_EQ(FilesIn(folder.path), (std::vector<std::string>{"a.mp4", "b.mp4"}));
}

// The file name goes to ffmpeg as one argument and a file: URL: shell syntax, an option-like
// name and a protocol-like name are only names.
TEST(Record, AFileNameCannotChangeTheCommand) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TempFolder folder;
    const std::string name = "-y; touch pwned $(touch pwned2) pipe:1 -f null.mp4";
    ProgramRun run = RunProgram({"--record", folder.path + "/" + name, "--record-size", "64x48", "--fps", "10",
                                 "--start", "stills", "--end", "stills", "--data", kData});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(folder.path), std::vector<std::string>{name});
    std::vector<Stream> streams = Probe(folder.path + "/" + name);
    EXPECT_EQ(streams.size(), 2u);
}

// No ffmpeg, an output that cannot be written, an encoder that ends early: one line naming the
// cause, status 1, and no file left behind.
TEST(Record, BadInputEndsWithOneLineAndNoFile) {
    TempFolder folder;
    const std::string bin = folder.path + "/bin";
    std::filesystem::create_directory(bin);
    {
        std::ofstream fake(bin + "/ffmpeg");
        fake << "#!/bin/sh\necho 'fake encoder: giving up' >&2\nexit 3\n";
    }
    chmod((bin + "/ffmpeg").c_str(), 0755);
    std::filesystem::create_directory(folder.path + "/taken.mp4");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> env;
        const char* err;
    };
    const Case cases[] = {
        {"no ffmpeg", folder.path + "/a.mp4", {"PATH=" + folder.path + "/nothing"}, "ffmpeg is not installed"},
        {"no such folder", folder.path + "/none/a.mp4", {}, "no folder"},
        {"a folder", folder.path + "/taken.mp4", {}, "it is a folder"},
        {"unknown container", folder.path + "/a.xyz", {}, "must end in .mp4"},
        {"encoder ends early", folder.path + "/a.mp4", {"PATH=" + bin + ":" + path}, "ffmpeg stopped early (fake encoder: giving up)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run = RunProgram({"--record", c.file, "--fps", "10", "--end", "opening-walk", "--data", kData}, c.env);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(FilesIn(folder.path), (std::vector<std::string>{"bin", "taken.mp4"}));
    }
}

// An encoder that reads everything and exits 0 without writing a file, a second recording of a
// file another is writing, and SIGINT or SIGTERM in the middle: never "recorded", nothing left.
TEST(Record, NothingWrittenLockedOrInterruptedLeavesNothing) {
    TempFolder folder;
    const std::string bin = folder.path + "/bin";
    std::filesystem::create_directory(bin);
    {
        std::ofstream fake(bin + "/ffmpeg");
        fake << "#!/bin/sh\ncat >/dev/null\nexit 0\n";
    }
    chmod((bin + "/ffmpeg").c_str(), 0755);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    const std::vector<std::string> fakeEnv = {"PATH=" + bin + ":" + path};

    ProgramRun silent = RunProgram({"--record", folder.path + "/a.mp4", "--fps", "10", "--end", "opening-walk",
                                    "--data", kData}, fakeEnv);
    EXPECT_EQ(silent.status, 1);
    EXPECT_NE(silent.err.find("ffmpeg wrote no pictures"), std::string::npos) << silent.err;
    EXPECT_EQ(silent.err.find("recorded"), std::string::npos) << silent.err;
    EXPECT_EQ(FilesIn(folder.path), std::vector<std::string>{"bin"});

    // Another recording holds the output: refused, the file as it was.
    const std::string taken = folder.path + "/taken.mp4";
    std::ofstream(taken) << "an earlier video";
    int held = open(taken.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ProgramRun locked = RunProgram({"--record", taken, "--fps", "10", "--end", "opening-walk", "--data", kData}, fakeEnv);
    close(held);
    EXPECT_EQ(locked.status, 1);
    EXPECT_NE(locked.err.find("another recording is writing it"), std::string::npos) << locked.err;
    EXPECT_EQ(std::count(locked.err.begin(), locked.err.end(), '\n'), 1) << locked.err;
    std::ifstream in(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier video");
    std::filesystem::remove(taken);

    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("PATH", (bin + ":" + path).c_str(), 1);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            execl(RU99_BINARY, RU99_BINARY, "--record", (folder.path + "/b.mp4").c_str(), "--fps", "60",
                  "--data", kData.c_str(), (char*)nullptr);
            _exit(127);
        }
        // Wait until the recording has begun (its temporary files are there), then interrupt it.
        for (int tries = 0; tries < 600 && FilesIn(folder.path).size() < 3; ++tries) usleep(50000);
        EXPECT_GE(FilesIn(folder.path).size(), 3u);
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(FilesIn(folder.path), std::vector<std::string>{"bin"});
    }
}

}  // namespace

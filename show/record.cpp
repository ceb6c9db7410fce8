// The video recorder: raw pictures to one ffmpeg encoder, the sound to another, a mux at the end.
#include "show/record.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/process.h"
#include "runtime/musickit.h"
#include "video/output.h"

namespace {

// The containers the extension picks, with the codecs written into them.
struct Container {
    const char* extension;
    const char* format;  // ffmpeg's name of the container
    bool h264;           // H.264 and AAC; else VP9 and Opus (WebM)
};
constexpr Container kContainers[] = {
    {".mp4", "mp4", true}, {".m4v", "mp4", true}, {".mov", "mov", true},
    {".mkv", "matroska", true}, {".webm", "webm", false},
};

struct Recorder {
    bool active = false;
    bool muxing = false;           // the output file is being written
    std::string output, videoTemp, soundTemp;
    const Container* container = nullptr;
    int width = 0, height = 0, fps = 60;
    platform::ChildProcess encoder;
    platform::ChildProcess soundEncoder;
    std::vector<uint8_t> soundBuffer;  // sound not yet written to its encoder
    int64_t frames = 0;            // pictures written
    int64_t soundFrames = 0;       // stereo sample pairs written
    std::vector<uint8_t> scaled;
    double startWall = 0, lastProgress = -1;
    bool tty = false;
    std::string lastPart;
    std::string muxTemp;           // the muxed file, renamed over the output once complete
    int outputLock = -1;           // the output file, held with flock while recording
    bool createdOutput = false;    // the output did not exist: removed again unless recorded
} rec;

// What a signal handler removes: the temporary files and an output this recording created
// (plain char arrays: a handler may only make async-signal-safe calls).
constexpr int kSignalPaths = 4;
char g_signalPaths[kSignalPaths][4096];
volatile sig_atomic_t g_signalPathLive[kSignalPaths];
pid_t volatile g_signalChildren[2] = {-1, -1};
struct sigaction g_previous[3];
constexpr int kRecordSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void RemoveOnSignal(int signal) {
    for (pid_t pid : {g_signalChildren[0], g_signalChildren[1]})
        if (pid > 0) kill(pid, SIGKILL);
    for (int i = 0; i < kSignalPaths; ++i)
        if (g_signalPathLive[i]) unlink(g_signalPaths[i]);
    for (int i = 0; i < 3; ++i)
        if (kRecordSignals[i] == signal) sigaction(signal, &g_previous[i], nullptr);
    raise(signal);
}

// Slot 0, 1: the video and sound temporaries; 2: the muxed temporary; 3: the created output.
void WatchPath(int slot, const std::string& path) {
    g_signalPathLive[slot] = 0;
    if (path.size() >= sizeof g_signalPaths[slot]) return;
    std::memcpy(g_signalPaths[slot], path.c_str(), path.size() + 1);
    g_signalPathLive[slot] = 1;
}

void ForgetPath(int slot) { g_signalPathLive[slot] = 0; }

void WatchSignals() {
    struct sigaction action{};
    action.sa_handler = RemoveOnSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kRecordSignals[i], &action, &g_previous[i]);
}

void UnwatchSignals() {
    for (int i = 0; i < kSignalPaths; ++i) g_signalPathLive[i] = 0;
    g_signalChildren[0] = g_signalChildren[1] = -1;
    for (int i = 0; i < 3; ++i) sigaction(kRecordSignals[i], &g_previous[i], nullptr);
}

void ReleaseOutput(bool recorded) {
    if (rec.outputLock < 0) return;
    if (!recorded && rec.createdOutput) {
        // Only if the name still is the empty file this recording created.
        struct stat held, now;
        if (fstat(rec.outputLock, &held) == 0 && stat(rec.output.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev && now.st_size == 0)
            unlink(rec.output.c_str());
    }
    close(rec.outputLock);
    rec.outputLock = -1;
    rec.createdOutput = false;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void RemoveTemporaries() {
    if (!rec.videoTemp.empty()) unlink(rec.videoTemp.c_str());
    if (!rec.soundTemp.empty()) unlink(rec.soundTemp.c_str());
    if (!rec.muxTemp.empty()) unlink(rec.muxTemp.c_str());
    rec.videoTemp.clear();
    rec.soundTemp.clear();
    rec.muxTemp.clear();
    ForgetPath(0), ForgetPath(1), ForgetPath(2);
}

// Size of a file, -1 when it cannot be seen.
long long FileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

[[noreturn]] void Fail(const std::string& message) {
    AbortRecording();
    FatalError(message);
}

// A new empty file in `folder` named ".ru99-record-XXXXXX<suffix>".
std::string MakeTemporary(const std::string& folder, const char* suffix, int& fd) {
    std::string name = folder + "/.ru99-record-XXXXXX" + suffix;
    fd = mkostemps(name.data(), static_cast<int>(std::strlen(suffix)), O_CLOEXEC);
    if (fd < 0)
        Fail("cannot record to \"" + rec.output + "\": cannot write into the folder \"" + folder +
             "\" (" + std::strerror(errno) + ")");
    return name;
}

// ffmpeg reads names as URLs ("pipe:1", "http://..."): the file protocol takes the rest as is.
std::string FileUrl(const std::string& path) { return "file:" + path; }

void ShowProgress(bool last) {
    const double now = platform::SteadySeconds();
    if (!last && now - rec.lastProgress < (rec.tty ? 0.25 : 10.0)) return;
    rec.lastProgress = now;
    const double seconds = static_cast<double>(rec.frames) / rec.fps;
    const double wall = std::max(1e-6, now - rec.startWall);
    std::fprintf(stderr, "%srecording %-15s %8.2f s  frames %7lld  %5.1fx real time%s",
                 rec.tty ? "\r" : "", rec.lastPart.c_str(), seconds,
                 static_cast<long long>(rec.frames), seconds / wall, rec.tty && !last ? "" : "\n");
    std::fflush(stderr);
}

[[noreturn]] void EncoderEnded(platform::ChildProcess& encoder) {
    platform::WaitChild(encoder);
    std::string why = platform::ChildErrors(encoder);
    Fail("ffmpeg stopped early" + (why.empty() ? std::string() : " (" + why + ")") + "; \"" +
         rec.output + "\" not written");
}

void FlushSound() {
    if (rec.soundBuffer.empty()) return;
    if (!platform::WriteToChild(rec.soundEncoder, rec.soundBuffer.data(), rec.soundBuffer.size()))
        EncoderEnded(rec.soundEncoder);
    rec.soundBuffer.clear();
}

// Waits for an encoder to finish its file.
void AwaitEncoder(platform::ChildProcess& encoder, const char* what) {
    if (int status = platform::WaitChild(encoder); status != 0) {
        std::string why = platform::ChildErrors(encoder);
        Fail(std::string("ffmpeg failed on the ") + what + " (status " + std::to_string(status) +
             (why.empty() ? "" : ": " + why) + "); \"" + rec.output + "\" not written");
    }
    platform::KillChild(encoder);  // closes its error file
}

}  // namespace

uint8_t LumaOf(int r, int g, int b) { return static_cast<uint8_t>(((47 * r + 157 * g + 16 * b + 128) >> 8) + 16); }
uint8_t BlueDifferenceOf(int r, int g, int b) {
    return static_cast<uint8_t>(((-26 * r - 86 * g + 112 * b + 128) >> 8) + 128);
}
uint8_t RedDifferenceOf(int r, int g, int b) {
    return static_cast<uint8_t>(((112 * r - 102 * g - 10 * b + 128) >> 8) + 128);
}

void ScaleToYuv420(const uint8_t* rgb, int srcWidth, int srcHeight, uint8_t* yuv, int dstWidth,
                   int dstHeight) {
    // Kept from frame to frame: the maps and the luma buffer only change with the sizes.
    static thread_local std::vector<int> xs, ys;
    static thread_local std::vector<uint8_t> luma;
    xs.resize(static_cast<size_t>(dstWidth));
    ys.resize(static_cast<size_t>(dstHeight));
    for (int x = 0; x < dstWidth; ++x) xs[x] = static_cast<int>(int64_t(x) * srcWidth / dstWidth);
    for (int y = 0; y < dstHeight; ++y) ys[y] = static_cast<int>(int64_t(y) * srcHeight / dstHeight);
    // Luma of every source pixel once, then copied to where it lands.
    luma.resize(size_t(srcWidth) * srcHeight);
    for (size_t i = 0; i < luma.size(); ++i) luma[i] = LumaOf(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    uint8_t* plane = yuv;
    for (int y = 0; y < dstHeight; ++y) {
        uint8_t* row = plane + size_t(y) * dstWidth;
        if (y > 0 && ys[y] == ys[y - 1]) {
            std::memcpy(row, row - dstWidth, static_cast<size_t>(dstWidth));
            continue;
        }
        const uint8_t* in = luma.data() + size_t(ys[y]) * srcWidth;
        for (int x = 0; x < dstWidth; ++x) row[x] = in[xs[x]];
    }
    const int cw = dstWidth / 2, ch = dstHeight / 2;
    uint8_t* u = yuv + size_t(dstWidth) * dstHeight;
    uint8_t* v = u + size_t(cw) * ch;
    for (int cy = 0; cy < ch; ++cy) {
        const int y0 = ys[2 * cy], y1 = ys[2 * cy + 1];
        if (cy > 0 && y0 == ys[2 * cy - 2] && y1 == ys[2 * cy - 1]) {
            std::memcpy(u + size_t(cy) * cw, u + size_t(cy - 1) * cw, static_cast<size_t>(cw));
            std::memcpy(v + size_t(cy) * cw, v + size_t(cy - 1) * cw, static_cast<size_t>(cw));
            continue;
        }
        const uint8_t* r0 = rgb + size_t(y0) * srcWidth * 3;
        const uint8_t* r1 = rgb + size_t(y1) * srcWidth * 3;
        uint8_t* uRow = u + size_t(cy) * cw;
        uint8_t* vRow = v + size_t(cy) * cw;
        int lastA = -1, lastB = -1;
        for (int cx = 0; cx < cw; ++cx) {
            const int a = xs[2 * cx] * 3, b = xs[2 * cx + 1] * 3;
            if (a == lastA && b == lastB) {  // the same source pixels as the block before
                uRow[cx] = uRow[cx - 1];
                vRow[cx] = vRow[cx - 1];
                continue;
            }
            lastA = a, lastB = b;
            const int r = (r0[a] + r0[b] + r1[a] + r1[b] + 2) >> 2;
            const int g = (r0[a + 1] + r0[b + 1] + r1[a + 1] + r1[b + 1] + 2) >> 2;
            const int bl = (r0[a + 2] + r0[b + 2] + r1[a + 2] + r1[b + 2] + 2) >> 2;
            uRow[cx] = BlueDifferenceOf(r, g, bl);
            vRow[cx] = RedDifferenceOf(r, g, bl);
        }
    }
}

void StartRecording(const std::string& file, int width, int height, int fps) {
    rec = Recorder{};
    rec.output = file;
    rec.width = width;
    rec.height = height;
    rec.fps = fps;
    namespace fs = std::filesystem;
    const fs::path path(file);
    const std::string extension = Lower(path.extension().string());
    for (const Container& c : kContainers)
        if (extension == c.extension) rec.container = &c;
    if (!rec.container)
        FatalError("cannot record to \"" + file +
                   "\": the name must end in .mp4, .m4v, .mov, .mkv (H.264 and AAC) or .webm (VP9 and Opus)");
    std::error_code ec;
    if (fs::is_directory(path, ec)) FatalError("cannot record to \"" + file + "\": it is a folder");
    std::string folder = path.parent_path().string();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec))
        FatalError("cannot record to \"" + file + "\": no folder \"" + folder + "\"");
    if (fs::exists(path, ec) && access(file.c_str(), W_OK) != 0)
        FatalError("cannot record to \"" + file + "\": " + std::strerror(errno));
    // The output is taken for the whole recording: a second recording to the same file is
    // refused instead of both writing it.
    rec.outputLock = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (rec.outputLock >= 0) {
        rec.createdOutput = true;
    } else if (errno == EEXIST) {
        rec.outputLock = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (rec.outputLock < 0) FatalError("cannot record to \"" + file + "\": " + std::strerror(errno));
    struct stat info;
    if (fstat(rec.outputLock, &info) != 0 || !S_ISREG(info.st_mode)) {
        ReleaseOutput(false);
        FatalError("cannot record to \"" + file + "\": not a regular file");
    }
    if (flock(rec.outputLock, LOCK_EX | LOCK_NB) != 0) {
        ReleaseOutput(false);
        FatalError("cannot record to \"" + file + "\": another recording is writing it");
    }

    rec.active = true;
    WatchSignals();
    if (rec.createdOutput) WatchPath(3, file);
    int videoFd = -1, soundFd = -1;
    rec.videoTemp = MakeTemporary(folder, ".nut", videoFd);
    WatchPath(0, rec.videoTemp);
    close(videoFd);
    // MP4 keeps the AAC encoder's priming samples out of the sound's length; Matroska Opus's.
    rec.soundTemp = MakeTemporary(folder, rec.container->h264 ? ".m4a" : ".mka", soundFd);
    WatchPath(1, rec.soundTemp);
    close(soundFd);
    int muxFd = -1;
    rec.muxTemp = MakeTemporary(folder, rec.container->extension, muxFd);
    WatchPath(2, rec.muxTemp);
    close(muxFd);

    // A write to an encoder that has ended fails with EPIPE instead of ending the program.
    signal(SIGPIPE, SIG_IGN);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error",
                                     "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size", size,
                                     "-framerate", std::to_string(fps), "-i", "pipe:0", "-an"};
    if (rec.container->h264)
        argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "20"});
    else
        argv.insert(argv.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                                 "-row-mt", "1", "-b:v", "0", "-crf", "30"});
    argv.insert(argv.end(), {"-pix_fmt", "yuv420p", "-color_range", "tv", "-colorspace", "bt709",
                             "-color_primaries", "bt709", "-color_trc", "bt709", "-y", "-f", "nut",
                             FileUrl(rec.videoTemp)});
    std::string error;
    if (!platform::StartChild(argv, true, rec.encoder, error))
        Fail("cannot record: " + error + " (install the ffmpeg package)");
    g_signalChildren[0] = rec.encoder.pid;
    fcntl(rec.encoder.input, F_SETPIPE_SZ, 1 << 20);  // fewer, larger writes; best effort

    // The sound is encoded at the same time by a second ffmpeg with its own pipe: neither
    // encoder waits for the other, so writing to one in turn with the other cannot block.
    std::vector<std::string> sound = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error",
                                      "-f", "s16le", "-ar", std::to_string(kKitRate), "-ac", "2",
                                      "-i", "pipe:0", "-vn"};
    if (rec.container->h264)
        sound.insert(sound.end(), {"-c:a", "aac", "-b:a", "192k", "-y", "-f", "mp4"});
    else
        sound.insert(sound.end(), {"-c:a", "libopus", "-b:a", "160k", "-ar", "48000", "-y", "-f", "matroska"});
    sound.push_back(FileUrl(rec.soundTemp));
    if (!platform::StartChild(sound, true, rec.soundEncoder, error))
        Fail("cannot record: " + error + " (install the ffmpeg package)");
    g_signalChildren[1] = rec.soundEncoder.pid;
    rec.scaled.resize(size_t(width) * height * 3 / 2);
    rec.tty = isatty(2);
    rec.startWall = platform::SteadySeconds();
}

bool Recording() { return rec.active && !rec.muxing; }

void RecordPicture(const video::ScanPicture& picture) {
    if (!Recording()) return;
    if (rec.frames == 0) rec.startWall = platform::SteadySeconds();  // not the unseen parts' time
    ScaleToYuv420(picture.rgb.data(), picture.width, picture.height, rec.scaled.data(), rec.width,
                  rec.height);
    if (!platform::WriteToChild(rec.encoder, rec.scaled.data(), rec.scaled.size())) EncoderEnded(rec.encoder);
    ++rec.frames;
}

void RecordSound(const int16_t* samples, int frames) {
    if (!Recording() || frames <= 0) return;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(samples);
    rec.soundBuffer.insert(rec.soundBuffer.end(), bytes, bytes + size_t(frames) * 4);
    rec.soundFrames += frames;
    if (rec.soundBuffer.size() >= (256u << 10)) FlushSound();
}

void RecordFrameDone(const char* partName, double) {
    if (!Recording()) return;
    // Where no module plays (between the two) the sound is silence as long as the pictures.
    const int64_t due = rec.frames * kKitRate / rec.fps;
    static const int16_t silence[2 * 1024] = {};
    while (rec.soundFrames < due) RecordSound(silence, static_cast<int>(std::min<int64_t>(1024, due - rec.soundFrames)));
    if (rec.lastPart != partName) {
        rec.lastPart = partName;
        rec.lastProgress = -1;
    }
    ShowProgress(false);
}

void FinishRecording() {
    if (!Recording()) return;
    ShowProgress(true);
    FlushSound();
    platform::CloseChildInput(rec.soundEncoder);
    AwaitEncoder(rec.encoder, "pictures");
    AwaitEncoder(rec.soundEncoder, "sound");
    // An encoder that ends with status 0 but wrote nothing has not recorded anything.
    if (rec.frames > 0 && FileSize(rec.videoTemp) <= 0)
        Fail("ffmpeg wrote no pictures; \"" + rec.output + "\" not written");
    if (rec.soundFrames > 0 && FileSize(rec.soundTemp) <= 0)
        Fail("ffmpeg wrote no sound; \"" + rec.output + "\" not written");

    rec.muxing = true;
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error",
                                     "-nostdin", "-i", FileUrl(rec.videoTemp), "-i",
                                     FileUrl(rec.soundTemp), "-map", "0:v:0", "-map", "1:a:0",
                                     "-c", "copy"};
    if (std::string(rec.container->format) == "mp4") argv.insert(argv.end(), {"-movflags", "+faststart"});
    argv.insert(argv.end(), {"-y", "-f", rec.container->format, FileUrl(rec.muxTemp)});
    std::string error;
    platform::ChildProcess mux;
    if (!platform::StartChild(argv, false, mux, error)) Fail("cannot record: " + error);
    rec.encoder = mux;  // so that an abort ends it
    if (int status = platform::WaitChild(rec.encoder); status != 0) {
        std::string why = platform::ChildErrors(rec.encoder);
        Fail("ffmpeg could not write \"" + rec.output + "\" (status " + std::to_string(status) +
             (why.empty() ? "" : ": " + why) + ")");
    }
    platform::KillChild(rec.encoder);
    if (FileSize(rec.muxTemp) <= 0) Fail("ffmpeg wrote nothing; \"" + rec.output + "\" not written");
    // The output appears complete or not at all.
    if (rename(rec.muxTemp.c_str(), rec.output.c_str()) != 0)
        Fail("cannot record to \"" + rec.output + "\": " + std::strerror(errno));
    rec.muxTemp.clear();
    ForgetPath(2), ForgetPath(3);
    RemoveTemporaries();
    ReleaseOutput(true);
    UnwatchSignals();
    rec.active = rec.muxing = false;
    const double seconds = static_cast<double>(rec.frames) / rec.fps;
    const double wall = platform::SteadySeconds() - rec.startWall;
    std::fprintf(stderr, "recorded %s: %lld frames, %.2f s of show in %.2f s (%.1fx real time)\n",
                 rec.output.c_str(), static_cast<long long>(rec.frames), seconds, wall,
                 seconds / std::max(1e-6, wall));
}

void AbortRecording() {
    if (!rec.active) return;
    rec.active = false;
    platform::KillChild(rec.encoder);
    platform::KillChild(rec.soundEncoder);
    rec.soundBuffer.clear();
    RemoveTemporaries();
    ReleaseOutput(false);
    UnwatchSignals();
    rec.muxing = false;
}

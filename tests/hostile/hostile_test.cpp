// Hostile data: files built from the formats to attack the loaders (sizes that lie, a scene that
// asks for too much, a module whose marks are never played, data files that are not files),
// made here at test time. The show, zrqpack and zrqview run on each under a memory limit and a
// generous time limit: each ends with one line and status 1, or plays on, and never crashes,
// hangs or runs out of memory. The peak resident memory of the show over the corpus is printed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/archive.h"
#include "tests/runtime/xmfixture.h"

#if defined(__SANITIZE_ADDRESS__)
// Set under AddressSanitizer, detected by GCC's macro or Clang's feature test; it swaps the
// address-space limit for a resident-memory limit and drops the case that needs a tight address
// space.
#define HOSTILE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTILE_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Data folder given at build time; each case copies its originals from here and never writes to
// it.
const std::string kData = RU99_TEST_DATA_DIR;
// 1536 << 20 bytes is 1.5 GB.
constexpr rlim_t kMemoryLimit = rlim_t(1536) << 20;   // address space of each run (not under ASan)
// Serves as both the processor-time limit and the wall-clock deadline in RunLimited.
constexpr int kTimeLimitSeconds = 600;                 // a run still going then is a hang

// Largest resident size of any show run, in kB (the unit ru_maxrss uses on Linux), with the case
// that reached it.
long g_peakShowKb = 0;
std::string g_peakShowCase;

struct Outcome {
    // Stays -1 unless the child exited normally.
    int status = -1;    // exit status, -1 when ended by a signal
    int signal = 0;
    // Set when the wall-clock deadline passed and the child was killed.
    bool hung = false;
    long maxRssKb = 0;
    // Captured standard error, capped near 1 MB.
    std::string err;
};

// Runs argv (argv[0] a path) with standard input and output on /dev/null, standard error
// captured, under the memory and processor-time limits, killed if it outlives the time limit.
Outcome RunLimited(const std::vector<std::string>& argv, rlim_t memoryLimit = kMemoryLimit) {
    // The file is unlinked at once but stays open through errFd, so nothing is left in /tmp; the
    // child writes to it as its standard error.
    char errName[] = "/tmp/ru99_hostile_err_XXXXXX";
    int errFd = mkstemp(errName);
    unlink(errName);
    pid_t pid = fork();
    if (pid == 0) {
        // Standard input reads end-of-file at once, and standard output is thrown away.
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1), dup2(errFd, 2);
#ifndef HOSTILE_ASAN
        // Caps the address space, so an oversized allocation fails inside the program rather than
        // exhausting the machine.
        rlimit memory{memoryLimit, memoryLimit};
        setrlimit(RLIMIT_AS, &memory);
#else
        // AddressSanitizer reserves terabytes of address space: its own limit on the resident
        // memory instead, and failed allocations thrown as std::bad_alloc like the plain build's.
        std::string options = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
        // Appends to any existing ASAN_OPTIONS with a colon; memoryLimit >> 20 gives megabytes,
        // e.g. 1536 for the default limit.
        options += std::string(options.empty() ? "" : ":") + "hard_rss_limit_mb=" +
                   std::to_string(memoryLimit >> 20) + ":allocator_may_return_null=1";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
#endif
        // The processor-time limit catches busy loops; the wall-clock deadline below catches a
        // child blocked without using the processor, such as on a FIFO.
        rlimit cpu{kTimeLimitSeconds, kTimeLimitSeconds};
        setrlimit(RLIMIT_CPU, &cpu);
        // Dummy drivers let the show run without a sound device or a display.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // argv[0] is used as a path with no PATH search; 127 marks a failed exec.
        execv(args[0], args.data());
        _exit(127);
    }
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimitSeconds);
    int status = 0;
    rusage usage{};
    // Polls every 5 ms with WNOHANG rather than blocking, so the parent can enforce the deadline.
    for (;;) {
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            outcome.hung = true;
            kill(pid, SIGKILL);
            // Waits again after SIGKILL to reap the child and collect its resource usage.
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.maxRssKb = usage.ru_maxrss;
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    // The child wrote through the shared file offset, so it is rewound before reading.
    lseek(errFd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(errFd, buffer, sizeof buffer)) > 0 && outcome.err.size() < (1 << 20)) outcome.err.append(buffer, size_t(n));
    close(errFd);
    return outcome;
}

// Whole file as bytes; empty when the file cannot be opened.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates any existing file.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes into place rather than appending; e.g. 0x01020304 becomes 04 03 02 01.
void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
// Big-endian, as the LWOB chunks are written.
void PutBE16(Bytes& out, uint16_t v) { out.push_back(uint8_t(v >> 8)), out.push_back(uint8_t(v)); }
void PutBE32(Bytes& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// compressBound sizes the buffer so that compress2 fits; n then shrinks to the real length.
Bytes Deflate(const Bytes& raw) {
    Bytes out(compressBound(uLong(raw.size())));
    uLongf n = out.size();
    compress2(out.data(), &n, raw.data(), uLong(raw.size()), 9);
    out.resize(n);
    return out;
}

// A zlib stream of `size` zero bytes, made in pieces (never holding them all).
Bytes ZeroBomb(uint64_t size) {
    // Feeds 1 MB of zeros at a time; each inner loop drains output in 64 KB pieces until deflate
    // leaves room in the piece, so it has nothing more to give for that input.
    z_stream z{};
    deflateInit(&z, 9);
    Bytes out, zeros(1 << 20, 0);
    uint8_t chunk[1 << 16];
    uint64_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        const uInt take = uInt(std::min<uint64_t>(left, zeros.size()));
        left -= take;
        // Z_FINISH goes with the last piece; a size of 0 makes one pass that yields an empty
        // stream.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = zeros.data();
        z.avail_in = take;
        do {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            deflate(&z, flush);
            out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

// The forged archive's members, in order, as (name, bytes).
std::vector<std::pair<std::string, Bytes>> ForgedMembers() {
    // Filled once per process from the data folder's archive, and returned by copy; members that
    // fail to read are left out.
    static std::vector<std::pair<std::string, Bytes>> members;
    if (members.empty()) {
        Archive a;
        OpenArchive(a, (kData + "/zrq.dat").c_str());
        for (int i = 0; i < a.count; ++i) {
            auto bytes = ReadEntry(a, i);
            if (bytes) members.push_back({a.directory[size_t(i)].name, *bytes});
        }
    }
    return members;
}

// Linear search; a missing name records a non-fatal failure and returns empty bytes so the case
// still runs.
Bytes Member(const std::string& name) {
    for (const auto& [n, bytes] : ForgedMembers())
        if (n == name) return bytes;
    ADD_FAILURE() << "the forged archive has no " << name;
    return {};
}

// An archive written field by field: the members' streams (`streams`, stored as given), then
// the directory with every field as given, compressed, and the trailer.
struct RawEntry {
    std::string name;
    Bytes stream;
    uint32_t size;
};
// Each record is 48 bytes: name (at most 31 bytes, zero-padded) at 0, start and end offsets at 32
// and 36, stated size at 40 and stream length at 44. Offsets count from the file start because
// streams come first; e.g. streams of 10 and 20 bytes give 0–10 and 10–30.
Bytes RawArchive(const std::vector<RawEntry>& entries, std::function<void(uint8_t*, size_t)> spoil = nullptr) {
    Bytes out, dir;
    for (const RawEntry& e : entries) {
        uint8_t record[48] = {};
        std::memcpy(record, e.name.data(), std::min<size_t>(e.name.size(), 31));
        PutLE32(record + 32, uint32_t(out.size()));
        PutLE32(record + 36, uint32_t(out.size() + e.stream.size()));
        PutLE32(record + 40, e.size);
        PutLE32(record + 44, uint32_t(e.stream.size()));
        out.insert(out.end(), e.stream.begin(), e.stream.end());
        dir.insert(dir.end(), record, record + 48);
    }
    // spoil sees the directory before compression, so it can damage any field that RawArchive
    // wrote.
    if (spoil) spoil(dir.data(), entries.size());
    Bytes packed = Deflate(dir);
    out.insert(out.end(), packed.begin(), packed.end());
    // Entry count, directory size and packed size, then the 3-byte mark: 15 bytes.
    uint8_t trailer[15];
    PutLE32(trailer, uint32_t(entries.size()));
    PutLE32(trailer + 4, uint32_t(dir.size()));
    PutLE32(trailer + 8, uint32_t(packed.size()));
    std::memcpy(trailer + 12, ":-)", 3);
    out.insert(out.end(), trailer, trailer + 15);
    return out;
}

// The forged archive with one member's bytes (or its stream and stated size) replaced.
Bytes ArchiveWith(const std::string& name, const Bytes* content, const Bytes* stream = nullptr, uint32_t size = 0) {
    // Every other member is recompressed with its true size; only the named member carries the
    // given stream and stated size, or its new content.
    std::vector<RawEntry> entries;
    for (const auto& [n, bytes] : ForgedMembers()) {
        if (n == name && stream) entries.push_back({n, *stream, size});
        else if (n == name) entries.push_back({n, Deflate(*content), uint32_t(content->size())});
        else entries.push_back({n, Deflate(bytes), uint32_t(bytes.size())});
    }
    return RawArchive(entries);
}

// The objects a scene text loads, by name.
std::vector<std::string> ObjectsOf(const std::string& scene) {
    std::vector<std::string> names;
    std::istringstream in(scene);
    for (std::string word; in >> word;)
        if (word == "LoadObject" && in >> word) names.push_back(word.substr(word.rfind('\\') + 1));
    return names;
}

// An LWOB object: PNTS, SRFS and POLS chunks as given (lengths stated as given).
Bytes Lwob(const Bytes& pnts, const Bytes& pols, uint32_t pntsLength, uint32_t polsLength) {
    // The FORM length is written as 0, whatever follows.
    Bytes out = ToBytes("FORM");
    PutBE32(out, 0);
    for (char c : std::string("LWOB")) out.push_back(uint8_t(c));
    for (char c : std::string("PNTS")) out.push_back(uint8_t(c));
    PutBE32(out, pntsLength);
    out.insert(out.end(), pnts.begin(), pnts.end());
    for (char c : std::string("SRFS")) out.push_back(uint8_t(c));
    // One surface name, "Abc" and its terminating zero: 4 bytes, matching the stated length.
    PutBE32(out, 4);
    for (char c : std::string("Abc")) out.push_back(uint8_t(c));
    out.push_back(0);
    for (char c : std::string("POLS")) out.push_back(uint8_t(c));
    PutBE32(out, polsLength);
    out.insert(out.end(), pols.begin(), pols.end());
    return out;
}

// Three big-endian floats per point, 12 bytes, so 4 points make the 48 bytes the object cases
// state.
Bytes Points(int n) {
    Bytes out;
    for (int i = 0; i < n; ++i)
        for (float v : {float(i % 7), float(i % 5), float(i % 3)}) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            PutBE32(out, bits);
        }
    return out;
}

// Corner count, corner indices cycling over the points, then the surface; e.g. Polygon(3, 4) is 00
// 03 00 00 00 01 00 02 00 01.
Bytes Polygon(int corners, int points, int surface = 1) {
    Bytes out;
    PutBE16(out, uint16_t(corners));
    for (int k = 0; k < corners; ++k) PutBE16(out, uint16_t(k % points));
    PutBE16(out, uint16_t(surface));
    return out;
}

// Either accepts status 0 or 1; ExpectOneLine still applies in every case.
enum class Expect { Fails, Plays, Either };

struct Case {
    std::string what;
    Expect expect;
    std::string message;                          // a part of the one line, when it fails
    std::function<void(const std::string&)> make;  // puts the hostile file into the data folder
    bool secondModule = false;                     // needs the show to reach the second module
    // Only the out-of-memory case lowers it.
    rlim_t memory = kMemoryLimit;                  // the run's address space (not under ASan)
};

// Fresh copies of the four data files into the case's folder, so each case damages only its own
// copies.
void CopyData(const std::string& folder) {
    for (const char* name : {"zrq.dat", "dovorod.mac", "test.xm", "kx2.xm"})
        fs::copy_file(kData + "/" + name, folder + "/" + name, fs::copy_options::overwrite_existing);
}

// Removing first makes the write create a new file rather than writing through whatever is at the
// path.
void Replace(const std::string& folder, const std::string& name, const Bytes& bytes) {
    fs::remove(folder + "/" + name);
    WriteBytes(folder + "/" + name, bytes);
}

std::vector<Case> ShowCases() {
    std::vector<Case> cases;
    // Scene text taken from the forged archive's walk0.lws member.
    const std::string walk = [] {
        Bytes b = Member("walk0.lws");
        return std::string(b.begin(), b.end());
    }();
    const std::vector<std::string> walkObjects = ObjectsOf(walk);
    // The first object the scene loads, or none.lwo when it loads none.
    const std::string object = walkObjects.empty() ? "none.lwo" : walkObjects.front();
    // Writes walk0.lws loose into the case folder; the text is captured by value because the case
    // runs later.
    auto scene = [&](std::string what, Expect expect, std::string message, std::string text) {
        cases.push_back({"walk0.lws: " + what, expect, message, [text](const std::string& folder) {
                             WriteBytes(folder + "/walk0.lws", ToBytes(text));
                         }});
    };
    // Items added after the scene's own, so its parent and morph numbers stay as they were.
    auto withItems = [&](const std::string& extra) { return walk + "\n" + extra; };
    // Counts the scene's items; the cycle case numbers the two nulls it adds as items + 1 and
    // items + 2.
    int items = 0;
    {
        std::istringstream in(walk);
        for (std::string word; in >> word;) items += word == "LoadObject" || word == "AddNullObject";
    }

    // Files that are not files, and files too large, in the place of every data file.
    for (const char* name : {"test.xm", "dovorod.mac", "zrq.dat"}) {
        const std::string n = name;
        // Opening a FIFO for reading blocks while no writer exists, so the run must refuse it
        // before opening.
        cases.push_back({n + " is a FIFO", Expect::Fails, "not a regular file", [n](const std::string& folder) {
                             fs::remove(folder + "/" + n);
                             mkfifo((folder + "/" + n).c_str(), 0644);
                         }});
        // A folder must be refused with a line naming the file.
        cases.push_back({n + " is a folder", Expect::Fails, n, [n](const std::string& folder) {
                             fs::remove(folder + "/" + n);
                             fs::create_directory(folder + "/" + n);
                         }});
        // Reading /dev/zero never ends, so the run must not read it through.
        cases.push_back({n + " links to /dev/zero", Expect::Fails, "not a regular file", [n](const std::string& folder) {
                             fs::remove(folder + "/" + n);
                             fs::create_symlink("/dev/zero", folder + "/" + n);
                         }});
        cases.push_back({n + " is 3 GB (sparse)", Expect::Fails, n, [n](const std::string& folder) {
                             fs::remove(folder + "/" + n);
                             // ftruncate extends the file with no data written, so 3 GB (3 << 30)
                             // costs almost no disk.
                             int fd = open((folder + "/" + n).c_str(), O_CREAT | O_WRONLY, 0644);
                             EXPECT_EQ(ftruncate(fd, off_t(3) << 30), 0);
                             close(fd);
                         }});
    }
    // No remove first: CopyData does not copy walk0.lws.
    cases.push_back({"walk0.lws is a FIFO", Expect::Fails, "not a regular file", [](const std::string& folder) {
                         mkfifo((folder + "/walk0.lws").c_str(), 0644);
                     }});

    // Modules whose end marks are never played.
    cases.push_back({"test.xm song length cut to 1", Expect::Fails, "is never played", [](const std::string& folder) {
                         Bytes xm = ReadBytes(kData + "/test.xm");
                         // Offset 64 of an XM header holds the 16-bit little-endian song length;
                         // 1, 0 makes it 1.
                         xm[64] = 1, xm[65] = 0;
                         Replace(folder, "test.xm", xm);
                     }});
    cases.push_back({"test.xm with its marks behind a pattern jump", Expect::Fails, "is never played",
                     [](const std::string& folder) {
                         XmFixture xm;
                         xm.AddPattern(16);
                         xm.AddPattern(16);
                         // Order 0 plays pattern 0; its row 4 holds effect 0x0B, a position jump
                         // back to order 0, so order 1, pattern 1 with the marks, is never
                         // reached.
                         xm.At(0, 0, 0) = {49, 1, 0, 0};
                         xm.At(0, 4, 0) = {0, 0, 0x0B, 0x00};   // back to order 0 for ever
                         int row = 0;
                         // Four effect 0x1C commands on rows 0 to 3 of pattern 1 carry the marks.
                         for (int mark : {254, 255, 253, 255}) xm.At(1, row++, 0) = {0, 0, 0x1C, uint8_t(mark)};
                         xm.orders = {0, 1};
                         Replace(folder, "test.xm", xm.Bytes());
                     }});
    // Cutting the last third leaves a sample running past the end; the true flag sends the run
    // straight to the second module.
    cases.push_back({"kx2.xm sample longer than the file", Expect::Fails, "kx2.xm", [](const std::string& folder) {
                         Bytes xm = ReadBytes(kData + "/kx2.xm");
                         xm.resize(xm.size() - xm.size() / 3);
                         Replace(folder, "kx2.xm", xm);
                     }, true});

    // The archive: stated sizes that lie, a bomb, a picture larger than the show needs, damage.
    cases.push_back({"zrq.dat member states 4 GB", Expect::Fails, "cannot come from", [](const std::string& folder) {
                         // A real stream whose stated size is 0xFFFFFFF0, far more than that
                         // stream can inflate to.
                         const Bytes t = Member("t003.tga");
                         const Bytes stream = Deflate(t);
                         Replace(folder, "zrq.dat", ArchiveWith("t003.tga", nullptr, &stream, 0xFFFFFFF0u));
                     }});
    cases.push_back({"zrq.dat picture is a 1 GB zlib bomb", Expect::Fails, "t003.tga", [](const std::string& folder) {
                         // 1 GB of zeros in a small stream, stated honestly as 1 GB.
                         const Bytes stream = ZeroBomb(uint64_t(1) << 30);
                         Replace(folder, "zrq.dat", ArchiveWith("t003.tga", nullptr, &stream, 1u << 30));
                     }});
    cases.push_back({"zrq.dat picture says 65535 x 65535", Expect::Fails, "t003.tga", [](const std::string& folder) {
                         Bytes t = Member("t003.tga");
                         // TGA width and height are the 16-bit little-endian fields at 12 and 14;
                         // 65535 x 65535 at 4 bytes a pixel would be about 16 GB.
                         t[12] = t[13] = t[14] = t[15] = 0xFF;
                         Replace(folder, "zrq.dat", ArchiveWith("t003.tga", &t));
                     }});
    cases.push_back({"zrq.dat directory of 2^20 empty entries", Expect::Fails, "", [](const std::string& folder) {
                         // A 48 MB directory of empty names that compresses to little; the empty
                         // message accepts any one line.
                         std::vector<RawEntry> none(1 << 20, RawEntry{"", {}, 0});
                         Replace(folder, "zrq.dat", RawArchive(none));
                     }});
    cases.push_back({"zrq.dat scene member's stream damaged", Expect::Fails, "walk0.lws", [](const std::string& folder) {
                         const Bytes text = Member("walk0.lws");
                         Bytes stream = Deflate(text);
                         // Flips 8 bytes in the middle of the stream by XOR with 0x5A.
                         for (size_t i = stream.size() / 2; i < stream.size() / 2 + 8; ++i) stream[i] ^= 0x5A;
                         Replace(folder, "zrq.dat", ArchiveWith("walk0.lws", nullptr, &stream, uint32_t(text.size())));
                     }});
    // Damaged members of objects and compiled meshes are errors, not missing objects.
    for (const std::string& name : {object, std::string("drone.3d")}) {
        cases.push_back({"zrq.dat " + name + " stream damaged", Expect::Fails, name, [name](const std::string& folder) {
                             const Bytes content = Member(name);
                             Bytes stream = Deflate(content);
                             for (size_t i = stream.size() / 2; i < stream.size() / 2 + 8; ++i) stream[i] ^= 0x5A;
                             Replace(folder, "zrq.dat", ArchiveWith(name, nullptr, &stream, uint32_t(content.size())));
                         }});
    }
#ifndef HOSTILE_ASAN
    // Out of memory anyway (a 48 MB directory in 100 MB of address space): one line, not an abort.
    cases.push_back({"zrq.dat directory of 2^20 entries in 100 MB", Expect::Fails, "out of memory while loading",
                     [](const std::string& folder) {
                         // The same 48 MB directory as above, but in 100 MB of address space.
                         std::vector<RawEntry> none(1 << 20, RawEntry{"", {}, 0});
                         Replace(folder, "zrq.dat", RawArchive(none));
                     }, false, rlim_t(100) << 20});
#endif
    cases.push_back({"zrq.dat object member cut short", Expect::Fails, object, [object](const std::string& folder) {
                         Bytes o = Member(object);
                         // Keeps the first half of the object's bytes, stored with its true
                         // shortened size.
                         o.resize(o.size() / 2);
                         Replace(folder, "zrq.dat", ArchiveWith(object, &o));
                     }});

    // Scenes that ask for too much, or never end.
    scene("PreviewLastFrame -1", Expect::Fails, "PreviewLastFrame -1",
          [&] {
              std::string s = walk;
              const size_t at = s.find("PreviewLastFrame");
              const size_t end = s.find('\n', at);
              // Replaces the PreviewLastFrame line, keeping everything before and after it.
              return s.substr(0, at) + "PreviewLastFrame -1" + s.substr(end);
          }());
    {
        std::string bones = "LoadObject " + object + "\n";
        // Bones attach to the object loaded just before them.
        for (int i = 0; i < 20000; ++i) bones += "AddBone\n";
        scene("20000 bones", Expect::Fails, "bones weigh more", withItems(bones));
    }
    {
        std::string loads;
        // Either outcome passes, but a refusal must name the objects' total weight.
        for (int i = 0; i < 400; ++i) loads += "LoadObject " + object + "\n";
        scene("400 loads of one object", Expect::Either, "the scene's objects hold more", withItems(loads));
    }
    scene("empty", Expect::Fails, "not a scene", "");
    {
        // A fixed seed, so the 4600 noise bytes are the same on every run.
        std::mt19937 random(24);
        std::string noise(4600, ' ');
        for (char& c : noise) c = char(random() % 256);
        scene("random bytes", Expect::Fails, "walk0.lws", noise);
    }
    // Without its EndBehavior a motion must not read on into the next item's motion.
    scene("a motion without EndBehavior", Expect::Fails, "EndBehavior",
          withItems("AddNullObject\nObjectMotion (unnamed)\n 9\n 1\n 0 0 0 0 0 0 1 1 1\n 0 0 0 0 0\n"
                    "AddNullObject\nObjectMotion (unnamed)\n 9\n 1\n 0 0 0 0 0 0 1 1 1\n 0 0 0 0 0\nEndBehavior 1\n"));
    // The motion claims 2^31 - 1 keys but gives one partial key line.
    scene("a motion claiming 2^31 keys", Expect::Fails, "keys",
          withItems("AddNullObject\nObjectMotion (unnamed)\n 9\n 2147483647\n 0 0 0\n"));
    // 1e-46 is below the smallest float denormal, so it parses to zero or underflows; the scene
    // must still play.
    scene("a motion of 0 keys and a tiny number", Expect::Plays, "",
          withItems("AddNullObject\nObjectMotion (unnamed)\n 9\n 0\nEndBehavior 1\nObjDissolve 1e-46\n"));
    // Each added null names the other as its parent.
    scene("parents in a cycle", Expect::Fails, "cycle",
          withItems("AddNullObject\nParentObject " + std::to_string(items + 2) + "\nAddNullObject\nParentObject " +
                    std::to_string(items + 1) + "\n"));

    // Objects.
    auto loose = [&](std::string what, Expect expect, std::string message, Bytes bytes) {
        // The object is written loose into the case folder under its scene name.
        cases.push_back({object + ": " + what, expect, message, [object, bytes](const std::string& folder) {
                             WriteBytes(folder + "/" + object, bytes);
                         }});
    };
    {
        Bytes pols = Polygon(3, 4);
        // PNTS states 0xFFFFFFF0 bytes but holds 48.
        loose("a PNTS chunk stating 4 GB", Expect::Fails, "past the end", Lwob(Points(4), pols, 0xFFFFFFF0u, uint32_t(pols.size())));
        Bytes big = Polygon(100, 4);
        big.insert(big.end(), pols.begin(), pols.end());
        // 48 is 4 points of 12 bytes; the 100-corner polygon is followed by a normal triangle.
        loose("a polygon of 100 corners", Expect::Plays, "", Lwob(Points(4), big, 48, uint32_t(big.size())));
        Bytes bad = Polygon(3, 4);
        // Byte 3 is the low byte of the first corner index, so the first corner asks for point
        // 200.
        bad[3] = 200;   // point 200 of 4
        loose("a point index out of range", Expect::Fails, "uses point", Lwob(Points(4), bad, 48, uint32_t(bad.size())));
    }
    return cases;
}

// Status 1 must mean exactly one newline, at the end of a line starting with the program name and
// ": "; other statuses are only checked for no hang and no signal.
void ExpectOneLine(const Outcome& run, const std::string& program) {
    EXPECT_FALSE(run.hung) << "still running after " << kTimeLimitSeconds << " s";
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << ": " << run.err.substr(0, 2000);
    if (run.status == 1) {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err.substr(0, 2000);
        EXPECT_EQ(run.err.rfind(program + ": ", 0), 0u) << run.err.substr(0, 2000);
    }
}

TEST(Hostile, TheShowEndsWithOneLineOrPlaysOn) {
    for (const Case& c : ShowCases()) {
        SCOPED_TRACE(c.what);
        char pattern[] = "/tmp/ru99_hostile_XXXXXX";
        // mkdtemp fills the XXXXXX in place, so pattern then holds the new folder's name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        CopyData(folder);
        c.make(folder);
        // Headless at 5 frames a second; most cases end after the opening walk, and second-module
        // cases run only the desert.
        std::vector<std::string> args = {RU99_BINARY, "--headless", "--fps", "5", "--data", folder};
        if (c.secondModule) args.insert(args.end(), {"--start", "desert", "--end", "desert"});
        else args.insert(args.end(), {"--end", "opening-walk"});
        const Outcome run = RunLimited(args, c.memory);
        ExpectOneLine(run, "ru99");
        if (c.expect == Expect::Fails) {
            EXPECT_EQ(run.status, 1) << run.err.substr(0, 2000);
        }
        if (c.expect == Expect::Plays) {
            EXPECT_EQ(run.status, 0) << run.err.substr(0, 2000);
        }
        // The message is checked only on status 1, and an empty message is not checked.
        if (run.status == 1 && !c.message.empty()) {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        }
        if (run.maxRssKb > g_peakShowKb) g_peakShowKb = run.maxRssKb, g_peakShowCase = c.what;
        // Prints the first line of standard error, or just a newline when there is none.
        std::printf("%-52s status %d  peak %6ld kB  %s", c.what.c_str(), run.status, run.maxRssKb,
                    run.err.empty() ? "\n" : run.err.substr(0, run.err.find('\n') + 1).c_str());
        fs::remove_all(folder);
    }
    std::printf("peak resident memory of ru99 over the hostile corpus: %ld kB (%s)\n", g_peakShowKb,
                g_peakShowCase.c_str());
    // Adds the peak to the test report as a property.
    RecordProperty("peak_kb", std::to_string(g_peakShowKb));
}

TEST(Hostile, ZrqpackAndZrqviewEndWithOneLine) {
    char pattern[] = "/tmp/ru99_hostile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Names with control characters are printed escaped; a bomb is checked in constant memory.
    WriteBytes(folder + "/names.dat", RawArchive({{"clear\x1b[2J", Deflate(ToBytes("x")), 1}, {"bell\a", Deflate(ToBytes("y")), 1}}));
    // States 512 MB under a 256 MB limit, so check must pass without inflating the member whole.
    WriteBytes(folder + "/bomb.dat", RawArchive({{"zeros", ZeroBomb(uint64_t(512) << 20), 512u << 20}}));
    // spoil sets the second record's start offset (48 + 32) to 0, so b's stream overlaps a's;
    // check must fail.
    WriteBytes(folder + "/overlap.dat", RawArchive({{"a", Deflate(ToBytes("aaaa")), 4}, {"b", Deflate(ToBytes("bbbb")), 4}},
                                                   [](uint8_t* dir, size_t) { PutLE32(dir + 48 + 32, 0); }));
    // States 5 bytes for a member that inflates to 4.
    WriteBytes(folder + "/lies.dat", RawArchive({{"a", Deflate(ToBytes("aaaa")), 5}}));
    mkfifo((folder + "/fifo.dat").c_str(), 0644);
    struct ToolCase {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::string zrqpack = ZRQPACK_BINARY, zrqview = ZRQVIEW_BINARY;
    // Status 2 marks a refused command-line value; 0 and 1 mark the archive checks.
    const ToolCase cases[] = {
        {{zrqpack, "list", folder + "/names.dat"}, 0, ""},
        {{zrqpack, "check", folder + "/names.dat"}, 0, ""},
        {{zrqpack, "check", folder + "/bomb.dat"}, 0, ""},
        {{zrqpack, "check", folder + "/overlap.dat"}, 1, ""},
        {{zrqpack, "check", folder + "/lies.dat"}, 1, ""},
        {{zrqpack, "list", folder + "/fifo.dat"}, 1, "not a regular file"},
        {{zrqpack, "add", folder + "/fifo.dat", folder + "/names.dat"}, 1, "not a regular file"},
        {{zrqview, "--frame", "abc", "--out", folder, "walk0.lws"}, 2, "--frame wants"},
        {{zrqview, "--frame", "1e30", "--out", folder, "walk0.lws"}, 2, "--frame wants"},
        {{zrqview, "--frames", "0:1000000:1e-30", "--out", folder, "walk0.lws"}, 2, "--frames wants"},
        {{zrqview, "--frames", "0:5:0", "--out", folder, "walk0.lws"}, 2, "--frames wants"},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        // 256 MB is half of what the bomb states.
        const Outcome run = RunLimited(c.args, rlim_t(256) << 20);   // the tools need little; the bomb states 512 MB
        EXPECT_FALSE(run.hung);
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_EQ(run.status, c.status) << run.err;
        // An empty message is always found, so those cases check only the status.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "a control character printed raw";
        EXPECT_EQ(run.err.find('\a'), std::string::npos) << "a control character printed raw";
        // Every line a message of the tool's own.
        std::istringstream lines(run.err);
        // Each line must begin with the tool's file name and ": ".
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.rfind(fs::path(c.args[0]).filename().string() + ": ", 0) == 0) << line;
    }
    // The names, escaped, on standard output too.
    {
        const std::string out = folder + "/list.txt";
        // Through the shell so that standard output goes to a file; $0, $1 and $2 are the three
        // arguments after the script.
        const Outcome run = RunLimited({"/bin/sh", "-c", "\"$0\" list \"$1\" > \"$2\"", zrqpack, folder + "/names.dat", out});
        EXPECT_EQ(run.status, 0);
        Bytes text = ReadBytes(out);
        EXPECT_EQ(std::find(text.begin(), text.end(), 0x1b), text.end());
        // The escape byte must appear as the four characters \x1b.
        EXPECT_NE(std::string(text.begin(), text.end()).find("clear\\x1b[2J"), std::string::npos);
    }
    fs::remove_all(folder);
}

}  // namespace

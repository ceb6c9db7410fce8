// The archive tool's commands: list, add, extract, delete and check.
#include "tools/zrqpack/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <vector>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "assets/archive.h"

namespace {

// Implements the archive tool's command line. RunZrqpack dispatches to each command. List, Check
// and Extract only read, through OpenForReading. Add and Delete go through Rewrite, which must be
// used in the order Begin, then CopyAllBut and Add, then Commit. Rewrite locks the archive, builds
// a complete new copy in a hidden temporary file and renames it over the old one. Its destructor
// undoes whatever was left half done. Rewrite and the signal handler RemoveTempAndDie share
// g_tempPath and g_tempLive, so an interrupt removes the temporary file. Member look-ups fold
// letter case through MemberIndex::First, which returns the earliest matching entry.
constexpr const char* kUsage =
    "usage: zrqpack <command> <archive> [arguments]\n"
    "  list    <archive>                        show the members, their sizes and offsets\n"
    "  add     <archive> <file>...              add files under their own names (creating the archive;\n"
    "                                           a member of the same name is replaced)\n"
    "  add     <archive> -n <member> <file>     add one file under the given member name\n"
    "  extract <archive> <folder> [member...]   write members (all when none named) into folder\n"
    "  delete  <archive> <member>...            remove members\n"
    "  check   <archive>                        inflate every member and verify its size\n"
    "Member names are 1 to 31 characters; look-ups ignore letter case.\n"
    "add and delete write the whole new archive beside the old one and rename it over it: a\n"
    "failure or an interruption leaves the old archive as it was.\n";

// strnlen stops at the field size, so a name that fills the whole field without a terminating zero
// is still read correctly.
std::string EntryName(const ArchiveEntry& e) {
    return std::string(e.name, strnlen(e.name, sizeof e.name));
}

// Separates two failures: a file that cannot be opened, reported with the archive's own error
// text, and a file that opens but lacks the archive ending.
bool OpenForReading(Archive& a, const std::string& path, std::ostream& err) {
    OpenArchive(a, path.c_str(), ArchiveMode::ReadOnly);
    if (!a.file) {
        err << "zrqpack: " << a.error << "\n";
        return false;
    }
    if (!a.isArchive) {
        err << "zrqpack: " << path << ": not an archive (the file does not end in \":-)\")\n";
        return false;
    }
    return true;
}

int List(const std::string& path, std::ostream& out, std::ostream& err) {
    Archive a;
    if (!OpenForReading(a, path, err)) return 1;
    out << std::left << std::setw(32) << "member" << std::right << std::setw(11) << "size" << std::setw(11)
        << "packed" << std::setw(11) << "offset" << "\n";
    // The totals are 64-bit, so the sum of many members' sizes cannot wrap.
    uint64_t total = 0, packed = 0;
    for (const ArchiveEntry& e : a.directory) {
        out << std::left << std::setw(32) << PrintableName(EntryName(e)) << std::right << std::setw(11) << e.size
            << std::setw(11) << e.compressedSize << std::setw(11) << e.offset << "\n";
        total += e.size;
        packed += e.compressedSize;
    }
    out << a.count << (a.count == 1 ? " member, " : " members, ") << total << " bytes, " << packed << " packed\n";
    return 0;
}

// Where a rewrite's temporary file is while it exists, so SIGINT, SIGTERM and SIGHUP can remove it.
char g_tempPath[4096];
// Set only after mkstemp has created the file and cleared right after the rename. Because of this,
// the handler never unlinks a name that is not yet ours or that now names the archive.
volatile sig_atomic_t g_tempLive = 0;

// After removing the temporary file it restores the default action and raises the signal again, so
// the process still ends by that signal and the caller sees it.
void RemoveTempAndDie(int sig) {
    if (g_tempLive) unlink(g_tempPath);
    signal(sig, SIG_DFL);
    raise(sig);
}

// A change to an archive that cannot lose data. The archive is locked (flock, exclusive: a second
// writer waits), read, and written again in full as a hidden temporary file beside it; only once
// that file is complete and on the disk (fsync) is it renamed over the old one. Anything that
// stops the program before the rename leaves the old archive as it was; after it, the new one.
class Rewrite {
public:
    explicit Rewrite(std::ostream& err) : err_(err) {}
    // Every early return from Begin or Commit ends here. Whatever step was reached, the temporary
    // file is removed and the lock is released.
    ~Rewrite() { Abandon(); }

    // Locks and opens the archive; with `create`, a missing archive is begun empty.
    bool Begin(const std::string& path, bool create) {
        std::error_code ec;
        path_ = path;
        if (std::filesystem::is_symlink(path, ec)) {   // rewrite the file the link names, keep the link
            std::filesystem::path target = std::filesystem::canonical(path, ec);
            if (!ec) path_ = target.string();
        }
        // Loops until the lock is held on the very file that currently stands at the path.
        for (;;) {
            // O_NONBLOCK keeps the open from waiting when the path is a FIFO; the S_ISREG test
            // below then refuses it.
            lockFd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (lockFd_ < 0 && errno == ENOENT && create) {
                // No archive yet: create an empty one to lock, so two first adds still take turns.
                lockFd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                // Another writer created the file between our two opens; go round again and open
                // theirs.
                if (lockFd_ < 0 && errno == EEXIST) continue;
                if (lockFd_ >= 0) created_ = true;
            }
            if (lockFd_ < 0) {
                err_ << "zrqpack: " << path << ": cannot open archive: " << std::strerror(errno) << "\n";
                return false;
            }
            struct stat held, now;
            if (fstat(lockFd_, &held) != 0 || !S_ISREG(held.st_mode)) {
                err_ << "zrqpack: " << path << ": not a regular file\n";
                return false;
            }
            // An exclusive flock waits here until any other writer's Rewrite closes its
            // descriptor.
            if (flock(lockFd_, LOCK_EX) != 0) {
                err_ << "zrqpack: " << path << ": cannot lock: " << std::strerror(errno) << "\n";
                return false;
            }
            // A writer that held the lock before us may have renamed a new archive over this one.
            if (stat(path_.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
                // Only the permission bits are kept; Commit gives them to the new file so the
                // replacement keeps the old archive's mode.
                mode_ = held.st_mode & 07777;
                break;
            }
            // The file we locked is no longer the one at the path, so its lock protects nothing;
            // drop it and retry.
            close(lockFd_);
            lockFd_ = -1;
            created_ = false;
        }
        OpenArchive(old_, path_.c_str(), ArchiveMode::ReadOnly);
        if (!old_.file) {
            err_ << "zrqpack: " << old_.error << "\n";
            return false;
        }
        // An empty file, such as one just created above, counts as an empty archive. Any other
        // file without the ending is refused.
        if (!old_.isArchive && old_.dataEnd != 0) {
            err_ << "zrqpack: " << path << ": not an archive (the file does not end in \":-)\"); left unchanged\n";
            return false;
        }
        std::filesystem::path p(path_);
        std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
        // Temporary files of writers that were killed (SIGKILL, a power cut) before they could
        // remove them: while we hold the lock, no other writer can be using one.
        const std::string prefix = "." + p.filename().string() + ".";
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            // Matches only the prefix plus the six characters mkstemp puts in place of XXXXXX. For
            // an archive "show.pak", a leftover like ".show.pak.a1B2c3" is removed, while
            // ".show.pak.bak" is not.
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
                entry.is_regular_file(ec))
                std::filesystem::remove(entry.path(), ec);
        }
        temp_ = folder + "/" + prefix + "XXXXXX";
        // The handler can only read a fixed buffer, so the template must fit there together with
        // its terminating zero.
        if (temp_.size() >= sizeof g_tempPath) {
            err_ << "zrqpack: " << path << ": path too long\n";
            return false;
        }
        std::memcpy(g_tempPath, temp_.c_str(), temp_.size() + 1);
        // Cleared before the handlers are installed, so a signal arriving before mkstemp unlinks
        // nothing.
        g_tempLive = 0;
        struct sigaction action{};
        action.sa_handler = RemoveTempAndDie;
        sigemptyset(&action.sa_mask);
        // The handlers are in place before the file exists, so there is no moment when the
        // temporary file exists but an interrupt would leave it behind.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
        // mkstemp rewrites the XXXXXX inside g_tempPath itself, so the handler already holds the
        // real name when g_tempLive becomes 1.
        int fd = mkstemp(g_tempPath);
        if (fd < 0) {
            err_ << "zrqpack: " << folder << ": cannot create a temporary file: " << std::strerror(errno) << "\n";
            return false;
        }
        g_tempLive = 1;
        temp_ = g_tempPath;
        // Only the name was needed from mkstemp; OpenArchive reopens the file for writing.
        close(fd);
        OpenArchive(new_, temp_.c_str(), ArchiveMode::ReadWrite);
        if (!new_.file) {
            err_ << "zrqpack: " << new_.error << "\n";
            return false;
        }
        return true;
    }

    Archive& Old() { return old_; }

    // Copies every old entry except those in `drop` (indices), in order.
    bool CopyAllBut(const std::vector<int>& drop) {
        for (int i = 0; i < old_.count; ++i) {
            if (std::find(drop.begin(), drop.end(), i) != drop.end()) continue;
            std::string why;
            if (!CopyEntry(old_, i, new_, &why)) {
                err_ << "zrqpack: " << why << "\n";
                return false;
            }
        }
        return true;
    }

    bool Add(const std::vector<uint8_t>& bytes, const std::string& member) {
        std::string why;
        if (!AddMember(new_, std::span<const uint8_t>(bytes), member.c_str(), &why)) {
            err_ << "zrqpack: " << why << "\n";
            return false;
        }
        return true;
    }

    // Writes the directory, syncs, and renames the new archive over the old one.
    bool Commit() {
        // The steps run in order and stop at the first failure. Stdio buffers are flushed before
        // fsync, the old mode is applied, and fsync makes the data durable before the rename can
        // expose it.
        bool ok = WriteDirectory(new_) == 1 && fflush(new_.file) == 0 && fchmod(fileno(new_.file), mode_) == 0 &&
                  fsync(fileno(new_.file)) == 0;
        // errno is saved before any stream output can change it.
        int saved = errno;
        if (!ok) {
            err_ << "zrqpack: " << path_ << ": cannot write the new archive: " << std::strerror(saved)
                 << "; the archive is unchanged\n";
            return false;
        }
        new_.savedCount = new_.count;
        CloseArchive(new_);
        // rename replaces the archive in one step. On failure the temporary file is still live, so
        // Abandon deletes it.
        if (rename(temp_.c_str(), path_.c_str()) != 0) {
            err_ << "zrqpack: " << path_ << ": cannot replace the archive: " << std::strerror(errno)
                 << "; the archive is unchanged\n";
            return false;
        }
        // The temporary name now is the archive. Clearing these flags keeps the signal handler and
        // Abandon from unlinking it, and keeps Abandon from treating a created archive as unused.
        g_tempLive = 0;
        temp_.clear();
        created_ = false;
        std::filesystem::path p(path_);
        std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
        int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            fsync(dirFd);   // the rename itself on the disk
            close(dirFd);
        }
        return true;
    }

private:
    // Also runs after a successful Commit; then only the old archive and the lock remain to close.
    // The lock is released last, so a waiting writer sees the cleanup already done.
    void Abandon() {
        if (new_.file) {
            new_.savedCount = new_.count;   // nothing more to write into a file that goes
            CloseArchive(new_);
        }
        if (!temp_.empty() && g_tempLive) {
            unlink(temp_.c_str());
            g_tempLive = 0;
        }
        CloseArchive(old_);
        if (created_) unlink(path_.c_str());   // still empty: we made it and nothing came of it
        if (lockFd_ >= 0) close(lockFd_);
        lockFd_ = -1;
    }

    std::ostream& err_;
    std::string path_, temp_;
    int lockFd_ = -1;
    bool created_ = false;
    // Used only if Begin never reaches the point where it reads the old archive's mode.
    mode_t mode_ = 0644;
    Archive old_, new_;
};

// The whole of a source file, read before the archive is touched.
bool ReadSource(const std::string& file, std::vector<uint8_t>& bytes, std::ostream& err) {
    FILE* source = fopen(file.c_str(), "rb");
    if (!source) {
        err << "zrqpack: " << file << ": cannot open: " << std::strerror(errno) << "\n";
        return false;
    }
    struct stat info;
    if (fstat(fileno(source), &info) == 0 && S_ISDIR(info.st_mode)) {
        err << "zrqpack: " << file << ": is a folder\n";
        fclose(source);
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, source)) > 0) {
        if (bytes.size() + n > UINT32_MAX) {
            err << "zrqpack: " << file << ": too large for an archive member\n";
            fclose(source);
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // fread returning 0 means either end of file or an error; ferror tells the two apart.
    bool failed = ferror(source);
    fclose(source);
    if (failed) {
        err << "zrqpack: " << file << ": read error\n";
        return false;
    }
    return true;
}

// A name extract can write back: 1 to 31 characters, as SafeExtractName allows.
bool CheckMemberName(const std::string& member, std::ostream& err) {
    // The length is checked first so that a name of the wrong length gets its own message.
    if (member.empty() || member.size() > 31) {
        err << "zrqpack: member name must be 1 to 31 characters: \"" << PrintableName(member) << "\"\n";
        return false;
    }
    if (!SafeExtractName(member)) {
        err << "zrqpack: member name \"" << PrintableName(member)
            << "\" could not be extracted (\".\", \"..\", '/', '\\' or control characters)\n";
        return false;
    }
    return true;
}

// Without -n each member is named after the file's last path component; for example,
// "music/intro.xm" becomes "intro.xm".
int Add(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    // args: archive, then either "-n member file" or files.
    if (args.size() < 2) {
        err << kUsage;
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> jobs;   // member, source file
    if (args[1] == "-n") {
        // Exactly archive, -n, member and file.
        if (args.size() != 4) {
            err << kUsage;
            return 1;
        }
        jobs.push_back({args[2], args[3]});
    } else {
        for (size_t i = 1; i < args.size(); ++i)
            jobs.push_back({std::filesystem::path(args[i]).filename().string(), args[i]});
    }
    // Every name checked and every source read before the archive is touched: a failure leaves it as it was.
    std::vector<std::vector<uint8_t>> sources(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
        if (!CheckMemberName(jobs[i].first, err) || !ReadSource(jobs[i].second, sources[i], err)) {
            err << "zrqpack: " << args[0] << ": nothing added\n";
            return 1;
        }
    Rewrite rewrite(err);
    if (!rewrite.Begin(args[0], true)) return 1;
    // A member of the same name (letter case folded) is replaced; a name given twice, the last wins.
    std::vector<int> drop;
    std::vector<bool> replaced(jobs.size()), superseded(jobs.size());
    MemberIndex index(rewrite.Old());
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Only the earliest entry whose name folds to this one is dropped and replaced.
        int old = index.First(jobs[i].first);
        if (old >= 0) {
            drop.push_back(old);
            replaced[i] = true;
        }
        // Two bytes count as equal when they match or differ by 32, the gap between ASCII upper-
        // and lower-case letters; "Song.xm" and "song.XM" match. A job with a later match is
        // skipped.
        for (size_t k = i + 1; k < jobs.size() && !superseded[i]; ++k) {
            const std::string &x = jobs[i].first, &y = jobs[k].first;
            bool same = x.size() == y.size();
            for (size_t c = 0; same && c < x.size(); ++c) {
                int d = int(uint8_t(x[c])) - int(uint8_t(y[c]));
                same = d == 0 || d == 32 || d == -32;
            }
            superseded[i] = same;
        }
    }
    // Old entries are copied first, so new and replacing members come after all kept ones.
    if (!rewrite.CopyAllBut(drop)) return 1;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (!superseded[i] && !rewrite.Add(sources[i], jobs[i].first)) return 1;
    if (!rewrite.Commit()) return 1;
    // A line is printed for every job, including one superseded by a later job of the same name.
    for (size_t i = 0; i < jobs.size(); ++i)
        out << (replaced[i] ? "replaced " : "added ") << PrintableName(jobs[i].first) << "\n";
    return 0;
}

// Writes bytes to `name` directly inside the folder open as dirFd, never following a link there.
bool WriteInside(int dirFd, const std::string& name, const std::vector<uint8_t>& bytes, std::string& why) {
    // The name is resolved inside dirFd alone, and O_NOFOLLOW makes the open fail when the name is
    // a symbolic link. An existing regular file is truncated and overwritten.
    int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried; a short write continues from where it
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = std::strerror(errno);
            close(fd);
            return false;
        }
        done += size_t(n);
    }
    if (close(fd) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

int Extract(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) {
        err << kUsage;
        return 1;
    }
    Archive a;
    if (!OpenForReading(a, args[0], err)) return 1;
    const std::string& folder = args[1];
    std::error_code ec;
    // Any failure here is reported by the open below, which also covers an existing path that is
    // not a folder.
    std::filesystem::create_directories(folder, ec);
    // Every member is written relative to this one descriptor, opened once for the whole
    // extraction.
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        err << "zrqpack: " << folder << ": cannot open folder: " << std::strerror(errno) << "\n";
        return 1;
    }
    // Named members, or every entry that its own name finds (later entries whose names fold to an
    // earlier one are never read by the show).
    std::vector<int> chosen;
    bool ok = true;
    MemberIndex names(a);
    // Unknown names are reported and make the exit status 1, but the members that were found are
    // still extracted.
    if (args.size() > 2) {
        for (size_t i = 2; i < args.size(); ++i) {
            int index = names.First(args[i]);
            if (index < 0) {
                err << "zrqpack: " << args[0] << ": no member \"" << PrintableName(args[i]) << "\"\n";
                ok = false;
            } else {
                chosen.push_back(index);
            }
        }
    } else {
        for (int i = 0; i < a.count; ++i) {
            if (names.First(EntryName(a.directory[size_t(i)])) == i)
                chosen.push_back(i);
            else
                err << "zrqpack: skipped entry " << i << " \"" << PrintableName(EntryName(a.directory[size_t(i)]))
                    << "\": an earlier member has the same name\n";
        }
    }
    for (int index : chosen) {
        std::string name = EntryName(a.directory[size_t(index)]);
        // Names come from the archive, so each one is checked again before it is used as a file
        // name.
        if (!SafeExtractName(name)) {
            err << "zrqpack: refused member \"" << PrintableName(name) << "\": its name would leave the folder\n";
            ok = false;
            continue;
        }
        std::string why;
        std::optional<std::vector<uint8_t>> bytes = ReadEntry(a, index, &why);
        if (!bytes) {
            err << "zrqpack: " << why << "\n";
            ok = false;
            continue;
        }
        if (!WriteInside(dirFd, name, *bytes, why)) {
            err << "zrqpack: " << folder << "/" << name << ": cannot write: " << why << "\n";
            ok = false;
            continue;
        }
        out << "extracted " << PrintableName(name) << "\n";
    }
    close(dirFd);
    return ok ? 0 : 1;
}

int Delete(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) {
        err << kUsage;
        return 1;
    }
    Rewrite rewrite(err);
    if (!rewrite.Begin(args[0], false)) return 1;
    // Begin accepts an empty file as an empty archive, so this catches the case it would otherwise
    // let through.
    if (!rewrite.Old().isArchive) {   // never turn a non-archive into one by deleting
        err << "zrqpack: " << args[0] << ": not an archive (the file does not end in \":-)\")\n";
        return 1;
    }
    MemberIndex index(rewrite.Old());
    std::vector<int> drop;
    std::vector<std::string> names;
    bool ok = true;
    for (size_t i = 1; i < args.size(); ++i) {
        int found = index.First(args[i]);
        if (found < 0) {
            err << "zrqpack: " << args[0] << ": no member \"" << PrintableName(args[i]) << "\"\n";
            ok = false;
        } else if (std::find(drop.begin(), drop.end(), found) == drop.end()) {
            drop.push_back(found);
            names.push_back(args[i]);
        }
    }
    // When no named member exists, the archive is left untouched and only the errors are printed.
    if (drop.empty()) return 1;
    if (!rewrite.CopyAllBut(drop) || !rewrite.Commit()) return 1;
    for (const std::string& name : names) out << "deleted " << PrintableName(name) << "\n";
    // Found members are deleted even when some names were missing; the status is then 1.
    return ok ? 0 : 1;
}

int Check(const std::string& path, std::ostream& out, std::ostream& err) {
    Archive a;
    if (!OpenForReading(a, path, err)) return 1;
    int bad = 0;
    MemberIndex names(a);
    // A hidden entry only earns a warning; only entries that fail CheckEntry count as damaged.
    for (int i = 0; i < a.count; ++i) {
        std::string why;
        if (!CheckEntry(a, i, &why)) {
            err << "zrqpack: " << why << "\n";
            ++bad;
        }
        int first = names.First(EntryName(a.directory[size_t(i)]));
        if (first != i)
            err << "zrqpack: warning: entry " << i << " \"" << PrintableName(EntryName(a.directory[size_t(i)]))
                << "\" is hidden by entry " << first << " of the same name\n";
    }
    if (bad) {
        err << "zrqpack: " << path << ": " << bad << " of " << a.count << " members are damaged\n";
        return 1;
    }
    out << path << ": " << a.count << " members, all inflate to their sizes\n";
    return 0;
}

}  // namespace

// Bytes of 128 and above pass through the uint8_t comparison, so UTF-8 names are allowed. Control
// characters, DEL and both slashes are refused; for example, "a/b" is refused while "..x" is
// allowed.
bool SafeExtractName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || uint8_t(c) < 32 || c == 127) return false;
    return true;
}

int RunZrqpack(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    // Asked-for help goes to `out` with status 0; no arguments at all print the usage to `err`
    // with status 1.
    if (args.empty() || args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        (args.empty() ? err : out) << kUsage;
        return args.empty() ? 1 : 0;
    }
    const std::string& command = args[0];
    std::span<const std::string> rest = args.subspan(1);
    if (rest.empty()) {
        err << "zrqpack: " << command << ": no archive named\n" << kUsage;
        return 1;
    }
    // list and check take exactly one argument. Any other count falls through to the
    // unknown-command message.
    if (command == "list" && rest.size() == 1) return List(rest[0], out, err);
    if (command == "check" && rest.size() == 1) return Check(rest[0], out, err);
    if (command == "add") return Add(rest, out, err);
    if (command == "extract") return Extract(rest, out, err);
    if (command == "delete") return Delete(rest, out, err);
    err << "zrqpack: unknown command or wrong arguments: " << command << "\n" << kUsage;
    return 1;
}

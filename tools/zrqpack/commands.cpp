// The archive tool's commands: list, add, extract, delete and check.
#include "tools/zrqpack/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "assets/archive.h"

namespace {

constexpr const char* kUsage =
    "usage: zrqpack <command> <archive> [arguments]\n"
    "  list    <archive>                        show the members, their sizes and offsets\n"
    "  add     <archive> <file>...              add files under their own names (creating the archive;\n"
    "                                           a member of the same name is replaced)\n"
    "  add     <archive> -n <member> <file>     add one file under the given member name\n"
    "  extract <archive> <folder> [member...]   write members (all when none named) into folder\n"
    "  delete  <archive> <member>...            remove members\n"
    "  check   <archive>                        inflate every member and verify its size\n"
    "Member names are 1 to 31 characters; look-ups ignore letter case.\n";

std::string EntryName(const ArchiveEntry& e) {
    return std::string(e.name, strnlen(e.name, sizeof e.name));
}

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

bool OpenForWriting(Archive& a, const std::string& path, std::ostream& err) {
    OpenArchive(a, path.c_str(), ArchiveMode::ReadWrite);
    if (!a.file) {
        err << "zrqpack: " << a.error << "\n";
        return false;
    }
    // The library would append members after any file's bytes; the tool only builds archives.
    if (!a.isArchive && a.dataEnd != 0) {
        err << "zrqpack: " << path << ": not an archive (the file does not end in \":-)\"); left unchanged\n";
        CloseArchive(a);
        return false;
    }
    return true;
}

// Writes the directory now, so a failure is reported rather than lost in CloseArchive.
bool Finish(Archive& a, std::ostream& err) {
    bool ok = a.savedCount == a.count || WriteDirectory(a);
    if (!ok) err << "zrqpack: " << a.name << ": cannot write the directory\n";
    CloseArchive(a);
    return ok;
}

int List(const std::string& path, std::ostream& out, std::ostream& err) {
    Archive a;
    if (!OpenForReading(a, path, err)) return 1;
    out << std::left << std::setw(32) << "member" << std::right << std::setw(11) << "size" << std::setw(11)
        << "packed" << std::setw(11) << "offset" << "\n";
    uint64_t total = 0, packed = 0;
    for (const ArchiveEntry& e : a.directory) {
        out << std::left << std::setw(32) << EntryName(e) << std::right << std::setw(11) << e.size
            << std::setw(11) << e.compressedSize << std::setw(11) << e.offset << "\n";
        total += e.size;
        packed += e.compressedSize;
    }
    out << a.count << (a.count == 1 ? " member, " : " members, ") << total << " bytes, " << packed << " packed\n";
    return 0;
}

bool AddOne(Archive& a, const std::string& file, const std::string& member, std::ostream& out, std::ostream& err) {
    if (member.empty() || member.size() > 31) {
        err << "zrqpack: member name must be 1 to 31 characters: \"" << member << "\"\n";
        return false;
    }
    std::string why;
    bool replaced = false;
    if (FindMember(a, member) >= 0) {
        if (DeleteMember(a, member, &why) != 1) {
            err << "zrqpack: " << why << "\n";
            return false;
        }
        replaced = true;
    }
    if (!AddMember(a, file.c_str(), member.c_str(), &why)) {
        err << "zrqpack: " << why << "\n";
        return false;
    }
    out << (replaced ? "replaced " : "added ") << member << "\n";
    return true;
}

int Add(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    // args: archive, then either "-n member file" or files.
    if (args.size() < 2) {
        err << kUsage;
        return 1;
    }
    Archive a;
    if (args[1] == "-n") {
        if (args.size() != 4) {
            err << kUsage;
            return 1;
        }
        if (!OpenForWriting(a, args[0], err)) return 1;
        bool ok = AddOne(a, args[3], args[2], out, err);
        return Finish(a, err) && ok ? 0 : 1;
    }
    if (!OpenForWriting(a, args[0], err)) return 1;
    bool ok = true;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string member = std::filesystem::path(args[i]).filename().string();
        ok = AddOne(a, args[i], member, out, err) && ok;
    }
    return Finish(a, err) && ok ? 0 : 1;
}

// Writes bytes to `name` directly inside the folder open as dirFd, never following a link there.
bool WriteInside(int dirFd, const std::string& name, const std::vector<uint8_t>& bytes, std::string& why) {
    int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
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
    std::filesystem::create_directories(folder, ec);
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        err << "zrqpack: " << folder << ": cannot open folder: " << std::strerror(errno) << "\n";
        return 1;
    }
    // Named members, or every entry that its own name finds (later entries whose names fold to an
    // earlier one are never read by the show).
    std::vector<int> chosen;
    bool ok = true;
    if (args.size() > 2) {
        for (size_t i = 2; i < args.size(); ++i) {
            int index = FindMember(a, args[i]);
            if (index < 0) {
                err << "zrqpack: " << args[0] << ": no member \"" << args[i] << "\"\n";
                ok = false;
            } else {
                chosen.push_back(index);
            }
        }
    } else {
        for (int i = 0; i < a.count; ++i) {
            if (FindMember(a, EntryName(a.directory[size_t(i)])) == i)
                chosen.push_back(i);
            else
                err << "zrqpack: skipped entry " << i << " \"" << EntryName(a.directory[size_t(i)])
                    << "\": an earlier member has the same name\n";
        }
    }
    for (int index : chosen) {
        std::string name = EntryName(a.directory[size_t(index)]);
        if (!SafeExtractName(name)) {
            err << "zrqpack: refused member \"" << name << "\": its name would leave the folder\n";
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
        out << "extracted " << name << "\n";
    }
    close(dirFd);
    return ok ? 0 : 1;
}

int Delete(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) {
        err << kUsage;
        return 1;
    }
    Archive a;
    if (!OpenForReading(a, args[0], err)) return 1;   // never turn a non-archive into one by deleting
    CloseArchive(a);
    if (!OpenForWriting(a, args[0], err)) return 1;
    bool ok = true;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string why;
        if (DeleteMember(a, args[i], &why) != 1) {
            err << "zrqpack: " << why << "\n";
            ok = false;
        } else {
            out << "deleted " << args[i] << "\n";
        }
    }
    return Finish(a, err) && ok ? 0 : 1;
}

int Check(const std::string& path, std::ostream& out, std::ostream& err) {
    Archive a;
    if (!OpenForReading(a, path, err)) return 1;
    int bad = 0;
    for (int i = 0; i < a.count; ++i) {
        std::string why;
        std::optional<std::vector<uint8_t>> bytes = ReadEntry(a, i, &why);
        if (!bytes) {
            err << "zrqpack: " << why << "\n";
            ++bad;
        }
        int first = FindMember(a, EntryName(a.directory[size_t(i)]));
        if (first != i)
            err << "zrqpack: warning: entry " << i << " \"" << EntryName(a.directory[size_t(i)])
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

bool SafeExtractName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || uint8_t(c) < 32 || c == 127) return false;
    return true;
}

int RunZrqpack(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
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
    if (command == "list" && rest.size() == 1) return List(rest[0], out, err);
    if (command == "check" && rest.size() == 1) return Check(rest[0], out, err);
    if (command == "add") return Add(rest, out, err);
    if (command == "extract") return Extract(rest, out, err);
    if (command == "delete") return Delete(rest, out, err);
    err << "zrqpack: unknown command or wrong arguments: " << command << "\n" << kUsage;
    return 1;
}

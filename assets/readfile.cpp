// Whole-file reads of regular files of bounded size.
#include "assets/readfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileRead ReadRegularFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes, std::string& why) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for ever.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Only ENOENT means Missing; any other open error, such as EACCES, is Failed.
    if (fd < 0) {
        if (errno == ENOENT) return FileRead::Missing;
        why = path + ": cannot open: " + std::strerror(errno);
        return FileRead::Failed;
    }
    struct stat info;
    // fstat runs on the open descriptor, so the file that was checked is the one that gets read;
    // folders, FIFOs and devices stop here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = path + (S_ISDIR(info.st_mode) ? ": is a folder, not a file" : ": not a regular file");
        close(fd);
        return FileRead::Failed;
    }
    if (uint64_t(info.st_size) > maxSize) {
        why = path + ": " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(maxSize) +
              " a data file may have";
        close(fd);
        return FileRead::Failed;
    }
    bytes.clear();
    // The capacity comes from fstat, but the loop below adds whatever read returns, whatever the
    // file size is now.
    bytes.reserve(size_t(info.st_size));
    uint8_t chunk[65536];
    // Reads in 64 KiB chunks until read returns 0. A zero-length file returns Read with bytes
    // empty.
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        // A read interrupted by a signal is retried, not reported as an error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = path + ": read error: " + std::strerror(errno);
            close(fd);
            return FileRead::Failed;
        }
        if (n == 0) break;
        // The limit is checked again here because the size seen by fstat is no longer binding once
        // reading starts.
        if (bytes.size() + size_t(n) > maxSize) {   // the file grew while being read
            why = path + ": more than the " + std::to_string(maxSize) + " bytes a data file may have";
            close(fd);
            return FileRead::Failed;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    close(fd);
    return FileRead::Read;
}

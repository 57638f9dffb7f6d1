// File descriptors over POSIX: open, positioned reads, whole writes and close.
// Every read is a real read of the file as it is at that moment: the user file
// belongs to a BBS that may be writing it while we run, so nothing is mapped
// and nothing is cached across calls.

#include "platform/file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brennik {

namespace {

std::string pathString(std::string_view path) { return std::string(path); }

}  // namespace

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        closeFile(*this);
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

File::~File() { closeFile(*this); }

std::optional<File> openForReading(std::string_view path) {
    int fd = ::open(pathString(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return File(fd);
}

std::optional<File> openRegularForReading(std::string_view path) {
    int fd = ::open(pathString(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    File file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return file;
}

std::optional<File> createFresh(std::string_view path) {
    std::string name = pathString(path);
    // In a directory that others may write, the name may be a link planted to
    // make us truncate some other file; so the name is freed, not opened.
    ::unlink(name.c_str());
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    return File(fd);
}

std::optional<std::size_t> readAt(const File& file, std::uint64_t offset,
                                  std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t got = ::pread(file.fd, buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool writeAll(const File& file, std::span<const std::uint8_t> bytes) { return writeAll(file.fd, bytes); }

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (put == 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::optional<std::uint64_t> fileSize(const File& file) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool closeFile(File& file) {
    if (file.fd < 0) return true;
    int result = ::close(file.fd);
    file.fd = -1;
    // After EINTR Linux has released the descriptor already; retrying could close another.
    return result == 0 || errno == EINTR;
}

void removeFile(std::string_view path) { ::unlink(pathString(path).c_str()); }

}  // namespace brennik

// SPDX-License-Identifier: MIT
// File descriptors over POSIX: open, positioned reads, whole writes and close.
// Every read is a real read of the file as it is at that moment: the user file
// belongs to a BBS that may be writing it while we run, so nothing is mapped
// and nothing is cached across calls.

#include "platform/file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/error_text.hpp"

namespace brennik {

namespace {

// How long a reader of a FIFO or device may take nothing before the write
// fails, and how long it may take for all it is given; a test build
// shortens both.
#ifndef BRENNIK_IDLE_SECONDS
#define BRENNIK_IDLE_SECONDS 5
#endif
#ifndef BRENNIK_TOTAL_SECONDS
#define BRENNIK_TOTAL_SECONDS 60
#endif
constexpr int kIdleMilliseconds = BRENNIK_IDLE_SECONDS * 1000;
constexpr std::int64_t kTotalMilliseconds = BRENNIK_TOTAL_SECONDS * 1000;

std::int64_t monotonicMilliseconds() {
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How long the next wait may be: the idle time, or what is left of the
// total. Nothing (0) once the total is spent.
int nextWait(const TotalWait* total) {
    if (total == nullptr) return kIdleMilliseconds;
    std::int64_t left = total->deadline - monotonicMilliseconds();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, kIdleMilliseconds));
}

}  // namespace

File& File::operator=(File&& other) noexcept {
    // What this held is closed by the moved-from copy's end; a move onto
    // itself takes nothing away.
    File taken(std::move(other));
    std::swap(fd, taken.fd);
    return *this;
}

File::~File() { closeFile(*this); }

std::optional<File> openRegularAt(const File& directory, const std::string& name, AccessTime accessTime) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    File file(::openat(directory.fd, name.c_str(), kFlags | (accessTime == AccessTime::LeftAlone ? O_NOATIME : 0)));
    // Refused to anyone but the owner and root: they read it as usual.
    if (!file.isOpen() && errno == EPERM && accessTime == AccessTime::LeftAlone)
        file = File(::openat(directory.fd, name.c_str(), kFlags));
    struct stat info {};
    if (!file.isOpen() || ::fstat(file.fd, &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : kNotARegularFile;
        return std::nullopt;
    }
    return file;
}

bool changeableOnlyByTrusted(const File& file, std::optional<uid_t> alsoTrusted) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return false;
    bool trustedOwner = info.st_uid == 0 || info.st_uid == ::geteuid() || info.st_uid == alsoTrusted;
    if (trustedOwner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    errno = kChangeableByOthers;
    return false;
}

std::optional<uid_t> ownerOf(const File& file) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return std::nullopt;
    return info.st_uid;
}

FileIdentity identityOf(const File& file) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return {};
    return {info.st_dev, info.st_ino, isSpecialFile(info.st_mode)};
}

FileIdentity entryIdentity(const File& directory, const std::string& name) {
    struct stat info {};
    if (::fstatat(directory.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return {info.st_dev, info.st_ino, isSpecialFile(info.st_mode)};
}

namespace {

// An unnamed file is given its name through its entry in /proc.
std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

std::optional<File> createUnnamedAt(const File& directory, int access, mode_t mode) {
    File file(::openat(directory.fd, ".", O_TMPFILE | access | O_CLOEXEC, mode));
    if (!file.isOpen()) return std::nullopt;
    // Without /proc there is no way to name it later.
    if (::access(procPathOf(file.fd).c_str(), F_OK) != 0) return std::nullopt;
    return file;
}

bool linkUnnamedAt(const File& file, const File& directory, const std::string& name) {
    return ::linkat(AT_FDCWD, procPathOf(file.fd).c_str(), directory.fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool nameUnnamedAt(const File& file, const File& directory, const std::string& name) {
    // As for a file made afresh: a name planted to lead elsewhere is freed,
    // not followed.
    int freed = ::unlinkat(directory.fd, name.c_str(), 0) == 0 ? 0 : errno;
    if (linkUnnamedAt(file, directory, name)) return true;
    if (errno == EEXIST && freed != 0) errno = freed;
    return false;
}

std::optional<File> createFreshAt(const File& directory, const std::string& name) {
    // In a directory that others may write, the name may be a link planted to
    // make us truncate some other file; so the name is freed, not opened.
    int freed = ::unlinkat(directory.fd, name.c_str(), 0) == 0 ? 0 : errno;
    // Private whatever the umask: a group member who could write it could put
    // terminal codes into the bulletins. A directory's default ACL cannot
    // widen it either: the mode asked for bounds the ACL's mask, so named
    // users and groups get nothing from a file made 0600.
    File file(::openat(directory.fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!file.isOpen()) {
        // What still stands under the name is the cause, not the name itself.
        if (errno == EEXIST && freed != 0) errno = freed;
        return std::nullopt;
    }
    return file;
}

std::optional<File> createMemoryFile() {
    File file(::memfd_create("brennik", MFD_CLOEXEC));
    if (!file.isOpen()) return std::nullopt;
    return file;
}

void removeAt(const File& directory, const std::string& name) { ::unlinkat(directory.fd, name.c_str(), 0); }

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

bool writeAll(int fd, std::span<const std::uint8_t> bytes, TotalWait* total) {
    if (total != nullptr && total->deadline == 0) total->deadline = monotonicMilliseconds() + kTotalMilliseconds;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {  // EWOULDBLOCK too, on Linux
                int wait = nextWait(total);
                if (wait == 0) {
                    errno = kSlowReader;
                    return false;
                }
                pollfd ready = {fd, POLLOUT, 0};
                int got = ::poll(&ready, 1, wait);
                if (got > 0 || (got < 0 && errno == EINTR)) continue;
                if (got == 0) errno = wait < kIdleMilliseconds ? kSlowReader : kStalledReader;
            }
            return false;
        }
        if (put == 0) {
            errno = kStalledReader;  // a device that takes nothing
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::optional<std::uint64_t> fileSize(const File& file) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

File duplicate(const File& file) { return File(::fcntl(file.fd, F_DUPFD_CLOEXEC, 0)); }

bool isSpecialFile(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode); }

void startWriteBack(const File& file) { ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

bool closeFile(File& file) {
    if (file.fd < 0) return true;
    int result = ::close(file.fd);
    file.fd = -1;
    // After EINTR Linux has released the descriptor already; retrying could close another.
    return result == 0 || errno == EINTR;
}

}  // namespace brennik

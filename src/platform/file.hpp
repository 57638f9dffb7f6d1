// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace brennik {

// An open file descriptor, closed when it goes out of scope.
struct File {
    int fd = -1;

    File() = default;
    explicit File(int descriptor) : fd(descriptor) {}
    File(File&& other) noexcept : fd(other.fd) { other.fd = -1; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool isOpen() const { return fd >= 0; }
};

// Whether reading a file may update its access time.
enum class AccessTime { Updated, LeftAlone };

// The regular file of that name in a directory, read only and without a
// lock: another program may read and write it meanwhile. The open never
// waits (a FIFO without a writer, a device) and follows no link; anything but
// a regular file gives nothing, with the cause in errno (kNotARegularFile).
// With AccessTime::LeftAlone, reads leave the file's access time as it was
// where the kernel allows it (for the file's owner and root); for anyone else
// the file is opened as usual.
std::optional<File> openRegularAt(const File& directory, const std::string& name,
                                  AccessTime accessTime = AccessTime::Updated);

// Whether no one but the running user and root could change the open file:
// it is theirs, and neither its group nor others may write it (a group's
// write bit stands for an ACL's named entries too).
bool changeableOnlyByTrusted(const File& file);

// A new, empty regular file for reading and writing under that name, open to
// its owner only. Whatever stood under the name before (a file, a link, a
// FIFO) is removed first, never followed; nothing when the name cannot be
// freed or the file not created, with the cause in errno.
std::optional<File> createFreshAt(const File& directory, const std::string& name);

// Deletes a directory's entry; a failure is not reported.
void removeAt(const File& directory, const std::string& name);

// Reads up to buffer.size() bytes at offset; fewer only at the end of the file.
// Gives the byte count, or nothing when the read fails.
std::optional<std::size_t> readAt(const File& file, std::uint64_t offset,
                                  std::span<std::uint8_t> buffer);

// The time a descriptor that does not block may take for all its writes
// together: a minute from its first write, so that a reader that takes a
// little now and then cannot hold a run for hours.
struct TotalWait {
    std::int64_t deadline = 0;  // milliseconds of the monotonic clock; 0 before the first write
};

// Writes every byte at the current position; false on any failure, a short
// write included. A descriptor that does not block (a FIFO, a device) is
// waited on while it takes bytes; one that takes nothing for five seconds
// fails the write (kStalledReader), and so does one still taking them when
// the total wait given is up (kSlowReader).
bool writeAll(const File& file, std::span<const std::uint8_t> bytes);
bool writeAll(int fd, std::span<const std::uint8_t> bytes, TotalWait* total = nullptr);

std::optional<std::uint64_t> fileSize(const File& file);

// A device, FIFO or socket: what a bulletin is written into where it stands,
// never replaced.
bool isSpecialFile(mode_t mode);

// A second descriptor of the same open file, closed on exec like every other.
File duplicate(const File& file);

// Closes the descriptor and reports whether the close succeeded.
bool closeFile(File& file);

}  // namespace brennik

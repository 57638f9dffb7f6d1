// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fcntl.h>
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

// Whether no one but the running user and root (and, where given, one more
// account: the board directory's owner) could change the open file: it is
// theirs, and neither its group nor others may write it (a group's write bit
// stands for an ACL's named entries too). False, with the cause in errno
// (kChangeableByOthers where it could be looked at).
bool changeableOnlyByTrusted(const File& file, std::optional<uid_t> alsoTrusted = std::nullopt);

// The account that owns the open file or directory; nothing where it cannot
// be looked at.
std::optional<uid_t> ownerOf(const File& file);

// What a file is on disk, whatever name led to it: its file system and inode
// (an inode of 0: no file), and whether it is a device, FIFO or socket,
// which takes what is written into it where it stands.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool special = false;
    bool exists() const { return inode != 0; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity identityOf(const File& file);

// The entry of that name in a directory as it stands, a link itself and not
// what it leads to; none where nothing stands there.
FileIdentity entryIdentity(const File& directory, const std::string& name);

// A new regular file in a directory that has no name yet, for reading and
// writing, private to its owner; nothing where the file system cannot make
// one or it could not be named later (no /proc), with the cause in errno.
std::optional<File> createUnnamedAt(const File& directory, int access = O_RDWR, mode_t mode = 0600);

// Gives an unnamed file a name in the directory it was made in; false, with
// errno (EEXIST where the name is taken), when it cannot.
bool linkUnnamedAt(const File& file, const File& directory, const std::string& name);

// The same, after removing whatever stood under the name (a file, a link, a
// FIFO: never followed). False, with the cause in errno, when the name could
// not be freed or given.
bool nameUnnamedAt(const File& file, const File& directory, const std::string& name);

// A new, empty regular file for reading and writing under that name, open to
// its owner only. Whatever stood under the name before (a file, a link, a
// FIFO) is removed first, never followed; nothing when the name cannot be
// freed or the file not created, with the cause in errno.
std::optional<File> createFreshAt(const File& directory, const std::string& name);

// A file in memory, for reading and writing, of no file system: nothing,
// with the cause in errno, where it cannot be made.
std::optional<File> createMemoryFile();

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

// Starts writing what has been written to the file out to its disk, without
// waiting for it, so that a sync after finds less left to do; nothing where
// the file cannot (its sync still makes it durable).
void startWriteBack(const File& file);

// A device, FIFO or socket: what a bulletin is written into where it stands,
// never replaced.
bool isSpecialFile(mode_t mode);

// A second descriptor of the same open file, closed on exec like every other.
File duplicate(const File& file);

// Closes the descriptor and reports whether the close succeeded.
bool closeFile(File& file);

}  // namespace brennik

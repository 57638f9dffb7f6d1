#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// Read only, no lock taken: another program may read and write the file meanwhile.
std::optional<File> openForReading(std::string_view path);

// The same for a file that must be a regular one: the open never waits (a FIFO
// without a writer, a device), and anything but a regular file gives nothing.
std::optional<File> openRegularForReading(std::string_view path);

// A new, empty regular file for reading and writing under path. Whatever stood
// under the name before (a file, a link, a FIFO) is removed first, never
// followed; nothing when the name cannot be freed or the file not created.
std::optional<File> createFresh(std::string_view path);

// Reads up to buffer.size() bytes at offset; fewer only at the end of the file.
// Gives the byte count, or nothing when the read fails.
std::optional<std::size_t> readAt(const File& file, std::uint64_t offset,
                                  std::span<std::uint8_t> buffer);

// Writes every byte at the current position; false on any failure, a short write included.
bool writeAll(const File& file, std::span<const std::uint8_t> bytes);
bool writeAll(int fd, std::span<const std::uint8_t> bytes);

std::optional<std::uint64_t> fileSize(const File& file);

// Closes the descriptor and reports whether the close succeeded.
bool closeFile(File& file);

// Deletes a file; a failure is not reported.
void removeFile(std::string_view path);

}  // namespace brennik

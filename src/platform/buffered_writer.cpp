// SPDX-License-Identifier: MIT
// A write buffer in front of a file descriptor: bulletins and index files are
// built from many short pieces, which would otherwise cost a system call each.

#include "platform/buffered_writer.hpp"

#include <cerrno>

namespace brennik {

namespace {

// Hands bytes to the file; a failure is kept, with its cause.
bool writeOut(BufferedWriter& writer, std::span<const std::uint8_t> bytes) {
    if (writeAll(writer.file->fd, bytes, writer.total ? &*writer.total : nullptr)) return true;
    writer.failed = true;
    writer.error = errno;
    return false;
}

}  // namespace

BufferedWriter makeBufferedWriter(const File& file, std::size_t capacity) {
    BufferedWriter writer;
    writer.file = &file;
    writer.buffer.reserve(capacity);
    return writer;
}

bool append(BufferedWriter& writer, std::span<const std::uint8_t> bytes) {
    if (writer.failed) return false;
    if (writer.buffer.size() + bytes.size() > writer.buffer.capacity()) {
        if (!flush(writer)) return false;
        if (bytes.size() >= writer.buffer.capacity()) {
            return writeOut(writer, bytes);
        }
    }
    writer.buffer.insert(writer.buffer.end(), bytes.begin(), bytes.end());
    return true;
}

bool append(BufferedWriter& writer, std::string_view text) {
    return append(writer, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool flush(BufferedWriter& writer) {
    if (writer.failed) return false;
    if (!writer.buffer.empty()) {
        writeOut(writer, writer.buffer);
        writer.buffer.clear();
    }
    return !writer.failed;
}

}  // namespace brennik

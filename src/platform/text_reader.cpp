// SPDX-License-Identifier: MIT
// Text-mode line reading for the control file: the translation a DOS C
// library makes on reading, over a small block buffer of the file.

#include "platform/text_reader.hpp"

#include <cerrno>
#include <unistd.h>

namespace brennik {

namespace {

constexpr std::size_t kBlockSize = 4096;

// Refills the pending bytes from the file; false at its end or on failure.
bool refill(TextReader& reader) {
    if (reader.file == nullptr) return false;
    for (;;) {
        ssize_t got = ::read(reader.file->fd, reader.block.data(), reader.block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reader.failed = true;
            reader.error = errno;
        }
        if (got <= 0) {
            reader.ended = true;
            return false;
        }
        reader.pending = std::span<const std::uint8_t>(reader.block).first(static_cast<std::size_t>(got));
        return true;
    }
}

}  // namespace

TextReader textReaderOf(const File& file) {
    TextReader reader;
    reader.file = &file;
    reader.block.resize(kBlockSize);
    return reader;
}

TextReader textReaderOver(std::span<const std::uint8_t> bytes) {
    TextReader reader;
    reader.pending = bytes;
    return reader;
}

bool readTextLine(TextReader& reader, std::size_t limit, std::string& line) {
    line.clear();
    while (!reader.ended && line.size() < limit) {
        if (reader.pending.empty() && !refill(reader)) break;
        std::uint8_t byte = reader.pending.front();
        reader.pending = reader.pending.subspan(1);
        if (byte == 0x1A) {
            reader.ended = true;
            break;
        }
        if (byte == '\r') continue;
        line.push_back(static_cast<char>(byte));
        if (byte == '\n') break;
    }
    return !line.empty() && !reader.failed;
}

}  // namespace brennik

// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/file.hpp"

namespace brennik {

// Collects small writes and hands them to the file in large blocks. Once a
// write has failed, the writer stays failed and writes nothing more.
struct BufferedWriter {
    const File* file = nullptr;
    std::vector<std::uint8_t> buffer;
    bool failed = false;
    int error = 0;  // the cause of the write that failed (errno)
    // For a FIFO, device or socket: the time all its writes may take.
    std::optional<TotalWait> total;
};

BufferedWriter makeBufferedWriter(const File& file, std::size_t capacity = 65536);

// False once any write so far has failed.
bool append(BufferedWriter& writer, std::span<const std::uint8_t> bytes);
bool append(BufferedWriter& writer, std::string_view text);

// Hands everything collected to the file; false if that or an earlier write failed.
bool flush(BufferedWriter& writer);

}  // namespace brennik

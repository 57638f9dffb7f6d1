// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file.hpp"

namespace brennik {

// Lines of a DOS text file as a text-mode read gives them: carriage returns
// dropped, a Ctrl-Z ends the file, and a line of more than the limit comes in
// pieces of the limit. It holds one block of the file at a time, so a file of
// any size, or one that never ends, takes no more memory than that.
struct TextReader {
    const File* file = nullptr;            // nothing: the bytes below are all there is
    std::vector<std::uint8_t> block;
    std::span<const std::uint8_t> pending;  // what is read and not yet handed out
    bool ended = false;
    bool failed = false;                    // a read of the file failed
    int error = 0;                          // and why (errno)
};

TextReader textReaderOf(const File& file);
TextReader textReaderOver(std::span<const std::uint8_t> bytes);

// The next line, with its line feed if it had one, at most limit characters,
// into line (whose storage is reused from line to line). False at the end of
// the text or when a read fails (then failed is set).
bool readTextLine(TextReader& reader, std::size_t limit, std::string& line);

}  // namespace brennik

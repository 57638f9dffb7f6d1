// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.hpp"
#include "platform/replacement_file.hpp"

namespace brennik {

// Files a tool is given by name on its command line, met by the rules the
// run meets its own with, and for each refusal the reason in words, for the
// tool's message.

// The file at a path from the start directory, opened as the run opens a
// file it reads: through the resolver (a symbolic link only of the running
// user or root) and only a regular file, opened without waiting. Nothing,
// and whyNot, when it cannot be read.
std::optional<File> openNamedForReading(const File& start, std::string_view path, std::string& whyNot);

// The file's bytes from its start: all of them, or most + 1 where it holds
// more, so that a caller can tell. Nothing, and whyNot, when a read fails.
std::optional<std::vector<std::uint8_t>> readWholeFile(const File& file, std::size_t most, std::string& whyNot);

// Standard input whole, whatever it is (a pipe, a terminal, a file): all of
// it, or most + 1 bytes where it holds more. Nothing, and whyNot, when a
// read fails.
std::optional<std::vector<std::uint8_t>> readStandardInput(std::size_t most, std::string& whyNot);

// The replacement of the file at a path from the start directory, as the run
// replaces a bulletin (openReplacement). False, and whyNot, when it cannot
// be begun.
bool openNamedReplacement(ReplacementFile& replacement, const File& start, std::string_view path,
                          std::string& whyNot);

// commitReplacement, and whyNot when it fails: the old file is then kept.
bool commitNamedReplacement(ReplacementFile& replacement, std::string& whyNot);

// writeAll, and whyNot when it fails.
bool writeAllTelling(int fd, std::span<const std::uint8_t> bytes, std::string& whyNot);

}  // namespace brennik

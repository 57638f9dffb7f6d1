#pragma once

// What must hold whatever the input: the checks that the fuzzers run on every
// input and the normal tests run on every input the fuzzers ever broke.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brennik::fuzz {

// A control file's bytes: the settings stay within their limits and the
// colour codes are well formed. Gives what went wrong, or nothing.
std::optional<std::string> checkControlFile(std::span<const std::uint8_t> content);

// A USER.DAT's bytes, ranked and published in a scratch directory of its own:
// the run either fails with one of its messages or writes three bulletins that
// agree with one another, and leaves no scratch file behind.
std::optional<std::string> checkRankingRun(std::span<const std::uint8_t> userFile, const std::string& directory);

// Inputs kept as text: two hex digits a byte, blanks and line ends ignored.
std::optional<std::string> decodeHex(std::string_view text);
std::string encodeHex(std::span<const std::uint8_t> bytes);

}  // namespace brennik::fuzz

// SPDX-License-Identifier: MIT
#pragma once

// What must hold whatever the input: the checks that the fuzzers run on every
// input and the normal tests run on every input the fuzzers ever broke.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/colour_scheme.hpp"
#include "core/run_settings.hpp"

namespace brennik::fuzz {

// A control file's bytes: the settings stay within their limits, the colour
// codes are well formed, and a check reads the same settings and tells its
// lines in order. Gives what went wrong, or nothing.
std::optional<std::string> checkControlFile(std::span<const std::uint8_t> content);

// The settings and codes a control file left: within their limits, well formed.
std::optional<std::string> checkControlSettings(const RunSettings& settings, const ColourScheme& colours);

// What a ranking run of a fuzzed USER.DAT left behind, in a directory of its
// own, publishing bulletins of kRows rows under the base name B.
inline constexpr unsigned kRows = 10;
struct RankingOutcome {
    std::uint64_t records = 0;               // whole records in the user file
    std::optional<std::string> failure;      // the message, if the run failed
    std::array<std::uint64_t, 3> entries{};  // ranked per category
    std::vector<std::string> files;          // left in the directory
    std::string asc, ans, bbs;
};
std::optional<std::string> checkRankingOutcome(const RankingOutcome& outcome);

// A USER.DAT's bytes, ranked and published in a scratch directory of its own:
// the run either fails with one of its messages or writes three bulletins that
// agree with one another, and leaves no scratch file behind.
std::optional<std::string> checkRankingRun(std::span<const std::uint8_t> userFile, const std::string& directory);
RankingOutcome runRanking(std::span<const std::uint8_t> userFile, const std::string& directory);

// A history file's bytes: read, it is either refused with one of the reasons
// a run gives, or every day of it reads through, a run of any period on the
// day before its last, on its last and after it takes its step without
// fault (its counts from days up to today, today recorded only after the
// last day, a clock behind it told), and what that run would record reads
// back whole, with today's snapshot, and counts the same. Gives what went
// wrong, or nothing.
std::optional<std::string> checkHistoryFile(std::span<const std::uint8_t> bytes);

// A template's bytes, read as plain or ANSI art and as AVATAR art: its
// pieces make up the template, and filled, every field is exactly its width
// with no control byte in it, and everything else is as it stands; a check's
// findings come in line order, each on a line the template has.
std::optional<std::string> checkTemplate(std::span<const std::uint8_t> art);

// Inputs kept as text: two hex digits a byte, blanks and line ends ignored.
std::optional<std::string> decodeHex(std::string_view text);
std::string encodeHex(std::span<const std::uint8_t> bytes);

}  // namespace brennik::fuzz

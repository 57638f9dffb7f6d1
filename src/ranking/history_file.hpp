// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.hpp"
#include "ranking/snapshot.hpp"

namespace brennik {

// The history of a board's users: the file beside USER.DAT that runs with a
// period keep, shared by all of a board's control files. It holds a snapshot
// of every user's totals for each day a run took one, at most the days the
// longest period reaches back: the earliest of them in full, every later one
// as what changed since the day before (users whose totals changed, users
// new, users gone), so it grows with the users who called, not with the days.
inline constexpr std::string_view kHistoryFileName = "BRENNIK.HST";

// Why a history cannot be read.
struct HistoryFault {
    enum class Kind { Foreign, Newer, Damaged };
    Kind kind = Kind::Damaged;
    std::uint64_t at = 0;   // Damaged: the byte where it shows
    unsigned version = 0;   // Newer: the version the file has
};

// "not a history of this program", "a newer version (2)", "damaged at byte 40".
std::string faultText(const HistoryFault& fault);

// One day of a history as its file holds it.
struct HistorySection {
    Day day = 0;
    std::span<const std::uint8_t> whole;    // the section's bytes, as they stand in the file
    std::span<const std::uint8_t> entries;  // its users, in the file's layout
    std::uint64_t entriesAt = 0;            // where they begin in the file
};

// A history file read and checked: every field of every section, each
// section's checksum, and that each day's changes fit the day before. The
// sections are views of the bytes given, in order of their days; nothing
// when there is a fault.
struct HistoryContent {
    std::vector<HistorySection> sections;
    std::optional<HistoryFault> fault;
};
HistoryContent decodeHistory(std::span<const std::uint8_t> file);

// The largest file the format can hold: a reader never takes more.
std::uint64_t largestHistory();

// The users of the first section, which holds a day in full.
Snapshot fullSnapshotOf(const HistorySection& section);

// The next day: a snapshot changed by a later section's changes. Only for a
// content that decodeHistory found whole.
void applyChanges(Snapshot& snapshot, const HistorySection& section);

// A new history, section by section, in order of their days: the first in
// full, the later ones as changes or as they stood in another history.
struct HistoryWriter {
    std::vector<std::uint8_t> bytes;
    unsigned sections = 0;
};
HistoryWriter startHistory();
void addFullSection(HistoryWriter& writer, Day day, const Snapshot& users);
void addChangedSection(HistoryWriter& writer, Day day, const Snapshot& before, const Snapshot& now);
void addSectionAsIs(HistoryWriter& writer, const HistorySection& section);
// The file's bytes, its header filled in.
std::vector<std::uint8_t> finishHistory(HistoryWriter& writer);

}  // namespace brennik

// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.hpp"
#include "core/period.hpp"
#include "platform/buffered_writer.hpp"
#include "platform/file.hpp"
#include "ranking/snapshot.hpp"

namespace brennik {

// The history of a board's users: the file beside USER.DAT that runs with a
// period keep, shared by all of a board's control files. It holds a snapshot
// of every record of the user file for each day a run took one, as far back
// as the longest period reaches: the last day in full, every earlier one as
// what it differed from the day after it, so that it grows with the users
// who called, not with the days, and a run finds the last day first. The
// layout is in history_format.cpp; this is the one code that reads or
// writes it, a section at a time, from and into open files.
inline constexpr std::string_view kHistoryFileName = "BRENNIK.HST";

// The version a run writes; it reads that and the first.
inline constexpr unsigned kHistoryVersion = 2;

// The most days a history keeps: today and the kMostDaysBack days before it.
inline constexpr unsigned kMostHistoryDays = kMostDaysBack + 1;

// Why a history cannot be taken.
struct HistoryFault {
    enum class Kind { Foreign, Newer, Damaged, Unreadable, OtherBoard };
    Kind kind = Kind::Damaged;
    std::uint64_t at = 0;   // Damaged: the byte where it shows
    unsigned version = 0;   // Newer: the version the file has
    int error = 0;          // Unreadable: the system's error
};

// "not a history of this program", "a newer version (3)", "damaged at byte
// 40", the system's words for a read that failed, "not this board's history".
std::string faultText(const HistoryFault& fault);

// How a section holds its day.
enum class SectionKind : std::uint8_t {
    Whole,    // every record of the user file that day
    Changes,  // the records as they differed from the day after (the section before)
    Named,    // a day of a first-version history: its users by name alone
};

// Where a day's section lies, as the header gives it.
struct SectionPlace {
    Day day = 0;
    SectionKind kind = SectionKind::Whole;
    std::uint64_t at = 0;
    std::uint32_t size = 0;  // its bytes, its checksum included
};

// A history file as its header describes it: the version, and for this
// version every section's day and place, the last day first (the first
// version's sections are found as they are read).
struct HistoryLayout {
    unsigned version = kHistoryVersion;
    std::uint64_t size = 0;
    std::vector<SectionPlace> sections;
};

// The largest file a version can hold: a reader never takes a larger one.
std::uint64_t largestHistory(unsigned version = kHistoryVersion);

// Reads and checks the header: the file's size within the version's bound,
// the magic, the version, the checksum, and that the sections it places end
// where the file does.
std::optional<HistoryFault> readHistoryLayout(const File& file, HistoryLayout& layout);

// Reads the kth section of the layout and checks every field of it and its
// checksum, a piece at a time, rolling the snapshot to the section's day: a
// whole or named section replaces it, a changes section turns the day
// after's records (which it must hold) into that day's.
std::optional<HistoryFault> readSection(const File& file, const HistoryLayout& layout, std::size_t k,
                                        Snapshot& rolled);

// Rolls a snapshot of the day `at` holds (or of none) back to the kth day,
// reading from the last day on the way that stands alone (whole or named);
// `at` is then k.
std::optional<HistoryFault> rollBackTo(const File& file, const HistoryLayout& layout, std::size_t k,
                                       std::optional<std::size_t>& at, Snapshot& rolled);

// A history of the first version, read a section at a time, oldest day
// first, each day's users rolled from the day before and checked: `visit`
// is given each day and its users (by name, theirs to take on the last day)
// and stops the reading where it gives false.
std::optional<HistoryFault> readFirstFormat(const File& file, const HistoryLayout& layout,
                                            const std::function<bool(Day, Snapshot&)>& visit);

// Every day of a history read and checked, each rolled from the one before,
// as a check of the board reads it.
std::optional<HistoryFault> checkEveryDay(const File& file);

// The size of a snapshot written as one section: whole (by record), or
// named (a first-version day carried over).
std::uint32_t wholeSize(const Snapshot& snapshot);
std::uint32_t namedSize(const Snapshot& snapshot);

// The header of a history of sections of these days, kinds and sizes, the
// last day first.
std::vector<std::uint8_t> historyHeader(std::span<const SectionPlace> sections);

// Writes a snapshot into the output as one section, sealed with its checksum:
// whole, every record whose name or totals are not empty; or named.
void writeWhole(BufferedWriter& out, Day day, const Snapshot& snapshot);
void writeNamed(BufferedWriter& out, Day day, const Snapshot& snapshot);

// A day whole, or as what its records differed from the day after it: the
// section's bytes, sealed.
std::vector<std::uint8_t> wholeSection(Day day, const Snapshot& snapshot);
std::vector<std::uint8_t> changesSection(Day day, const Snapshot& older, const Snapshot& newer);

// Copies a section of the file into the output as it stands.
std::optional<HistoryFault> copySection(const File& file, const SectionPlace& place, BufferedWriter& out);

}  // namespace brennik

// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/period.hpp"
#include "platform/file.hpp"
#include "platform/path_resolver.hpp"
#include "platform/replacement_file.hpp"
#include "ranking/history_file.hpp"
#include "ranking/snapshot.hpp"

namespace brennik {

// The history file of a board, as a run with a period finds it.
struct HistoryFile {
    std::optional<Place> place;  // where it stands, or is to be made
    std::optional<File> file;    // open for reading, where it stands
};

// Finds the history beside USER.DAT, as USER.DAT is found (without regard to
// case, through no link but the running user's or root's), and opens it for
// reading where it stands. Throws "Open failure on BRENNIK.HST." for one that
// cannot be opened, or is not a regular file.
HistoryFile openHistory(const File& board);

// The whole file; nothing where there is none yet. Throws "Read Error on
// BRENNIK.HST.".
std::vector<std::uint8_t> readHistoryFile(const HistoryFile& history);

// A history's bytes checked; throws "Read Error on BRENNIK.HST." with what is
// wrong with them.
HistoryContent checkedHistory(std::span<const std::uint8_t> bytes);

// What a check tells of the board's history: why a run could not open or
// read it, in the words the run's console gives; nothing when a run could
// (or there is none yet).
std::optional<std::string> historyFinding(const File& board);

// Whether a run on that day takes a snapshot: the history has none of it.
bool needsSnapshotOf(const HistoryContent& history, Day today);

// What a run with a period counts from, and what it leaves in the history.
struct PeriodStart {
    Day from = 0;    // the day of the snapshot it counts from
    Snapshot base;   // that snapshot
    bool started = false;  // there was no history: this run begins it
    std::vector<std::uint8_t> recorded;  // the history with today's snapshot; empty: it stays as it is
};

// The snapshot of the first run on or after the period's first day, or,
// while the history does not reach back that far, the earliest there is.
// Where the history has no snapshot of today, today's (taken only then) is
// recorded, and the days no period reaches any more (more than 30 back),
// and any after today (a clock that was wrong), are dropped.
PeriodStart planPeriod(const HistoryContent& history, const Period& period, Day today,
                       std::optional<Snapshot> todays);

// The history's new content, opened at the history's place while files may
// still be opened, and put in place of the old one once written: private to
// its owner when new.
struct HistoryUpdate {
    ReplacementFile file;
    bool opened = false;
};
void openHistoryUpdate(HistoryUpdate& update, const Place& place);

// Writes the content and puts it in place; what is to be told when that
// failed ("Open failure on BRENNIK.HST.", "Write Error on BRENNIK.HST.").
std::optional<Failure> writeHistoryUpdate(HistoryUpdate& update, const std::vector<std::uint8_t>& bytes);

}  // namespace brennik

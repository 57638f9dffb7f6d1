// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/run_file.hpp"
#include "core/period.hpp"
#include "platform/file.hpp"
#include "platform/path_resolver.hpp"
#include "ranking/history_file.hpp"
#include "ranking/snapshot.hpp"

namespace brennik {

// Opens the board's history for reading where it stands, found as its row
// of the run's files says (without regard to case, through no link but the
// running user's or root's): nothing where there is none yet. The history
// steers what a run counts, so it is trusted as the control file is: it must
// be the running user's, root's or the board directory's owner's, and
// writable by no one else. Throws "Open failure on BRENNIK.HST." with the
// reason for one that cannot be opened, is not a regular file, or is not
// trusted.
File openHistoryInput(const RunFile& history, const File& board);

// The whole file; nothing where there is none yet (a descriptor not open).
// Throws "Read Error on BRENNIK.HST.".
std::vector<std::uint8_t> readHistoryFile(const File& history);

// A history's bytes checked; throws "Read Error on BRENNIK.HST." with what is
// wrong with them.
HistoryContent checkedHistory(std::span<const std::uint8_t> bytes);

// What a check tells of the board's history: why a run could not open or
// read it, in the words the run's console gives; nothing when a run could
// (or there is none yet).
std::optional<std::string> historyFinding(const RunFile& history, const File& board);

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

}  // namespace brennik

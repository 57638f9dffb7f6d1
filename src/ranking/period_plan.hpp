// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/calendar.hpp"
#include "core/failure.hpp"
#include "core/period.hpp"
#include "platform/buffered_writer.hpp"
#include "platform/file.hpp"
#include "ranking/history_format.hpp"
#include "ranking/snapshot.hpp"

namespace brennik {

// The days of the history a period counts between, by their place in a list
// of the history's days: the first snapshot on or after the period's first
// day (or, while the history does not reach back that far, the earliest
// there is) and, for LAST MONTH and LAST WEEK, the first snapshot of this
// month or week, which ends the one before. Only days up to today are
// taken. Nothing where no day of the history fits: today's own snapshot
// stands in (and for a LAST period's start, its end).
struct ChosenDays {
    std::optional<std::size_t> from;
    std::optional<std::size_t> to;
};
ChosenDays chooseDays(std::span<const Day> days, const Period& period, Day today);

// What a run that records today's snapshot leaves in the history: today's
// snapshot first, then the days a period can still reach (earliestStart: the
// first of last month, or 30 days back, whichever is earlier; on the 31st,
// kMostDaysBack days).
struct NextHistory {
    bool wanted = false;  // false: the history stays as it is
    Day today = 0;
    Day dayBefore = 0;
    SectionKind dayBeforeKind = SectionKind::Changes;
    // The history's last day, as it differed from today's or, the first of
    // its month, whole; empty where it is not kept.
    std::vector<std::uint8_t> dayBeforeSection;
    std::vector<SectionPlace> kept;              // earlier days, copied as they stand
    // The days of a first-version history, the last first: each is rolled
    // from the old file again and written named.
    struct Carried {
        Day day = 0;
        std::size_t index = 0;  // its section in the old file, from its first
        std::uint32_t size = 0;
    };
    std::vector<Carried> carried;
};

// The day's step of a run with a period: what it counts, and what it leaves.
struct DayStep {
    Day from = 0;              // the day of the snapshot the counts start from
    std::optional<Day> to;     // LAST MONTH and LAST WEEK: the day of the snapshot they end at
    PeriodBase base;           // what the passes count, with the user file as the run found it
    bool started = false;      // there was no history: this run begins it
    std::optional<Day> ahead;  // the history's last day, where today is before it
    NextHistory next;
};

// The day's step, for a run on a day with the user file as it found it
// (today's snapshot, taken by every run with a period) and the board's
// history, open for reading (nullptr: there is none yet). The history is
// read a section at a time: its last day, which must be this board's (at
// least half of its users' names found in the user file, and at least half
// of those in the order of their records), then back to the days the period
// counts between; the days before are copied as they stand, each with its
// own checksum, to be checked by the run that takes one. Today's snapshot is recorded where the history's last day is before
// today; a clock behind that day counts from what the history holds up to
// today and records nothing. Gives why the history cannot be taken.
std::optional<HistoryFault> stepTheDay(const File* history, Snapshot today, const Period& period, Day day,
                                       DayStep& step);

// Writes the history the step leaves (where next.wanted) into the output:
// the header, today's snapshot whole, the day before as changes from it,
// and the days kept, copied from the history without being held (those of a
// first-version history carried over, a day at a time). What is to be told
// where the history could not be read again ("Read Error on BRENNIK.HST.");
// the output's own failures stay in the writer.
std::optional<Failure> writeNextHistory(const DayStep& step, const File* history, BufferedWriter& out);

// That the clock is behind the history's last day, naming both days, as the
// console and a check tell it.
std::string clockBehindText(Day today, Day lastDay);

// "Read Error on BRENNIK.HST." with the fault's words.
Failure historyReadFailure(const HistoryFault& fault);

}  // namespace brennik

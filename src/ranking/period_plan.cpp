// SPDX-License-Identifier: MIT
// The day's step of a run with a period, the one place it is taken (the
// run, the record builder's --history and the tests all take it here):
// today's snapshot against the history's last day (this board's? today's
// already there? a clock behind it?), the days the period counts between
// chosen, each record's totals at those days found, and the next history
// planned. The history is read a section at a time and is never held: the
// step keeps today's snapshot and one day rolled back from the last (from
// the last that stands whole on the way), and the next history is written
// by copying the days kept from the old file.

#include "ranking/period_plan.hpp"

#include <algorithm>

namespace brennik {

namespace {

HistoryFault otherBoard() { return HistoryFault{HistoryFault::Kind::OtherBoard, 0, 0, 0}; }

bool sameMonth(Day a, Day b) {
    CivilDate first = civilOf(a), second = civilOf(b);
    return first.year == second.year && first.month == second.month;
}

// The longest run of values, in their order, each above the one before it.
std::size_t longestRising(const std::vector<std::uint32_t>& values) {
    std::vector<std::uint32_t> tails;
    for (std::uint32_t value : values) {
        auto at = std::lower_bound(tails.begin(), tails.end(), value);
        if (at == tails.end()) {
            tails.push_back(value);
        } else {
            *at = value;
        }
    }
    return tails.size();
}

// Whether the history's last day is of this board: at least half of its
// users stand at their records in the user file; or else at least half are
// found in it by name, and, where the day holds its records, at least half
// of those found stand in the same order (a user file packed since keeps its
// users' order; another board's, even with many of the same names, has its
// own).
std::optional<HistoryFault> boardFault(const Snapshot& now, const Snapshot& last) {
    std::size_t named = 0, atTheirRecords = 0;
    for (std::size_t at = 0; at < last.users.size(); ++at) {
        if (last.users[at].name[0] == 0) continue;
        ++named;
        if (last.byRecord && at < now.users.size() && now.users[at].name == last.users[at].name) ++atTheirRecords;
    }
    if (2 * atTheirRecords >= named) return std::nullopt;
    NameIndex index = indexNames(now);
    std::vector<std::uint32_t> found;
    for (const UserTotals& user : last.users) {
        if (user.name[0] == 0) continue;
        if (auto at = findName(index, user.name)) found.push_back(*at);
    }
    if (2 * found.size() < named) return otherBoard();
    if (last.byRecord && 2 * longestRising(found) < found.size()) return otherBoard();
    return std::nullopt;
}

// A step's counts where no day of the history fits: today's own snapshot
// stands in for the end, and the end for the start.
void countFromWhatIsChosen(DayStep& step, const Period& period, Day day, bool endFound, bool startFound) {
    if (countsThePeriodBefore(period) && !endFound) {
        step.to = day;
        step.base.to = totalsByRecord(step.base.today, step.base.today);
    }
    if (!startFound) {
        step.from = countsThePeriodBefore(period) ? *step.to : day;
        step.base.from = countsThePeriodBefore(period) ? step.base.to : totalsByRecord(step.base.today, step.base.today);
    }
}

std::optional<HistoryFault> stepFromFirstFormat(const File& history, const HistoryLayout& layout,
                                                const Period& period, Day day, DayStep& step) {
    const Snapshot& now = step.base.today;
    // Once through, every day checked, for the days and the last of them.
    std::vector<Day> days;
    std::vector<std::uint32_t> sizes;
    Snapshot last;
    auto listed = readFirstFormat(history, layout, [&](Day at, Snapshot& rolled) {
        days.push_back(at);
        sizes.push_back(namedSize(rolled));
        if (days.size() == layout.sections.size()) last = std::move(rolled);
        return true;
    });
    if (listed) return listed;
    if (auto fault = boardFault(now, last)) return fault;
    last = Snapshot{};
    const Day lastDay = days.back();
    if (day < lastDay) step.ahead = lastDay;

    ChosenDays chosen = chooseDays(days, period, day);
    if (chosen.from || chosen.to) {
        std::size_t deepest = std::max(chosen.from.value_or(0), chosen.to.value_or(0));
        std::size_t k = 0;
        auto counted = readFirstFormat(history, layout, [&](Day at, Snapshot& rolled) {
            if (chosen.to == k) {
                step.to = at;
                step.base.to = totalsByRecord(now, rolled);
            }
            if (chosen.from == k) {
                step.from = at;
                step.base.from = totalsByRecord(now, rolled);
            }
            return k++ < deepest;
        });
        if (counted) return counted;
    }
    countFromWhatIsChosen(step, period, day, chosen.to.has_value(), chosen.from.has_value());

    if (day <= lastDay) return std::nullopt;
    step.next.wanted = true;
    step.next.today = day;
    for (std::size_t k = days.size(); k-- > 0;) {
        if (days[k] < earliestStart(day)) break;
        step.next.carried.push_back({days[k], k, sizes[k]});
    }
    return std::nullopt;
}

// A day's first run records today; the day that was last goes into the new
// history after it, if a period can still reach it: made into what it
// differs from today, or kept whole where it is the first day of its month,
// so that a month's counts, and the last month's, start from a day read alone.
void planTheLastDaysPlace(const HistoryLayout& layout, const Snapshot& lastDaysSnapshot, const Snapshot& now, Day day,
                          bool keptStill, NextHistory& next) {
    next.wanted = true;
    next.today = day;
    if (!keptStill) return;
    const SectionPlace& last = layout.sections.front();
    if (last.kind != SectionKind::Whole) {
        next.kept.push_back(last);
        return;
    }
    bool firstOfMonth = layout.sections.size() == 1 || !sameMonth(last.day, layout.sections[1].day);
    next.dayBefore = last.day;
    next.dayBeforeKind = firstOfMonth ? SectionKind::Whole : SectionKind::Changes;
    next.dayBeforeSection =
        firstOfMonth ? wholeSection(last.day, lastDaysSnapshot) : changesSection(last.day, lastDaysSnapshot, now);
}

}  // namespace

ChosenDays chooseDays(std::span<const Day> days, const Period& period, Day today) {
    auto earliestIn = [&](Day first, Day last) {
        std::optional<std::size_t> earliest;
        for (std::size_t k = 0; k < days.size(); ++k)
            if (days[k] >= first && days[k] <= last && (!earliest || days[k] < days[*earliest])) earliest = k;
        return earliest;
    };
    ChosenDays chosen;
    const Day start = periodStart(period, today);
    if (auto end = periodEnd(period, today)) {
        chosen.to = earliestIn(*end, today);
        chosen.from = earliestIn(start, (chosen.to ? days[*chosen.to] : today) - 1);
    } else {
        chosen.from = earliestIn(start, today);
    }
    return chosen;
}

std::optional<HistoryFault> stepTheDay(const File* history, Snapshot today, const Period& period, Day day,
                                       DayStep& step) {
    step = DayStep{};
    step.base.today = std::move(today);
    const Snapshot& now = step.base.today;
    if (!history) {
        step.started = true;
        countFromWhatIsChosen(step, period, day, false, false);
        step.next.wanted = true;
        step.next.today = day;
        return std::nullopt;
    }
    HistoryLayout layout;
    if (auto fault = readHistoryLayout(*history, layout)) return fault;
    if (layout.version == 1) return stepFromFirstFormat(*history, layout, period, day, step);

    // The last day: this board's, and today's or not.
    Snapshot rolled;
    std::optional<std::size_t> at;
    if (auto fault = rollBackTo(*history, layout, 0, at, rolled)) return fault;
    if (auto fault = boardFault(now, rolled)) return fault;
    const Day lastDay = layout.sections.front().day;
    if (day < lastDay) step.ahead = lastDay;
    const bool recording = day > lastDay;
    // Only the days a period can still reach are kept.
    auto kept = [&](std::size_t k) { return layout.sections[k].day >= earliestStart(day); };
    if (recording) planTheLastDaysPlace(layout, rolled, now, day, kept(0), step.next);

    // Back from the last day to the days the period counts between, the end
    // first. The days before are copied as they stand, each sealed with its
    // own checksum: a run that ever takes one checks it then (and a check,
    // every day).
    std::vector<Day> days;
    for (const SectionPlace& section : layout.sections) days.push_back(section.day);
    ChosenDays chosen = chooseDays(days, period, day);
    if (chosen.to) {
        if (auto fault = rollBackTo(*history, layout, *chosen.to, at, rolled)) return fault;
        step.to = days[*chosen.to];
        step.base.to = totalsByRecord(now, rolled);
    }
    if (chosen.from) {
        if (auto fault = rollBackTo(*history, layout, *chosen.from, at, rolled)) return fault;
        step.from = days[*chosen.from];
        step.base.from = totalsByRecord(now, rolled);
    }
    countFromWhatIsChosen(step, period, day, chosen.to.has_value(), chosen.from.has_value());
    for (std::size_t k = 1; recording && k < layout.sections.size() && kept(k); ++k)
        step.next.kept.push_back(layout.sections[k]);
    return std::nullopt;
}

std::string clockBehindText(Day today, Day lastDay) {
    return "the clock is behind the history's last day: today is " + isoDate(today) + ", its last day " +
           isoDate(lastDay) + "; no snapshot is recorded";
}

Failure historyReadFailure(const HistoryFault& fault) {
    return fileFailure(FileLead::ReadError, kHistoryFileName, faultText(fault));
}

std::optional<Failure> writeNextHistory(const DayStep& step, const File* history, BufferedWriter& out) {
    const NextHistory& next = step.next;
    const Snapshot& today = step.base.today;
    std::vector<SectionPlace> places = {{next.today, SectionKind::Whole, 0, wholeSize(today)}};
    if (!next.dayBeforeSection.empty())
        places.push_back(
            {next.dayBefore, next.dayBeforeKind, 0, static_cast<std::uint32_t>(next.dayBeforeSection.size())});
    for (const SectionPlace& section : next.kept) places.push_back(section);
    for (const NextHistory::Carried& day : next.carried) places.push_back({day.day, SectionKind::Named, 0, day.size});
    append(out, historyHeader(places));
    writeWhole(out, next.today, today);
    append(out, next.dayBeforeSection);
    // The disk is set to write what is written so far after each day
    // copied, while the next is: the sync before the history is put in
    // place then finds most of it written.
    for (const SectionPlace& section : next.kept) {
        if (auto fault = copySection(*history, section, out)) return historyReadFailure(*fault);
        if (flush(out)) startWriteBack(*out.file);
    }
    if (next.carried.empty()) return std::nullopt;

    // A first-version history: each day rolled again from its first.
    HistoryLayout layout;
    if (auto fault = readHistoryLayout(*history, layout)) return historyReadFailure(*fault);
    for (const NextHistory::Carried& day : next.carried) {
        std::size_t k = 0;
        auto rolled = readFirstFormat(*history, layout, [&](Day at, Snapshot& users) {
            if (k++ < day.index) return true;
            writeNamed(out, at, users);
            return false;
        });
        if (rolled) return historyReadFailure(*rolled);
    }
    return std::nullopt;
}

}  // namespace brennik

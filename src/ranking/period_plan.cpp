// SPDX-License-Identifier: MIT
// The day's step of a run with a period, the one place it is taken (the
// run, the record builder's --history and the tests all take it here):
// today's snapshot against the history's last day (this board's? today's
// already there? a clock behind it?), the days the period counts between
// chosen, each record's totals at those days found, and the next history
// planned. The history is read a section at a time and is never held: the
// step keeps today's snapshot and one day rolled back from the last, and
// the next history is written by copying the days kept from the old file.

#include "ranking/period_plan.hpp"

#include <algorithm>

namespace brennik {

namespace {

HistoryFault otherBoard() { return HistoryFault{HistoryFault::Kind::OtherBoard, 0, 0, 0}; }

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

// Whether the history's last day is of this board: most of its users are
// found in the user file by name, and, where the day holds its records, most
// of those found stand in the same order (a user file packed since keeps its
// users' order; another board's, even with many of the same names, has its
// own).
std::optional<HistoryFault> boardFault(const Snapshot& now, const Snapshot& last) {
    NameIndex index = indexNames(now);
    std::size_t named = 0;
    std::vector<std::uint32_t> found;
    for (const UserTotals& user : last.users) {
        if (user.name[0] == 0) continue;
        ++named;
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
    std::vector<std::uint32_t> users;
    Snapshot last;
    auto listed = readFirstFormat(history, layout, [&](Day at, Snapshot& rolled) {
        days.push_back(at);
        users.push_back(static_cast<std::uint32_t>(rolled.users.size()));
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
        if (day - days[k] > static_cast<Day>(kMostDaysBack)) break;
        SectionHead head{days[k], SectionKind::Named, users[k], users[k], 0};
        step.next.carried.push_back({days[k], k, sectionSize(head)});
    }
    return std::nullopt;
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
    SectionKind kind = SectionKind::Whole;
    if (auto fault = readSection(*history, layout, 0, std::nullopt, kind, &rolled)) return fault;
    if (auto fault = boardFault(now, rolled)) return fault;
    const Day lastDay = layout.sections.front().day;
    if (day < lastDay) step.ahead = lastDay;
    const bool recording = day > lastDay;
    auto kept = [&](std::size_t k) { return day - layout.sections[k].day <= static_cast<Day>(kMostDaysBack); };
    if (recording) {
        step.next.wanted = true;
        step.next.today = day;
        if (kept(0) && kind == SectionKind::Whole) {
            step.next.dayBefore = lastDay;
            step.next.dayBeforeSection = changesSection(lastDay, rolled, now);
        } else if (kept(0)) {
            step.next.kept.push_back(layout.sections[0]);
        }
    }

    // Back from the last day, rolling as far as the period reaches, then,
    // for a run that records, only checking the days before: every day of
    // the history it replaces, so that none it keeps is damaged.
    std::vector<Day> days;
    for (const SectionPlace& section : layout.sections) days.push_back(section.day);
    ChosenDays chosen = chooseDays(days, period, day);
    const std::size_t deepest = std::max(chosen.from.value_or(0), chosen.to.value_or(0));
    for (std::size_t k = 0; k < layout.sections.size(); ++k) {
        if (k > deepest && !recording) break;
        if (k > 0) {
            SectionKind after = kind;
            if (auto fault = readSection(*history, layout, k, after, kind, k <= deepest ? &rolled : nullptr))
                return fault;
            if (recording && kept(k)) step.next.kept.push_back(layout.sections[k]);
        }
        if (chosen.to == k) {
            step.to = days[k];
            step.base.to = totalsByRecord(now, rolled);
        }
        if (chosen.from == k) {
            step.from = days[k];
            step.base.from = totalsByRecord(now, rolled);
        }
        if (k == deepest) rolled = Snapshot{};
    }
    countFromWhatIsChosen(step, period, day, chosen.to.has_value(), chosen.from.has_value());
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
    std::vector<SectionPlace> places = {{next.today, 0, sectionSize(wholeHead(next.today, today))}};
    if (!next.dayBeforeSection.empty())
        places.push_back({next.dayBefore, 0, static_cast<std::uint32_t>(next.dayBeforeSection.size())});
    for (const SectionPlace& section : next.kept) places.push_back(section);
    for (const NextHistory::Carried& day : next.carried) places.push_back({day.day, 0, day.size});
    append(out, historyHeader(places));
    writeWhole(out, next.today, today);
    append(out, next.dayBeforeSection);
    for (const SectionPlace& section : next.kept)
        if (auto fault = copySection(*history, section, out)) return historyReadFailure(*fault);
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

// SPDX-License-Identifier: MIT
// Where a period begins and, for the final standings of the one before this
// one, where it ends: the first of the month, the Monday of the week, or so
// many days back, always on the local calendar the run was given.

#include "core/period.hpp"

#include <algorithm>

namespace brennik {

namespace {

Day firstOfMonth(Day day) {
    CivilDate date = civilOf(day);
    date.day = 1;
    return dayOf(date);
}

Day monday(Day day) { return day - static_cast<Day>(weekdayOf(day)); }

}  // namespace

std::string periodText(const Period& period) {
    std::string text(kPeriodNames[static_cast<std::size_t>(period.kind)]);
    if (period.kind == PeriodKind::Days) text += " " + std::to_string(period.days);
    return text;
}

Day periodStart(const Period& period, Day today) {
    switch (period.kind) {
        case PeriodKind::Month: return firstOfMonth(today);
        case PeriodKind::Week: return monday(today);
        case PeriodKind::Days: return today - static_cast<Day>(period.days) + 1;
        case PeriodKind::LastMonth: return firstOfMonth(firstOfMonth(today) - 1);
        case PeriodKind::LastWeek: return monday(today) - 7;
        case PeriodKind::All:
        default: break;
    }
    return today;
}

Day earliestStart(Day today) {
    return std::min(periodStart(Period{PeriodKind::LastMonth, 0}, today),
                    periodStart(Period{PeriodKind::Days, kMostPeriodDays}, today));
}

std::optional<Day> periodEnd(const Period& period, Day today) {
    switch (period.kind) {
        case PeriodKind::LastMonth: return firstOfMonth(today);
        case PeriodKind::LastWeek: return monday(today);
        case PeriodKind::All:
        case PeriodKind::Month:
        case PeriodKind::Week:
        case PeriodKind::Days:
        default: break;
    }
    return std::nullopt;
}

}  // namespace brennik

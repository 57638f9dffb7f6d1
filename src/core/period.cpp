// SPDX-License-Identifier: MIT
// Where a period begins: the first of the month, the Monday of the week, or
// so many days back, always on the local calendar the run was given.

#include "core/period.hpp"

namespace brennik {

std::string periodText(const Period& period) {
    std::string text(kPeriodNames[static_cast<std::size_t>(period.kind)]);
    if (period.kind == PeriodKind::Days) text += " " + std::to_string(period.days);
    return text;
}

Day periodStart(const Period& period, Day today) {
    switch (period.kind) {
        case PeriodKind::Month: {
            CivilDate date = civilOf(today);
            date.day = 1;
            return dayOf(date);
        }
        case PeriodKind::Week: return today - static_cast<Day>(weekdayOf(today));
        case PeriodKind::Days: return today - static_cast<Day>(period.days) + 1;
        case PeriodKind::All: break;
    }
    return today;
}

}  // namespace brennik

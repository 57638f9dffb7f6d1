// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.hpp"

namespace brennik {

// What a ranking counts: the lifetime totals of USER.DAT (ALL), or what they
// grew by since the first of the calendar month, since Monday, or over the
// last n days, today included; or the final standings of the month or week
// before this one (LAST MONTH, LAST WEEK).
enum class PeriodKind { All, Month, Week, Days, LastMonth, LastWeek };

// The names the control file gives them, by PeriodKind.
inline constexpr std::array<std::string_view, 6> kPeriodNames = {"ALL",  "MONTH",      "WEEK",
                                                                 "DAYS", "LAST MONTH", "LAST WEEK"};

// DAYS takes 1 to this many.
inline constexpr unsigned kMostPeriodDays = 31;

// The furthest back a period begins: LAST MONTH on the 31st, after a month
// of 31 days (on 08-31, 07-01).
inline constexpr unsigned kMostDaysBack = 61;

struct Period {
    PeriodKind kind = PeriodKind::All;
    unsigned days = 0;  // for DAYS, 1 to kMostPeriodDays
};

inline bool countsLifetime(const Period& period) { return period.kind == PeriodKind::All; }

// LAST MONTH and LAST WEEK: the standings of the period before this one.
inline bool countsThePeriodBefore(const Period& period) {
    return period.kind == PeriodKind::LastMonth || period.kind == PeriodKind::LastWeek;
}

// "MONTH", "DAYS 7", "LAST WEEK": the period as the control file writes it.
std::string periodText(const Period& period);

// The first day a period takes in, on a day of the local calendar: for LAST
// MONTH and LAST WEEK, the first day of the month or week before this one.
// Never after today, never more than kMostDaysBack days back.
Day periodStart(const Period& period, Day today);

// The first day any period takes in on a day: the first of the month
// before, or the first of the 31 days of DAYS 31, whichever is earlier. A
// history keeps the days from it on.
Day earliestStart(Day today);

// Where the counts of LAST MONTH and LAST WEEK end: the first day of this
// month or week, whose first snapshot closes the period before it. Nothing
// for the others, which count up to the run itself.
std::optional<Day> periodEnd(const Period& period, Day today);

}  // namespace brennik

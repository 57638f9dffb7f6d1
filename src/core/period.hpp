// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/calendar.hpp"

namespace brennik {

// What a ranking counts: the lifetime totals of USER.DAT (ALL), or what they
// grew by since the first of the calendar month, since Monday, or over the
// last n days, today included.
enum class PeriodKind { All, Month, Week, Days };

// The names the control file gives them, by PeriodKind.
inline constexpr std::array<std::string_view, 4> kPeriodNames = {"ALL", "MONTH", "WEEK", "DAYS"};

// DAYS takes 1 to this many; a month reaches as far back.
inline constexpr unsigned kMostPeriodDays = 31;

struct Period {
    PeriodKind kind = PeriodKind::All;
    unsigned days = 0;  // for DAYS, 1 to kMostPeriodDays
};

inline bool countsLifetime(const Period& period) { return period.kind == PeriodKind::All; }

// The period as the control file writes it: "MONTH", "DAYS 7".
std::string periodText(const Period& period);

// The first day a period takes in, on a day of the local calendar. Never
// more than kMostPeriodDays - 1 days back.
Day periodStart(const Period& period, Day today);

}  // namespace brennik

// SPDX-License-Identifier: MIT
// The run's one look at the clock. The local calendar is the one the SysOp
// lives by (TZ, or the system's zone), so a month begins at local midnight;
// the offset goes with the time so that a reader elsewhere knows the moment.

#include "platform/clock.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace brennik {

RunClock readClock() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    if (::localtime_r(&now, &local) == nullptr) {
        // A time whose year the C library cannot count (billions of years
        // away, as only a faked clock is) is taken as the epoch, in UTC.
        local = std::tm{};
        local.tm_year = 70;
        local.tm_mday = 1;
    }
    // A day before or after those the program takes (a clock never set, in a
    // zone west of UTC; a faked one) counts as the nearest of them, so that a
    // history the run records is one that later runs can read. The year is
    // brought near first, so that no year makes the count of days overflow.
    int year = static_cast<int>(std::clamp(local.tm_year + 1900L, 1969L, 10000L));
    CivilDate date{year, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)};
    RunClock clock;
    clock.today = std::clamp(dayOf(date), kFirstDay, kLastDay);
    long offset = local.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    offset = std::labs(offset);
    char text[64];
    std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d%c%02ld:%02ld", isoDate(clock.today).c_str(), local.tm_hour,
                  local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
    clock.time = text;
    return clock;
}

}  // namespace brennik

// SPDX-License-Identifier: MIT
// The run's one look at the clock. The local calendar is the one the SysOp
// lives by (TZ, or the system's zone), so a month begins at local midnight;
// the offset goes with the time so that a reader elsewhere knows the moment.

#include "platform/clock.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace brennik {

RunClock readClock() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    if (::localtime_r(&now, &local) == nullptr) {
        // A time the C library cannot break down: taken as UTC.
        ::gmtime_r(&now, &local);
        local.tm_gmtoff = 0;
    }
    RunClock clock;
    clock.today = dayOf(CivilDate{local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                  static_cast<unsigned>(local.tm_mday)});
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

// SPDX-License-Identifier: MIT
// The run's one look at the clock. The local calendar is the one the SysOp
// lives by (TZ, or the system's zone), so a month begins at local midnight;
// the offset goes with the time so that a reader elsewhere knows the moment.
// The calendar makes the run's day and its time's text of it.

#include "platform/clock.hpp"

#include <ctime>

namespace brennik {

LocalTime readClock() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    if (::localtime_r(&now, &local) == nullptr) {
        // A time whose year the C library cannot count (billions of years
        // away, as only a faked clock is) is taken as the epoch, in UTC.
        local = std::tm{};
        local.tm_year = 70;
        local.tm_mday = 1;
    }
    return LocalTime{local.tm_year + 1900L, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
                     local.tm_hour, local.tm_min, local.tm_sec, local.tm_gmtoff};
}

}  // namespace brennik

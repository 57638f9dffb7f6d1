// SPDX-License-Identifier: MIT
#pragma once

namespace brennik {

// The moment the clock is read, on the local calendar the SysOp lives by
// (TZ, or the system's zone), with its offset from UTC.
struct LocalTime {
    long year = 1970;
    unsigned month = 1;  // 1 to 12
    unsigned day = 1;    // 1 to 31
    int hour = 0, minute = 0, second = 0;
    long offsetSeconds = 0;  // east of UTC
};

LocalTime readClock();

}  // namespace brennik

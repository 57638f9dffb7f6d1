// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/calendar.hpp"

namespace brennik {

// The moment a run is dated by, read once: its day on the local calendar
// (TZ), and the time in ISO 8601 with its offset from UTC
// ("2026-06-15T12:00:00+02:00").
struct RunClock {
    Day today = 0;
    std::string time;
};

RunClock readClock();

}  // namespace brennik

// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.hpp"

namespace brennik {

// A day of the local calendar, counted from 1970-01-01 (day 0). The run
// takes its day once from the clock; everything below the run is given it.
using Day = std::int32_t;

// The days the program takes: 1970-01-01 to the end of 9999, each of them a
// date of four-digit year.
inline constexpr Day kFirstDay = 0;
inline constexpr Day kLastDay = 2932896;

struct CivilDate {
    std::int32_t year = 1970;
    unsigned month = 1;  // 1 to 12
    unsigned day = 1;    // 1 to 31
};

Day dayOf(const CivilDate& date);
CivilDate civilOf(Day day);

// 0 for Monday to 6 for Sunday.
unsigned weekdayOf(Day day);

// "YYYY-MM-DD".
std::string isoDate(Day day);

// The moment a run is dated by: its day on the local calendar, and the time
// in ISO 8601 with its offset from UTC ("2026-06-15T12:00:00+02:00").
struct RunClock {
    Day today = 0;
    std::string time;
};
RunClock runClockOf(const LocalTime& local);

// A date written "YYYY-MM-DD" that the calendar has; nothing otherwise.
std::optional<Day> parseIsoDate(std::string_view text);

}  // namespace brennik

// SPDX-License-Identifier: MIT
// Days of the proleptic Gregorian calendar as numbers and back, by eras of
// 400 years (146,097 days), each of which repeats the one before, with the
// year taken to begin in March so that the leap day falls at its end.

#include "core/calendar.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace brennik {

namespace {

constexpr std::int32_t kDaysPerEra = 146097;
// 1970-01-01 counted from 0000-03-01.
constexpr std::int32_t kEpochShift = 719468;

std::int32_t floorDiv(std::int32_t a, std::int32_t b) { return (a >= 0 ? a : a - b + 1) / b; }

bool leapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysInMonth(std::int32_t year, unsigned month) {
    constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

Day dayOf(const CivilDate& date) {
    std::int32_t year = date.year - (date.month <= 2 ? 1 : 0);
    std::int32_t era = floorDiv(year, 400);
    auto yearOfEra = static_cast<unsigned>(year - era * 400);
    unsigned monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
    unsigned dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * kDaysPerEra + static_cast<std::int32_t>(dayOfEra) - kEpochShift;
}

CivilDate civilOf(Day day) {
    std::int32_t shifted = day + kEpochShift;
    std::int32_t era = floorDiv(shifted, kDaysPerEra);
    auto dayOfEra = static_cast<unsigned>(shifted - era * kDaysPerEra);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    date.month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    date.year = static_cast<std::int32_t>(yearOfEra) + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

unsigned weekdayOf(Day day) {
    // 1970-01-01 was a Thursday.
    std::int32_t fromMonday = (day + 3) % 7;
    return static_cast<unsigned>(fromMonday < 0 ? fromMonday + 7 : fromMonday);
}

std::string isoDate(Day day) {
    CivilDate date = civilOf(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year), date.month, date.day);
    return text;
}

std::optional<Day> parseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&](std::size_t at, std::size_t digits) -> std::optional<unsigned> {
        unsigned value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return value;
    };
    auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (!year || !month || !day || *month < 1 || *month > 12) return std::nullopt;
    CivilDate date{static_cast<std::int32_t>(*year), *month, *day};
    if (*day < 1 || *day > daysInMonth(date.year, *month)) return std::nullopt;
    return dayOf(date);
}

RunClock runClockOf(const LocalTime& local) {
    // A day before or after those the program takes (a clock never set, in a
    // zone west of UTC; a faked one) counts as the nearest of them, so that a
    // history the run records is one that later runs can read. The year is
    // brought near first, so that no year makes the count of days overflow.
    auto year = static_cast<std::int32_t>(std::clamp(local.year, 1969L, 10000L));
    RunClock clock;
    clock.today = std::clamp(dayOf(CivilDate{year, local.month, local.day}), kFirstDay, kLastDay);
    long offset = local.offsetSeconds / 60;
    char sign = offset < 0 ? '-' : '+';
    offset = std::labs(offset);
    char text[64];
    std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d%c%02ld:%02ld", isoDate(clock.today).c_str(), local.hour,
                  local.minute, local.second, sign, offset / 60, offset % 60);
    clock.time = text;
    return clock;
}

}  // namespace brennik

// SPDX-License-Identifier: MIT
#pragma once

// What the control file's line reading (control_file.cpp) and its keywords'
// values (control_values.cpp) share: the line's limit, the keywords, the
// settings a line can set (so that a check can tell which earlier line a
// later one takes over), a check under way, and how a line's values are read.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "config/colour_scheme.hpp"
#include "config/control_file.hpp"
#include "core/run_settings.hpp"

namespace brennik::control {

inline constexpr std::size_t kLineLimit = 79;

enum class Keyword {
    Path, Title, Title1, Title2, Users, Frame, Background, SecurityLevel, SecFlags, Charset, Period, Json, Page, Template
};

// The settings a line can set, so that a check can tell which earlier line
// a later one takes over: the base name, the title, the minimum privilege,
// and the ANSI and the AVATAR number of each colour role.
inline constexpr std::size_t kBaseNameSetting = 0;
inline constexpr std::size_t kTitleSetting = 1;
inline constexpr std::size_t kPrivilegeSetting = 2;
inline std::size_t ansiSetting(ColourRole role) { return 3 + roleIndex(role); }
inline std::size_t avatarSetting(ColourRole role) { return 8 + roleIndex(role); }
inline constexpr std::size_t kPeriodSetting = 13;
inline constexpr std::size_t kJsonSetting = 14;
inline constexpr std::size_t kPageSetting = 15;
inline constexpr std::size_t kSettings = 16;

// A check under way: what the line being read has to tell so far, and the
// line each setting now comes from (0: none has set it).
struct Checker {
    ControlCheck result;
    std::uint32_t line = 1;  // counted by line ends
    bool continued = false;  // the piece being read is the rest of a line longer than the limit
    bool toldLong = false;
    std::vector<std::string> said;
    std::array<std::uint32_t, kSettings> setBy{};
};

// How the lines' text values are read: as code page 437 bytes, as the DOS
// editors of old wrote them, or, after "CHARSET UTF-8", titles as UTF-8.
// With a check, what the reading does with each line is told to it.
struct Reading {
    bool utf8Titles = false;
    bool charsetNamed = false;  // a CHARSET line named UTF-8 or CP437
    Checker* check = nullptr;
};

// What the check is told of the line being read.
void tell(Reading& reading, std::string text);

// The line being read sets these settings; an earlier line that they leave
// without any setting of its own is overridden, and the check tells so.
void setting(Reading& reading, std::string_view keyword, std::initializer_list<std::size_t> settings);

inline std::string_view skipSpaces(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The names alone of a table, for a check to find the one a slip of typing meant.
template <typename Entry, std::size_t n>
constexpr std::array<std::string_view, n> namesOf(const std::array<Entry, n>& table, std::string_view Entry::*name) {
    std::array<std::string_view, n> names{};
    for (std::size_t i = 0; i < n; ++i) names[i] = table[i].*name;
    return names;
}

// A keyword's value, given as it follows the keyword and its blank, set in
// the settings or the colour numbers, and told to a check under way.
void applyKeyword(Keyword which, std::string_view keyword, std::string_view value, RunSettings& settings,
                  ColourScheme& colours, Reading& reading);

}  // namespace brennik::control

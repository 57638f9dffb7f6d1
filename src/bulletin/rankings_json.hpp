// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bulletin/bulletin_file.hpp"
#include "core/calendar.hpp"
#include "core/period.hpp"
#include "ranking/index_file.hpp"

namespace brennik {

// What the rankings' JSON file says of the run besides the rankings.
struct RankingsHeading {
    std::string_view title;  // code page 437, as the bulletins show it
    std::string_view time;   // ISO 8601 with its offset
    Period period;
    std::optional<Day> from;  // for a period: the day of the snapshot counted from
    std::optional<Day> to;    // for LAST MONTH and LAST WEEK: the day of the snapshot counted to
    unsigned listLength = 20;
};

// The rankings for a web site, in UTF-8 (docs/rankings.schema.json): the
// heading, then for each category as many users as the bulletin lists, each
// with its rank (1 and one more for every user above with a larger count, so
// equal counts share a rank), full name and count. Throws "Read Error on
// %s." when an index file cannot be read.
std::string rankingsJson(const RankingsHeading& heading, const IndexFiles& indexFiles);

// Writes it into the file opened at its place, as a bulletin is written;
// false, with the failure to tell, when it could not be made.
bool writeRankingsJson(const RankingsHeading& heading, const IndexFiles& indexFiles, Bulletin& out);

}  // namespace brennik

// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/bulletin_file.hpp"
#include "core/calendar.hpp"
#include "core/period.hpp"
#include "ranking/index_file.hpp"

namespace brennik {

// The rank rule of every ranking the program publishes, the JSON file's, the
// run's page and the viewer's page of a bulletin alike: taken a user at a
// time, best first, each user's rank is 1 and one more for every user above
// with a larger count, so that equal counts share a rank. A count that
// cannot be told (nothing: the viewer met no number) shares no rank.
struct RankCounter {
    unsigned listed = 0, rank = 0;
    std::optional<std::uint64_t> last;
};
unsigned nextRank(RankCounter& counter, std::optional<std::uint64_t> count);

// A user a ranking lists: the rank, the count and the name in code page 437
// without the blanks that pad it in the index file.
struct RankedUser {
    unsigned rank = 0;
    std::uint32_t count = 0;
    std::string name;
};

// The users of an index file that the bulletin lists (listLength at most),
// ranked, one at a time: nothing after the last. Both throw "Read Error on
// %s." when the index file cannot be read.
struct RankedReader {
    IndexReader index;
    RankCounter ranks;
    unsigned left = 0;
};
RankedReader readRanked(const IndexFile& index, unsigned listLength);
std::optional<RankedUser> nextRanked(RankedReader& reader);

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
// with its rank, full name and count. Throws "Read Error on %s." when an
// index file cannot be read.
std::string rankingsJson(const RankingsHeading& heading, const IndexFiles& indexFiles);

// Writes it into the file opened at its place, as a bulletin is written;
// false, with the failure to tell, when it could not be made.
bool writeRankingsJson(const RankingsHeading& heading, const IndexFiles& indexFiles, RunFile& out);

}  // namespace brennik

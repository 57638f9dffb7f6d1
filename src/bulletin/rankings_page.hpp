// SPDX-License-Identifier: MIT
#pragma once

#include "bulletin/bulletin_file.hpp"
#include "bulletin/rankings_json.hpp"
#include "config/colour_scheme.hpp"
#include "ranking/index_file.hpp"

namespace brennik {

// The web page of the run's own bulletin, for the board's web site, made of
// the run's grid and rankings (never of a bulletin read back): the art of the
// ANSI rendering, the title, the time of the run and, for a period, the
// period and the day it counts from, and the three rankings as tables, as
// many users as the bulletin lists, each with the rank, full name and count
// the JSON file gives them. A bulletin without a title gives the page the
// title "Top Users". Written into the file opened at its place, as a bulletin
// is (into a FIFO within a bulletin's bound); false, with the failure to
// tell, when it could not be made. Throws "Read Error on %s." when an index
// file cannot be read.
bool writeRankingsPage(const RankingsHeading& heading, const ColourScheme& colours, const IndexFiles& indexFiles,
                       RunFile& out);

}  // namespace brennik

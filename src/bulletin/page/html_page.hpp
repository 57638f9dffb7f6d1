// SPDX-License-Identifier: MIT
#pragma once

// The web page of a bulletin, for the board's web site, as the run writes it
// of its own bulletin and the viewer of any bulletin file: one
// self-contained document, nothing fetched from elsewhere, no script.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/page/grid_looks.hpp"
#include "bulletin/page/html_art.hpp"
#include "bulletin/page/rendering_output.hpp"
#include "core/calendar.hpp"
#include "core/period.hpp"

namespace brennik::page {

// One user of a ranking as a table lists them, in code page 437: the rank,
// the name and the count as the bulletin shows it ("1874", "41230K").
struct PageEntry {
    unsigned rank = 0;
    std::string name, count;
};

// A Brennik bulletin's rankings as the page's tables hold them, handed out
// an entry at a time (a run's may be 64,000 users long): the next ranked
// user of a column, in the order of the bulletin's columns (0 Callers, 1
// Downloaders, 2 Uploaders), nothing after its last; and the looks of the
// grid's parts, whose colours the tables take.
struct PageTables {
    std::function<std::optional<PageEntry>(std::size_t column)> next;
    GridLooks looks;
};

// When the rankings were made: the time of the run in ISO 8601 with its
// offset, and for a period the period, the day it counts from and, for the
// period before this one, the day it counts to.
struct PageDating {
    std::string_view time;
    Period period;
    std::optional<Day> from;
    std::optional<Day> to;
};

// What the page holds besides its art: its title (UTF-8, a heading too), the
// tables of a Brennik bulletin's rankings, and the run's dating. The
// summary of the whole art gives its style.
struct PageParts {
    std::string title;
    ArtSummary art;
    std::optional<PageTables> tables;
    std::optional<PageDating> dating;
};

// The page: the art centred and scaled to the window's width, drawn in its
// place by draw. With tables, the art is hidden from assistive technology,
// which reads the tables, and a narrow screen shows the tables instead of
// the art. False when the output overflowed or could not be written.
bool putPage(const PageParts& parts, const std::function<bool(ArtDrawing&)>& draw, RenderingOutput& out);

}  // namespace brennik::page

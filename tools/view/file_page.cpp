// SPDX-License-Identifier: MIT
// The viewer's page of a bulletin file: the file's own art, and for a
// Brennik bulletin the rankings its grid holds, read back from what it
// draws. The counts a ranking shows give its ranks, by the rule the run
// ranks by, so that the page of a bulletin ranks its ties as the run's JSON
// file and page do.

#include "view/file_page.hpp"

#include <optional>

#include "bulletin/page/html_page.hpp"
#include "bulletin/page/html_text.hpp"
#include "bulletin/rankings_json.hpp"
#include "core/control_bytes.hpp"
#include "view/grid_reading.hpp"

namespace brennik::view {

using namespace page;

namespace {

// The number a cell shows ("1874", "41230K"), or nothing for anything else.
std::optional<std::uint64_t> countOf(std::string_view shown) {
    if (shown.ends_with('K')) shown.remove_suffix(1);
    if (shown.empty() || shown.size() > 19 || shown.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t count = 0;
    for (char digit : shown) count = count * 10 + static_cast<std::uint64_t>(digit - '0');
    return count;
}

// Where the tables stand in the rankings read back: the next row of each
// column, and the ranks given so far.
struct TableCursor {
    const Rankings* rankings = nullptr;
    std::array<std::size_t, 3> row{};
    std::array<RankCounter, 3> ranks;
};

std::optional<PageEntry> nextEntry(TableCursor& cursor, std::size_t column) {
    const std::vector<std::array<RankedEntry, 3>>& rows = cursor.rankings->rows;
    for (std::size_t& at = cursor.row[column]; at < rows.size();) {
        const RankedEntry& entry = rows[at++][column];
        if (!entry.empty())
            return PageEntry{nextRank(cursor.ranks[column], countOf(entry.count)), entry.name, entry.count};
    }
    return std::nullopt;
}

}  // namespace

bool renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName,
                    RenderingOutput& out) {
    std::optional<DrawnText> text = drawnText(content, format);
    if (!text) {
        out.overflowed = true;
        return false;
    }
    std::optional<Rankings> rankings = rankingsOf(*text);
    text.reset();
    PageParts parts;
    parts.art = summarizeArt(content, format);
    parts.title = rankings && !rankings->title.empty() ? cp437AsUtf8(rankings->title) : withoutControl(fileName);
    TableCursor cursor;
    cursor.rankings = rankings ? &*rankings : nullptr;
    if (rankings)
        parts.tables = PageTables{[&cursor](std::size_t column) { return nextEntry(cursor, column); }, rankings->looks};
    return putPage(parts, [&](ArtDrawing& drawing) { return drawTokens(drawing, content, format); }, out);
}

std::string renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName) {
    RenderingOutput out;
    renderHtmlPage(content, format, fileName, out);
    return out.text;
}

}  // namespace brennik::view

// SPDX-License-Identifier: MIT
// The run's web page of its own bulletin. Its art is the ANSI bulletin's:
// each line of the grid is encoded as that bulletin encodes it and read back
// in memory as the viewer reads a bulletin file, so that the page draws every
// colour code as a terminal obeys it, whatever numbers the control file
// gave. The grid is gone through twice, once for what the page's style needs
// (the widest line, the background, the characters drawn by the page, the
// colours of the grid's parts) and once to draw it. The tables come from the
// index files, ranked by the JSON file's rule.

#include "bulletin/rankings_page.hpp"

#include <functional>
#include <span>

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/bulletin_grid.hpp"
#include "bulletin/grid_geometry.hpp"
#include "bulletin/page/html_page.hpp"
#include "bulletin/page/html_text.hpp"

namespace brennik {

namespace {

using page::Token;

// Every token of the grid's lines as the ANSI bulletin writes them. The
// screen clear before them and the reset after them draw nothing.
bool eachAnsiToken(const RankingsHeading& heading, const RoleCodes& codes, const IndexFiles& indexFiles,
                   const std::function<bool(const Token&)>& take) {
    BulletinLines lines =
        startBulletinLines(computeBulletinLayout(heading.title), heading.title, indexFiles, heading.listLength);
    std::string encoded;
    while (auto line = nextLine(lines)) {
        encoded.clear();
        appendLine(encoded, *line, &codes);
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size());
        page::TokenReader reader = page::readTokens(bytes, page::Format::Ansi);
        while (std::optional<Token> token = page::nextToken(reader))
            if (!take(*token)) return false;
    }
    return true;
}

// The rankings' users, as the tables take them, each count as the bulletin's
// cell shows it.
struct TableReaders {
    std::array<RankedReader, 3> columns;  // by the bulletin's columns
};

TableReaders readTables(const IndexFiles& indexFiles, unsigned listLength) {
    TableReaders readers;
    for (std::size_t column = 0; column < grid::kColumns.size(); ++column)
        for (const IndexFile& index : indexFiles)
            if (index.category == grid::kColumns[column].category)
                readers.columns[column] = readRanked(index, listLength);
    return readers;
}

std::optional<page::PageEntry> nextEntry(TableReaders& readers, std::size_t column) {
    std::optional<RankedUser> user = nextRanked(readers.columns[column]);
    if (!user) return std::nullopt;
    return page::PageEntry{user->rank, std::move(user->name),
                           std::to_string(user->count) + (grid::kColumns[column].kilobytes ? "K" : "")};
}

}  // namespace

bool writeRankingsPage(const RankingsHeading& heading, const ColourScheme& colours, const IndexFiles& indexFiles,
                       RunFile& out) {
    if (!startOutput(out)) return false;
    RoleCodes codes = ansiRoleCodes(colours);
    page::PageParts parts;
    // A title cut at its limit may end in blanks (npos + 1 is 0: all blanks).
    std::string_view title = heading.title.substr(0, heading.title.find_last_not_of(' ') + 1);
    parts.title = title.empty() ? "Top Users" : page::cp437AsUtf8(title);
    page::GridLookReading looks;
    eachAnsiToken(heading, codes, indexFiles, [&](const Token& token) {
        page::summarizeToken(parts.art, token);
        page::readGridLooks(looks, token);
        return true;
    });
    TableReaders readers = readTables(indexFiles, heading.listLength);
    parts.tables =
        page::PageTables{[&readers](std::size_t column) { return nextEntry(readers, column); }, looks.looks};
    parts.dating = page::PageDating{heading.time, heading.period, heading.from, heading.to};

    page::RenderingOutput rendering;
    rendering.writer = &out.file.writer;
    rendering.bounded = false;
    page::putPage(parts, [&](page::ArtDrawing& drawing) {
        return eachAnsiToken(heading, codes, indexFiles,
                             [&](const Token& token) { return page::drawToken(drawing, token); });
    }, rendering);
    // A write that failed is the writer's to tell: the page is not put in place.
    return finishOutput(out);
}

}  // namespace brennik

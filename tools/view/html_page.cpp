// SPDX-License-Identifier: MIT
// The web page around the art: the document, its style, its title and, for a
// Brennik bulletin, the rankings read back from the grid as three tables,
// one for each ranking, each entry's count and name in cells of their own, so
// that a phone breaks a line between words only. A column that has run out has
// no rows in its table: a small board shows no empty ranks.

#include "view/html_page.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/control_bytes.hpp"
#include "view/grid_reading.hpp"
#include "view/html_art.hpp"
#include "view/html_text.hpp"

namespace brennik::view {

namespace {

// The bulletin's three columns as tables: the id that names the table, its
// heading and its count's heading.
struct Column {
    std::string_view id, heading, countHeading;
};
constexpr std::array<Column, 3> kColumns = {{
    {"callers", "Callers", "Calls"},
    {"downloaders", "Downloaders", "Downloaded"},
    {"uploaders", "Uploaders", "Uploaded"},
}};

std::string pageStyle(std::size_t width, const ArtSummary& art, const std::optional<Rankings>& rankings) {
    std::string style =
        "html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }\n"
        "body { margin: 0; background: #000000; color: #ffffff;\n"
        "       font-family: system-ui, -apple-system, \"Segoe UI\", Roboto, sans-serif; }\n"
        "main { padding: 8px; }\n"
        "h1 { font-size: 1.25rem; margin: 0 0 8px; overflow-wrap: break-word; }\n"
        "@media (min-width: 600px) { h1 { text-align: center; } }\n" +
        artStyle(width, art);
    if (!rankings) return style;
    return style +
           ".rankings { padding: 0 8px 8px; }\n"
           ".rankings h2 { font-size: 1.125rem; margin: 0; padding: 12px 0 4px; }\n"
           ".rankings table { border-collapse: collapse; width: 100%; }\n"
           ".rankings th, .rankings td { text-align: left; vertical-align: top; padding: 4px 6px;\n"
           "     border-bottom: 1px solid " + std::string(pcColour(rankings->frame.foreground)) + "; }\n"
           ".rankings thead th { white-space: nowrap; }\n"
           // Ranks and counts take what their digits need; names the rest.
           ".rankings .n { text-align: right; white-space: nowrap; width: 1%; }\n"
           ".rankings p { margin: 4px 6px; }\n"
           // Wide enough for the art: the tables are there for assistive
           // technology only. Narrower: the tables are what is shown.
           "@media (min-width: 600px) {\n"
           "  .rankings { position: absolute; width: 1px; height: 1px; overflow: hidden; padding: 0;\n"
           "              clip: rect(0 0 0 0); clip-path: inset(50%); white-space: nowrap; }\n"
           "}\n"
           "@media (max-width: 599.98px) { .art[aria-hidden] { display: none; } }\n";
}

std::string rankingsTables(const Rankings& rankings) {
    std::string headings = foregroundClass(rankings.headings.foreground);
    std::string html = "<div class=\"rankings " + foregroundClass(rankings.entries.foreground) + " " +
                       backgroundClass(rankings.entries.background) + "\">\n";
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        const Column& c = kColumns[column];
        std::string id(c.id);
        html += "<h2 id=\"" + id + "\" class=\"" + headings + "\">" + std::string(c.heading) + "</h2>\n";
        std::string rows;
        for (std::size_t rank = 0; rank < rankings.rows.size(); ++rank) {
            const RankedEntry& entry = rankings.rows[rank][column];
            if (entry.empty()) continue;
            rows += "<tr><th scope=\"row\" class=\"n\">" + std::to_string(rank + 1) + "</th><td>" +
                    cp437AsEscapedUtf8(entry.name) + "</td><td class=\"n\">" + cp437AsEscapedUtf8(entry.count) +
                    "</td></tr>\n";
        }
        if (rows.empty()) {
            html += "<p>None yet.</p>\n";
            continue;
        }
        html += "<table aria-labelledby=\"" + id + "\">\n<thead class=\"" + headings +
                "\"><tr><th scope=\"col\" class=\"n\">Rank</th><th scope=\"col\">Name</th><th scope=\"col\" "
                "class=\"n\">" + std::string(c.countHeading) + "</th></tr></thead>\n<tbody>\n" + rows +
                "</tbody>\n</table>\n";
    }
    return html + "</div>\n";
}

}  // namespace

bool renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName,
                    ViewOutput& out) {
    std::optional<DrawnText> text = drawnText(content, format);
    if (!text) {
        out.overflowed = true;
        return false;
    }
    std::size_t width = 0;
    for (const std::string& line : text->lines) width = std::max(width, line.size());
    std::optional<Rankings> rankings = rankingsOf(*text);
    text.reset();
    ArtSummary art = summarizeArt(content, format);
    std::string title = rankings && !rankings->title.empty() ? cp437AsEscapedUtf8(rankings->title)
                                                             : escapedHtml(withoutControl(fileName));

    bool fine = put(out, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                             title + "</title>\n<style>\n" + pageStyle(width, art, rankings) +
                             "</style>\n</head>\n<body>\n<main>\n<h1>" + title + "</h1>\n") &&
                put(out, std::string(rankings ? "<div class=\"art\" aria-hidden=\"true\">" : "<div class=\"art\">") +
                             "<pre class=\"" + backgroundClass(art.background) + "\">") &&
                putArt(content, format, width, out) && put(out, "</pre></div>\n") &&
                (!rankings || put(out, rankingsTables(*rankings))) && put(out, "</main>\n</body>\n</html>\n");
    return fine && flushView(out);
}

std::string renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName) {
    ViewOutput out;
    renderHtmlPage(content, format, fileName, out);
    return out.text;
}

}  // namespace brennik::view

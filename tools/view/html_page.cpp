// SPDX-License-Identifier: MIT
// The web page around the art: the document, its style, its title and, for
// a Brennik bulletin, the rankings read back from the grid as a table.

#include "view/html_page.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "view/grid_reading.hpp"
#include "view/html_art.hpp"
#include "view/html_text.hpp"

namespace brennik::view {

namespace {

std::string pageStyle() {
    return "html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }\n"
           "body { margin: 0; background: #000000; color: #ffffff;\n"
           "       font-family: system-ui, -apple-system, \"Segoe UI\", Roboto, sans-serif; }\n"
           "main { padding: 8px; }\n"
           "h1 { font-size: 1.25rem; margin: 0 0 8px; }\n" +
           artStyle() +
           "table { border-collapse: collapse; font-size: 1rem; width: 100%; table-layout: fixed; }\n"
           "caption { text-align: left; font-weight: bold; padding: 4px 0; }\n"
           "th, td { text-align: left; vertical-align: top; padding: 4px 3px; border-bottom: 1px solid #555555;\n"
           "         overflow-wrap: anywhere; }\n"
           "th:first-child { width: 3.5em; }\n"
           // Wide enough for the art: the table is there for assistive
           // technology only. Narrower: the table is what is shown.
           "@media (min-width: 600px) {\n"
           "  .rankings { position: absolute; width: 1px; height: 1px; overflow: hidden;\n"
           "              clip: rect(0 0 0 0); clip-path: inset(50%); white-space: nowrap; }\n"
           "}\n"
           "@media (max-width: 599.98px) { .art[aria-hidden] { display: none; } }\n";
}

std::string rankingsTable(const Rankings& rankings, std::string_view caption) {
    std::string table = "<div class=\"rankings\"><table>\n<caption>" + std::string(caption) +
                        "</caption>\n<thead><tr><th scope=\"col\">Rank</th><th scope=\"col\">Callers</th>"
                        "<th scope=\"col\">Downloaders</th><th scope=\"col\">Uploaders</th></tr></thead>\n<tbody>\n";
    for (std::size_t rank = 0; rank < rankings.rows.size(); ++rank) {
        table += "<tr><th scope=\"row\">" + std::to_string(rank + 1) + "</th>";
        for (const std::string& cell : rankings.rows[rank]) table += "<td>" + cp437AsEscapedUtf8(cell) + "</td>";
        table += "</tr>\n";
    }
    return table + "</tbody>\n</table></div>\n";
}

}  // namespace

bool renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName,
                    ViewOutput& out) {
    auto lines = drawnLines(content, format);
    if (!lines) {
        out.overflowed = true;
        return false;
    }
    std::size_t width = 0;
    for (const std::string& line : *lines) width = std::max(width, line.size());
    std::optional<Rankings> rankings = rankingsOf(*lines);
    std::string title =
        rankings && !rankings->title.empty() ? cp437AsEscapedUtf8(rankings->title) : escapedHtml(fileName);

    bool fine = put(out, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                             title + "</title>\n<style>\n" + pageStyle() + "</style>\n</head>\n<body>\n<main>\n<h1>" +
                             title + "</h1>\n") &&
                put(out, std::string(rankings ? "<div class=\"art\" aria-hidden=\"true\">" : "<div class=\"art\">") +
                             "<pre class=\"b" + std::to_string(dominantBackground(content, format)) + "\">") &&
                putArt(content, format, width, out) && put(out, "</pre></div>\n") &&
                (!rankings || put(out, rankingsTable(*rankings, "Top users: " + title))) &&
                put(out, "</main>\n</body>\n</html>\n");
    return fine && flushView(out);
}

std::string renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName) {
    ViewOutput out;
    renderHtmlPage(content, format, fileName, out);
    return out.text;
}

}  // namespace brennik::view

// SPDX-License-Identifier: MIT
// The web page around the art: the document, its style, its title, the
// run's dating and, for a Brennik bulletin, the rankings as three tables, one
// for each ranking, each entry's rank, name and count in cells of their own,
// so that a phone breaks a line between words only. A ranking without users
// has no table: a small board shows no empty ranks.

#include "bulletin/page/html_page.hpp"

#include <array>

#include "bulletin/page/html_text.hpp"

namespace brennik::page {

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

// What a period counts, as the page says it. A switch, not a table by the
// kind's number, so that a kind added is one the compiler names here.
std::string periodWords(const Period& period) {
    switch (period.kind) {
        case PeriodKind::Month: return "This month";
        case PeriodKind::Week: return "This week";
        case PeriodKind::Days:
            return period.days == 1 ? "The last day" : "The last " + std::to_string(period.days) + " days";
        case PeriodKind::LastMonth: return "Last month";
        case PeriodKind::LastWeek: return "Last week";
        case PeriodKind::All:
        default: break;
    }
    return "All-time totals";
}

std::string pageStyle(const ArtSummary& art, const std::optional<PageTables>& tables) {
    std::string style =
        "html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }\n"
        "body { margin: 0; background: #000000; color: #ffffff;\n"
        "       font-family: system-ui, -apple-system, \"Segoe UI\", Roboto, sans-serif; }\n"
        "main { padding: 8px; }\n"
        "h1 { font-size: 1.25rem; margin: 0 0 8px; overflow-wrap: break-word; }\n"
        ".dated { margin: 0 0 8px; }\n"
        "@media (min-width: 600px) { h1, .dated { text-align: center; } }\n" +
        artStyle(art);
    if (!tables) return style;
    return style +
           ".rankings { padding: 0 8px 8px; }\n"
           ".rankings h2 { font-size: 1.125rem; margin: 0; padding: 12px 0 4px; }\n"
           ".rankings table { border-collapse: collapse; width: 100%; }\n"
           ".rankings th, .rankings td { text-align: left; vertical-align: top; padding: 4px 6px;\n"
           "     border-bottom: 1px solid " + std::string(pcColour(tables->looks.frame.foreground)) + "; }\n"
           ".rankings thead th { white-space: nowrap; }\n"
           // A name without a blank as long as a phone's line (35 wide
           // letters) breaks where it must, never widening the page.
           ".rankings td { overflow-wrap: anywhere; }\n"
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

std::string timeElement(std::string_view datetime, std::string_view shown) {
    return "<time datetime=\"" + escapedHtml(datetime) + "\">" + escapedHtml(shown) + "</time>";
}

// "2026-06-15T12:00:00+02:00" as "2026-06-15 12:00 UTC+02:00".
std::string shownTime(std::string_view time) {
    if (time.size() < 20) return std::string(time);
    return std::string(time.substr(0, 10)) + " " + std::string(time.substr(11, 5)) + " UTC" +
           std::string(time.substr(19));
}

std::string datedLine(const PageDating& dating) {
    std::string words = periodWords(dating.period);
    if (!countsLifetime(dating.period) && dating.from) {
        std::string day = isoDate(*dating.from);
        words += ", counted from " + timeElement(day, day);
        // A period before this one ends at this one's first snapshot.
        if (dating.to) {
            std::string last = isoDate(*dating.to);
            words += " to " + timeElement(last, last);
        }
        words += ",";
    }
    return "<p class=\"dated\">" + words + " as of " + timeElement(dating.time, shownTime(dating.time)) + "</p>\n";
}

std::string entryRow(const PageEntry& entry) {
    return "<tr><th scope=\"row\" class=\"n\">" + std::to_string(entry.rank) + "</th><td>" +
           cp437AsEscapedUtf8(entry.name) + "</td><td class=\"n\">" + cp437AsEscapedUtf8(entry.count) +
           "</td></tr>\n";
}

// The tables, a row at a time.
bool putTables(const PageTables& tables, RenderingOutput& out) {
    std::string headings = foregroundClass(tables.looks.headings.foreground);
    if (!put(out, "<div class=\"rankings " + foregroundClass(tables.looks.entries.foreground) + " " +
                      backgroundClass(tables.looks.entries.background) + "\">\n"))
        return false;
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        const Column& c = kColumns[column];
        std::string id(c.id);
        if (!put(out, "<h2 id=\"" + id + "\" class=\"" + headings + "\">" + std::string(c.heading) + "</h2>\n"))
            return false;
        std::optional<PageEntry> entry = tables.next(column);
        if (!entry) {
            if (!put(out, "<p>None yet.</p>\n")) return false;
            continue;
        }
        if (!put(out, "<table aria-labelledby=\"" + id + "\">\n<thead class=\"" + headings +
                          "\"><tr><th scope=\"col\" class=\"n\">Rank</th><th scope=\"col\">Name</th><th scope=\"col\" "
                          "class=\"n\">" + std::string(c.countHeading) + "</th></tr></thead>\n<tbody>\n"))
            return false;
        for (; entry; entry = tables.next(column))
            if (!put(out, entryRow(*entry))) return false;
        if (!put(out, "</tbody>\n</table>\n")) return false;
    }
    return put(out, "</div>\n");
}

}  // namespace

bool putPage(const PageParts& parts, const std::function<bool(ArtDrawing&)>& draw, RenderingOutput& out) {
    std::string title = escapedHtml(parts.title);
    bool fine = put(out, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                             title + "</title>\n<style>\n" + pageStyle(parts.art, parts.tables) +
                             "</style>\n</head>\n<body>\n<main>\n<h1>" + title + "</h1>\n") &&
                (!parts.dating || put(out, datedLine(*parts.dating))) &&
                put(out, std::string(parts.tables ? "<div class=\"art\" aria-hidden=\"true\">"
                                                  : "<div class=\"art\">") +
                             "<pre class=\"" + backgroundClass(artBackground(parts.art)) + "\">");
    if (fine) {
        ArtDrawing drawing = startArt(out, parts.art.width);
        fine = draw(drawing) && endArt(drawing);
    }
    fine = fine && put(out, "</pre></div>\n") && (!parts.tables || putTables(*parts.tables, out)) &&
           put(out, "</main>\n</body>\n</html>\n");
    return fine && flushRendering(out);
}

}  // namespace brennik::page

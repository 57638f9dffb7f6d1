// SPDX-License-Identifier: MIT
// Rendering of the three bulletin formats. Each format is read as a stream of
// tokens (characters, line ends, screen clears, colours, cursor controls), so
// that the terminal and the web page obey exactly the same things and nothing
// else: a bulletin file cannot send the SysOp's terminal a query, a title, a
// mode change or a string. Tokens are drawn as they are read, never gathered,
// and every rendering goes through one bounded output.

#include "view/bulletin_view.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <vector>

#include "core/cp437.hpp"
#include "core/pc_colours.hpp"

namespace brennik::view {

namespace {

enum class Kind { Character, CarriageReturn, LineFeed, ClearScreen, Sgr, PcAttribute, CursorControl };

struct Token {
    Kind kind;
    std::uint8_t byte = 0;   // Character: the byte; PcAttribute: the attribute
    std::string_view code;   // Sgr, CursorControl: the sequence as written
};

Token token(Kind kind, std::uint8_t byte = 0, std::string_view code = {}) { return Token{kind, byte, code}; }

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::size_t kFlushAt = 1u << 16;

std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// ---- The bounded output -----------------------------------------------------

bool put(ViewOutput& out, std::string_view text) {
    if (out.overflowed || out.failed) return false;
    out.lines += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    out.bytes += text.size();
    if (out.bytes > kMostBytes || out.lines > kMostLines) {
        out.overflowed = true;
        return false;
    }
    out.text += text;
    if (out.fd >= 0 && out.text.size() >= kFlushAt) return flushView(out);
    return true;
}

// ---- Reading the formats ----------------------------------------------------

// A CSI sequence as ECMA-48 has it: ESC "[", parameter bytes, intermediate
// bytes, one final byte. Gives its length, or 0 when it is cut short or
// malformed (then its bytes are shown as characters).
std::size_t csiLength(std::span<const std::uint8_t> content, std::size_t at) {
    if (at + 1 >= content.size() || content[at] != kEscape || content[at + 1] != '[') return 0;
    std::size_t i = at + 2;
    while (i < content.size() && content[i] >= 0x30 && content[i] <= 0x3F) ++i;
    while (i < content.size() && content[i] >= 0x20 && content[i] <= 0x2F) ++i;
    if (i < content.size() && content[i] >= 0x40 && content[i] <= 0x7E) return i - at + 1;
    return 0;
}

// What a CSI sequence is: kept (colours, cursor, erasing) or dropped.
std::optional<Token> classifyCsi(std::string_view code) {
    std::string_view parameters = code.substr(2, code.size() - 3);
    char final = code.back();
    for (char c : parameters)
        if (!((c >= '0' && c <= '9') || c == ';')) return std::nullopt;  // private or intermediate bytes
    if (final == 'm') return token(Kind::Sgr, 0, code);
    if (final == 'J') {
        if (parameters == "2") return token(Kind::ClearScreen, 0, code);
        if (parameters.empty() || parameters == "0" || parameters == "1") return token(Kind::CursorControl, 0, code);
        return std::nullopt;  // 3: the terminal's scrollback
    }
    if (final == 'K') {
        if (parameters.empty() || parameters == "0" || parameters == "1" || parameters == "2")
            return token(Kind::CursorControl, 0, code);
        return std::nullopt;
    }
    if (std::string_view("HfABCDsu").find(final) != std::string_view::npos) return token(Kind::CursorControl, 0, code);
    return std::nullopt;
}

// The end of an escape string (OSC, DCS, SOS, PM, APC) that starts at `at`:
// past its BEL or ESC "\", or the end of the file.
std::size_t stringEnd(std::span<const std::uint8_t> content, std::size_t at) {
    for (std::size_t i = at + 2; i < content.size(); ++i) {
        if (content[i] == 0x07) return i + 1;
        if (content[i] == kEscape && i + 1 < content.size() && content[i + 1] == '\\') return i + 2;
    }
    return content.size();
}

Token plainByte(std::uint8_t byte) {
    if (byte == '\r') return token(Kind::CarriageReturn);
    if (byte == '\n') return token(Kind::LineFeed);
    return token(Kind::Character, byte);
}

// Hands every token of the content to visit, in order, until visit gives false.
template <typename Visit>
bool forEachToken(std::span<const std::uint8_t> content, Format format, Visit&& visit) {
    for (std::size_t i = 0; i < content.size(); ++i) {
        std::uint8_t byte = content[i];
        if (format == Format::Ansi && byte == kEscape && i + 1 < content.size()) {
            std::uint8_t next = content[i + 1];
            if (std::size_t length = csiLength(content, i)) {
                if (auto kept = classifyCsi(textOf(content.subspan(i, length))))
                    if (!visit(*kept)) return false;
                i += length - 1;
                continue;
            }
            if (next == 'P' || next == 'X' || next == ']' || next == '^' || next == '_') {
                i = stringEnd(content, i) - 1;
                continue;
            }
            if (next >= 0x40 && next <= 0x5F && next != '[') {
                ++i;  // another C1 control in its 7-bit form
                continue;
            }
        } else if (format == Format::Avatar) {
            if (byte == 0x0C) {
                if (!visit(token(Kind::ClearScreen))) return false;
                continue;
            }
            if (byte == 0x16 && i + 2 < content.size() && content[i + 1] == 0x01) {
                if (!visit(token(Kind::PcAttribute, content[i + 2]))) return false;
                i += 2;
                continue;
            }
            if (byte == 0x19 && i + 2 < content.size()) {
                // Drawn one by one: three bytes may claim 255 characters.
                for (unsigned n = 0; n < content[i + 2]; ++n)
                    if (!visit(plainByte(content[i + 1]))) return false;
                i += 2;
                continue;
            }
        }
        if (!visit(plainByte(byte))) return false;
    }
    return true;
}

std::string attributeCode(std::uint8_t attribute) {
    unsigned foreground = attribute & 0x0Fu, background = (attribute >> 4) & 0x07u;
    std::string code = "\x1B[0;";
    if (foreground >= 8) code += "1;";
    if (attribute & 0x80) code += "5;";
    code += std::to_string(30 + kAnsiColourOfPc[foreground & 7u]) + ";" +
            std::to_string(40 + kAnsiColourOfPc[background]) + "m";
    return code;
}

// ---- The web page -----------------------------------------------------------

constexpr std::array<std::string_view, 16> kPcColours = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// What a terminal does with the colours: the PC colours of the text and
// its background, and the attributes a page can show.
struct Look {
    unsigned foreground = 7, background = 0;
    bool hidden = false, struck = false;
    bool operator==(const Look&) const = default;
};

unsigned pcOfAnsi(unsigned ansi) {
    for (unsigned pc = 0; pc < 8; ++pc)
        if (static_cast<unsigned>(kAnsiColourOfPc[pc]) == ansi) return pc;
    return 7;
}

void applySgr(Look& look, std::string_view code) {
    std::string_view parameters = code.substr(2, code.size() - 3);
    bool bright = look.foreground >= 8;
    unsigned colour = look.foreground & 7u;
    std::size_t start = 0;
    while (start <= parameters.size()) {
        std::size_t end = parameters.find(';', start);
        if (end == std::string_view::npos) end = parameters.size();
        unsigned n = 0;
        for (char c : parameters.substr(start, end - start)) n = std::min(n * 10 + static_cast<unsigned>(c - '0'), 1000u);
        if (n == 0) {
            look = Look{};
            bright = false;
            colour = 7;
        } else if (n == 1) {
            bright = true;
        } else if (n == 22) {
            bright = false;
        } else if (n == 8) {
            look.hidden = true;
        } else if (n == 28) {
            look.hidden = false;
        } else if (n == 9) {
            look.struck = true;
        } else if (n == 29) {
            look.struck = false;
        } else if (n >= 30 && n <= 37) {
            colour = pcOfAnsi(n - 30);
        } else if (n == 39) {
            colour = 7;
        } else if (n >= 40 && n <= 47) {
            look.background = pcOfAnsi(n - 40);
        } else if (n == 49) {
            look.background = 0;
        }
        start = end + 1;
    }
    look.foreground = colour + (bright ? 8u : 0u);
}

std::string classesOf(const Look& look) {
    std::string classes = "f" + std::to_string(look.foreground) + " b" + std::to_string(look.background);
    if (look.hidden) classes += " h";
    if (look.struck) classes += " s";
    return classes;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// Code page 437 text as escaped UTF-8.
std::string shown(std::string_view cp437Text) {
    std::string text;
    for (char c : cp437Text) text += cp437::glyph(static_cast<std::uint8_t>(c));
    return escaped(text);
}

// The lines of characters a bulletin draws, in code page 437, as a plain
// rendering would show them. Bounded as the output is.
std::optional<std::vector<std::string>> textLinesOf(std::span<const std::uint8_t> content, Format format) {
    std::vector<std::string> lines(1);
    std::uint64_t bytes = 0;
    bool within = forEachToken(content, format, [&](const Token& token) {
        if (token.kind == Kind::LineFeed) {
            lines.emplace_back();
            return lines.size() <= kMostLines;
        }
        if (token.kind == Kind::Character) {
            lines.back() += static_cast<char>(token.byte);
            return ++bytes <= kMostBytes;
        }
        return true;
    });
    if (!within) return std::nullopt;
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

std::string_view trimmed(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// What a Brennik bulletin's grid holds: its title and, per body row, the three
// cells (empty where a column has run out).
struct Rankings {
    std::string title;
    std::vector<std::array<std::string, 3>> rows;
};

constexpr std::size_t kGridWidth = 79;
constexpr std::array<std::size_t, 4> kBars = {0, 24, 51, 78};

bool framedLine(const std::string& line, char left, char right) {
    return line.size() == kGridWidth && line.front() == left && line.back() == right;
}

std::optional<Rankings> rankingsOf(const std::vector<std::string>& lines) {
    constexpr std::string_view kHeader = "\xD5\xCD" "Brennik v3.0";
    if (lines.size() < 8 || lines[0].substr(0, kHeader.size()) != kHeader || !framedLine(lines[1], '\xB3', '\xB3') ||
        !framedLine(lines[2], '\xC6', '\xB5') || !framedLine(lines[4], '\xC3', '\xB4'))
        return std::nullopt;
    Rankings rankings;
    rankings.title = std::string(trimmed(std::string_view(lines[1]).substr(1, kGridWidth - 2)));
    for (std::size_t at = 5; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (framedLine(line, '\xD4', '\xBE')) return rankings;
        if (!framedLine(line, '\xB3', '\xB3') || line[kBars[1]] != '\xB3' || line[kBars[2]] != '\xB3')
            return std::nullopt;
        std::array<std::string, 3>& row = rankings.rows.emplace_back();
        for (std::size_t column = 0; column < 3; ++column) {
            std::string_view cell = std::string_view(line).substr(kBars[column] + 1, kBars[column + 1] - kBars[column] - 1);
            if (cell.find_first_not_of('.') != std::string_view::npos) row[column] = std::string(trimmed(cell));
        }
    }
    return std::nullopt;
}

std::string pageStyle() {
    std::string style =
        "html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }\n"
        "body { margin: 0; background: #000000; color: #ffffff;\n"
        "       font-family: system-ui, -apple-system, \"Segoe UI\", Roboto, sans-serif; }\n"
        "main { padding: 8px; }\n"
        "h1 { font-size: 1.25rem; margin: 0 0 8px; }\n"
        // 80 columns of a monospace font are at most 48.5 em wide: the art
        // takes the window's width, up to 16 px characters.
        ".art { overflow: hidden; }\n"
        ".art pre { margin: 0; display: inline-block; color: #aaaaaa;\n"
        "      font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Menlo, Consolas, monospace;\n"
        "      font-size: min(16px, calc((100vw - 16px) / 49)); line-height: 1.2; }\n"
        ".h { color: transparent !important; }\n"
        ".s { text-decoration: line-through; }\n"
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
    for (std::size_t i = 0; i < kPcColours.size(); ++i) {
        style += ".f" + std::to_string(i) + " { color: " + std::string(kPcColours[i]) + "; }\n";
        if (i < 8) style += ".b" + std::to_string(i) + " { background: " + std::string(kPcColours[i]) + "; }\n";
    }
    return style;
}

std::string rankingsTable(const Rankings& rankings, std::string_view caption) {
    std::string table = "<div class=\"rankings\"><table>\n<caption>" + std::string(caption) +
                        "</caption>\n<thead><tr><th scope=\"col\">Rank</th><th scope=\"col\">Callers</th>"
                        "<th scope=\"col\">Downloaders</th><th scope=\"col\">Uploaders</th></tr></thead>\n<tbody>\n";
    for (std::size_t rank = 0; rank < rankings.rows.size(); ++rank) {
        table += "<tr><th scope=\"row\">" + std::to_string(rank + 1) + "</th>";
        for (const std::string& cell : rankings.rows[rank]) table += "<td>" + shown(cell) + "</td>";
        table += "</tr>\n";
    }
    return table + "</tbody>\n</table></div>\n";
}

// What a look becomes after a token: colours and attributes change it.
void follow(Look& look, const Token& token) {
    if (token.kind == Kind::Sgr) applySgr(look, token.code);
    if (token.kind == Kind::PcAttribute) look = Look{token.byte & 0x0Fu, (token.byte >> 4) & 0x07u, false, false};
}

// The background most characters are drawn on: the art's own, which also
// fills the gaps between its lines.
unsigned dominantBackground(std::span<const std::uint8_t> content, Format format) {
    std::array<std::uint64_t, 8> drawn{};
    Look look;
    forEachToken(content, format, [&](const Token& token) {
        follow(look, token);
        if (token.kind == Kind::Character) ++drawn[look.background];
        return true;
    });
    return static_cast<unsigned>(std::max_element(drawn.begin(), drawn.end()) - drawn.begin());
}

// The art: one span per run of a look, every line padded to the widest in the
// look its end has, so that a coloured background is as wide as the frame.
bool putArt(std::span<const std::uint8_t> content, Format format, std::size_t width, ViewOutput& out) {
    Look look;
    bool open = false;
    std::size_t column = 0;
    auto openSpan = [&] {
        if (open) return true;
        open = true;
        return put(out, "<span class=\"" + classesOf(look) + "\">");
    };
    auto change = [&](const Look& next) {
        if (next == look) return true;
        bool fine = !open || put(out, "</span>");
        open = false;
        look = next;
        return fine;
    };
    auto endLine = [&] {
        if (column < width && (!openSpan() || !put(out, std::string(width - column, ' ')))) return false;
        column = 0;
        return put(out, "\n");
    };
    bool within = forEachToken(content, format, [&](const Token& token) {
        switch (token.kind) {
            case Kind::Character:
                ++column;
                return openSpan() && put(out, escaped(cp437::glyph(token.byte)));
            case Kind::LineFeed: return endLine();
            case Kind::Sgr:
            case Kind::PcAttribute: {
                Look next = look;
                follow(next, token);
                return change(next);
            }
            case Kind::CarriageReturn:
            case Kind::ClearScreen:
            case Kind::CursorControl: return true;
        }
        return true;
    });
    if (within && column > 0) within = endLine();
    return within && (!open || put(out, "</span>"));
}

}  // namespace

bool flushView(ViewOutput& out) {
    if (out.fd < 0 || out.failed) return !out.failed;
    std::size_t done = 0;
    while (done < out.text.size()) {
        ssize_t wrote = ::write(out.fd, out.text.data() + done, out.text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            out.failed = true;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    out.text.clear();
    return true;
}

Format formatFor(std::string_view fileName, std::span<const std::uint8_t> content) {
    auto endsWith = [&](std::string_view extension) {
        if (fileName.size() < extension.size()) return false;
        std::string_view tail = fileName.substr(fileName.size() - extension.size());
        for (std::size_t i = 0; i < tail.size(); ++i)
            if ((tail[i] | 0x20) != (extension[i] | 0x20)) return false;
        return true;
    };
    if (endsWith(".ANS")) return Format::Ansi;
    if (endsWith(".BBS")) return Format::Avatar;
    if (endsWith(".ASC")) return Format::Plain;
    if (!content.empty() && content[0] == 0x0C) return Format::Avatar;
    for (std::size_t i = 0; i < content.size(); ++i)
        if (csiLength(content, i) > 0) return Format::Ansi;
    return Format::Plain;
}

bool renderBulletin(std::span<const std::uint8_t> content, Format format, bool clearScreen, ViewOutput& out) {
    bool within = forEachToken(content, format, [&](const Token& token) {
        switch (token.kind) {
            case Kind::Character: return put(out, cp437::glyph(token.byte));
            case Kind::CarriageReturn: return put(out, "\r");
            case Kind::LineFeed: return put(out, "\n");
            // xterm and tmux leave the cursor where it was; ANSI.SYS homes it.
            case Kind::ClearScreen: return !clearScreen || put(out, "\x1B[2J\x1B[H");
            case Kind::Sgr:
            case Kind::CursorControl: return put(out, token.code);
            case Kind::PcAttribute: return put(out, attributeCode(token.byte));
        }
        return true;
    });
    if (within && format != Format::Plain) within = put(out, "\x1B[0m");
    return within && flushView(out);
}

std::string renderBulletin(std::span<const std::uint8_t> content, Format format, bool clearScreen) {
    ViewOutput out;
    renderBulletin(content, format, clearScreen, out);
    return out.text;
}

bool renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName,
                    ViewOutput& out) {
    auto lines = textLinesOf(content, format);
    if (!lines) {
        out.overflowed = true;
        return false;
    }
    std::size_t width = 0;
    for (const std::string& line : *lines) width = std::max(width, line.size());
    std::optional<Rankings> rankings = rankingsOf(*lines);
    std::string title = rankings && !rankings->title.empty() ? shown(rankings->title) : escaped(fileName);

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

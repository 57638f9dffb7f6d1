// Rendering of the three bulletin formats. Each format is first read into a
// stream of tokens (characters, line ends, screen clears, colours, cursor
// controls), so that the terminal and the web page obey exactly the same
// things and nothing else: a bulletin file cannot send the SysOp's terminal
// a query, a title, a mode change or a string.

#include "view/bulletin_view.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/pc_colours.hpp"
#include "cp437/cp437.hpp"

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

std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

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

void plainByte(std::vector<Token>& tokens, std::uint8_t byte) {
    if (byte == '\r') tokens.push_back(token(Kind::CarriageReturn));
    else if (byte == '\n') tokens.push_back(token(Kind::LineFeed));
    else tokens.push_back(token(Kind::Character, byte));
}

std::vector<Token> tokensOf(std::span<const std::uint8_t> content, Format format) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < content.size(); ++i) {
        std::uint8_t byte = content[i];
        if (format == Format::Ansi && byte == kEscape && i + 1 < content.size()) {
            std::uint8_t next = content[i + 1];
            if (std::size_t length = csiLength(content, i)) {
                if (auto kept = classifyCsi(textOf(content.subspan(i, length)))) tokens.push_back(*kept);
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
                tokens.push_back(token(Kind::ClearScreen));
                continue;
            }
            if (byte == 0x16 && i + 2 < content.size() && content[i + 1] == 0x01) {
                tokens.push_back(token(Kind::PcAttribute, content[i + 2]));
                i += 2;
                continue;
            }
            if (byte == 0x19 && i + 2 < content.size()) {
                for (unsigned n = 0; n < content[i + 2]; ++n) plainByte(tokens, content[i + 1]);
                i += 2;
                continue;
            }
        }
        plainByte(tokens, byte);
    }
    return tokens;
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

void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
}

std::string pageStyle() {
    std::string style =
        "body { margin: 0; background: #000000; }\n"
        "pre { margin: 0; padding: 8px; display: inline-block; background: #000000; color: #aaaaaa;\n"
        "      font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Menlo, Consolas, monospace;\n"
        "      font-size: 16px; line-height: normal; }\n"
        ".h { color: transparent !important; }\n"
        ".s { text-decoration: line-through; }\n";
    for (std::size_t i = 0; i < kPcColours.size(); ++i) {
        style += ".f" + std::to_string(i) + " { color: " + std::string(kPcColours[i]) + "; }\n";
        if (i < 8) style += ".b" + std::to_string(i) + " { background: " + std::string(kPcColours[i]) + "; }\n";
    }
    return style;
}

}  // namespace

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

std::string renderBulletin(std::span<const std::uint8_t> content, Format format, bool clearScreen) {
    std::string out;
    out.reserve(content.size() * 2);
    for (const Token& token : tokensOf(content, format)) {
        switch (token.kind) {
            case Kind::Character: out += cp437::glyph(token.byte); break;
            case Kind::CarriageReturn: out += '\r'; break;
            case Kind::LineFeed: out += '\n'; break;
            // xterm and tmux leave the cursor where it was; ANSI.SYS homes it.
            case Kind::ClearScreen:
                if (clearScreen) out += "\x1B[2J\x1B[H";
                break;
            case Kind::Sgr:
            case Kind::CursorControl: out += token.code; break;
            case Kind::PcAttribute: out += attributeCode(token.byte); break;
        }
    }
    if (format != Format::Plain) out += "\x1B[0m";
    return out;
}

std::string renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view title) {
    std::string body;
    Look look;
    bool open = false;
    auto put = [&](std::string_view text) {
        if (!open) {
            body += "<span class=\"" + classesOf(look) + "\">";
            open = true;
        }
        appendEscaped(body, text);
    };
    auto change = [&](const Look& next) {
        if (next == look) return;
        if (open) body += "</span>";
        open = false;
        look = next;
    };
    for (const Token& token : tokensOf(content, format)) {
        switch (token.kind) {
            case Kind::Character: put(cp437::glyph(token.byte)); break;
            case Kind::LineFeed: put("\n"); break;
            case Kind::Sgr: {
                Look next = look;
                applySgr(next, token.code);
                change(next);
                break;
            }
            case Kind::PcAttribute:
                change(Look{token.byte & 0x0Fu, (token.byte >> 4) & 0x07u, false, false});
                break;
            case Kind::CarriageReturn:
            case Kind::ClearScreen:
            case Kind::CursorControl: break;
        }
    }
    if (open) body += "</span>";

    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    appendEscaped(page, title);
    page += "</title>\n<style>\n" + pageStyle() + "</style>\n</head>\n<body>\n<pre>" + body + "</pre>\n</body>\n</html>\n";
    return page;
}

}  // namespace brennik::view

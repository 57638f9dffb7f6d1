// Rendering of the three bulletin formats for a UTF-8 terminal. Only what a
// caller's terminal would obey is obeyed: CR and LF in every format, CSI
// sequences in .ANS, the form feed, attribute and repeat codes in .BBS.
// Everything else is shown as its code page 437 glyph, so nothing in a file
// can send other commands to the SysOp's terminal.

#include "view/bulletin_view.hpp"

#include "config/pc_colours.hpp"

#include <array>

namespace brennik::view {

namespace {

constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

// PC colour numbers count blue as bit 0, ANSI ones red.

void putCharacter(std::string& out, std::uint8_t byte) {
    if (byte == '\r' || byte == '\n')
        out += static_cast<char>(byte);
    else
        out += kGlyphs[byte];
}

// ESC "[", parameters, one final character: the length, or 0 when the bytes
// from `at` are no such sequence.
std::size_t csiLength(std::span<const std::uint8_t> content, std::size_t at) {
    if (at + 1 >= content.size() || content[at] != 0x1B || content[at + 1] != '[') return 0;
    for (std::size_t i = at + 2; i < content.size(); ++i) {
        std::uint8_t c = content[i];
        if ((c >= '0' && c <= '9') || c == ';' || c == '?') continue;
        if (c >= 0x40 && c <= 0x7E) return i - at + 1;
        return 0;
    }
    return 0;  // cut short
}

std::string attributeCode(std::uint8_t attribute) {
    unsigned foreground = attribute & 0x0Fu, background = (attribute >> 4) & 0x07u;
    std::string code = "\x1B[0;";
    if (foreground >= 8) code += "1;";
    if (attribute & 0x80) code += "5;";
    code += std::to_string(30 + kAnsiColourOfPc[foreground & 7u]) + ";" + std::to_string(40 + kAnsiColourOfPc[background]) + "m";
    return code;
}

}  // namespace

std::string_view cp437Glyph(std::uint8_t byte) { return kGlyphs[byte]; }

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
    for (std::size_t i = 0; i < content.size(); ++i) {
        std::uint8_t byte = content[i];
        if (format == Format::Ansi) {
            if (std::size_t length = csiLength(content, i)) {
                std::string_view code(reinterpret_cast<const char*>(content.data() + i), length);
                if (clearScreen || code != "\x1B[2J") out += code;
                i += length - 1;
                continue;
            }
        } else if (format == Format::Avatar) {
            if (byte == 0x0C) {
                if (clearScreen) out += "\x1B[2J\x1B[H";
                continue;
            }
            if (byte == 0x16 && i + 2 < content.size() && content[i + 1] == 0x01) {
                out += attributeCode(content[i + 2]);
                i += 2;
                continue;
            }
            if (byte == 0x19 && i + 2 < content.size()) {
                for (unsigned n = 0; n < content[i + 2]; ++n) putCharacter(out, content[i + 1]);
                i += 2;
                continue;
            }
        }
        putCharacter(out, byte);
    }
    if (format != Format::Plain) out += "\x1B[0m";
    return out;
}

}  // namespace brennik::view

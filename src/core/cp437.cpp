// SPDX-License-Identifier: MIT
// Code page 437, the PC's character set that bulletins are written in, and
// the Unicode characters it shows as, both ways; and UTF-8 read strictly, as
// control files written in today's editors and the record builder's
// descriptions come.

#include "core/cp437.hpp"

#include <array>

namespace brennik::cp437 {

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

// The upper half as code points, for the way back, from its glyphs (each of
// two or three bytes of UTF-8).
std::array<char32_t, 128> upperHalf() {
    std::array<char32_t, 128> upper{};
    for (std::size_t i = 0; i < upper.size(); ++i) {
        std::string_view glyph = kGlyphs[0x80 + i];
        std::size_t at = 0;
        upper[i] = *nextUtf8(glyph, at);
    }
    return upper;
}

const std::array<char32_t, 128> kUpper = upperHalf();

}  // namespace

std::string_view glyph(std::uint8_t byte) { return kGlyphs[byte]; }

std::optional<std::uint8_t> byteOf(char32_t character) {
    if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
    for (std::size_t i = 0; i < kUpper.size(); ++i)
        if (kUpper[i] == character) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char first = byte(i++);
    if (first < 0x80) return char32_t{first};
    std::size_t length = first >= 0xC2 && first <= 0xDF ? 2 : first >= 0xE0 && first <= 0xEF ? 3
                         : first >= 0xF0 && first <= 0xF4 ? 4 : 0;
    if (length == 0) return std::nullopt;
    // The second byte's range rules out overlong forms, surrogates and
    // anything above U+10FFFF.
    unsigned char low = first == 0xE0 ? 0xA0 : first == 0xF0 ? 0x90 : 0x80;
    unsigned char high = first == 0xED ? 0x9F : first == 0xF4 ? 0x8F : 0xBF;
    char32_t character = first & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k, ++i) {
        if (i >= text.size()) return std::nullopt;
        unsigned char next = byte(i);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return std::nullopt;
        character = (character << 6) | (next & 0x3Fu);
    }
    return character;
}

std::string fromUtf8(std::string_view text) {
    std::string converted;
    for (std::size_t i = 0; i < text.size();) {
        auto character = nextUtf8(text, i);
        if (character && *character < 0x80) {
            converted += static_cast<char>(*character);
            continue;
        }
        // What is not ASCII has its byte in the upper half, or none.
        auto byte = character ? byteOf(*character) : std::nullopt;
        converted += byte ? static_cast<char>(*byte) : '?';
    }
    return converted;
}

}  // namespace brennik::cp437

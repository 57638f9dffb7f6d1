// Code page 437, the PC's character set that bulletins are written in, and
// the Unicode characters it shows as.

#include "cp437/cp437.hpp"

#include <array>

namespace brennik::cp437 {

namespace {

// Maps a byte to the UTF-8 text of its character by direct index, and a character back to its byte
// by searching a decoded copy of the upper half, so both directions rest on this one table. An
// entry's position is its byte value, so entries must keep their order.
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

// The same table as code points, for the way back; built once from the glyphs.
char32_t decodeOne(std::string_view utf8) {
    auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i])); };
    if (utf8.size() == 1) return byte(0);
    // "é" is C3 A9: 0x03 << 6 | 0x29 gives U+00E9.
    if (utf8.size() == 2) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    // Every other length is read as three bytes, so a glyph added to the table must be one to
    // three bytes long.
    return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

}  // namespace

// A byte cannot index past 256 entries, and the view points at a literal, so it stays valid.
std::string_view glyph(std::uint8_t byte) { return kGlyphs[byte]; }

std::optional<std::uint8_t> byteOf(char32_t character) {
    // 0x7F is left out because that byte shows as "⌂".
    if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
    // Decoded on the first call that gets here, then reused.
    static const std::array<char32_t, 128> kUpper = [] {
        std::array<char32_t, 128> upper{};
        for (std::size_t i = 0; i < upper.size(); ++i) upper[i] = decodeOne(kGlyphs[0x80 + i]);
        return upper;
    }();
    // "░" (U+2591) is found at index 0x30 and gives 0xB0.
    for (std::size_t i = 0; i < kUpper.size(); ++i)
        if (kUpper[i] == character) return static_cast<std::uint8_t>(0x80 + i);
    // Glyphs of bytes 0x01 to 0x1F, such as "☺", end here too: they have no way back.
    return std::nullopt;
}

}  // namespace brennik::cp437

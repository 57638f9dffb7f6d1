#pragma once

// Turns a bulletin into what a caller's terminal shows, for a modern UTF-8
// terminal: code page 437 becomes UTF-8, ANSI colour codes pass through, and
// AVATAR codes become the ANSI codes of the same colours.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brennik::view {

enum class Format { Plain, Ansi, Avatar };

// By the extension (.ASC, .ANS, .BBS in any case), else by the content.
Format formatFor(std::string_view fileName, std::span<const std::uint8_t> content);

// The UTF-8 text of one code page 437 character; control characters and
// 0x7F as their glyphs.
std::string_view cp437Glyph(std::uint8_t byte);

// The whole bulletin, ready for the terminal. Codes that are unknown or cut
// short are shown as the characters they stand as; colours are reset at the
// end of a coloured rendering. Without clearScreen the bulletin's own screen
// clears (ESC[2J, the AVATAR form feed) are left out, so that it shows below
// what the terminal holds.
std::string renderBulletin(std::span<const std::uint8_t> content, Format format, bool clearScreen = true);

}  // namespace brennik::view

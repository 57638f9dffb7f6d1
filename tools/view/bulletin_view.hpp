#pragma once

// Turns a bulletin into what a caller's terminal shows, for a modern UTF-8
// terminal or a web page: code page 437 becomes UTF-8, the colour codes of
// an .ANS and the AVATAR codes of a .BBS become colours. A bulletin is outside
// input, so only what a bulletin needs to be seen is obeyed: colours and
// attributes, cursor positioning and erasing. Every other control sequence,
// string (OSC, DCS, ...) and C1 control is dropped, and every other byte is
// shown as its code page 437 glyph.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brennik::view {

enum class Format { Plain, Ansi, Avatar };

// By the extension (.ASC, .ANS, .BBS in any case), else by the content.
Format formatFor(std::string_view fileName, std::span<const std::uint8_t> content);

// The whole bulletin, ready for the terminal. Codes that are cut short are
// shown as the characters they stand as; colours are reset at the end of a
// coloured rendering. A screen clear also homes the cursor, as on the BBS
// terminals callers use. Without clearScreen the bulletin's own screen clears
// (ESC[2J, the AVATAR form feed) are left out, so that it shows below what the
// terminal holds.
std::string renderBulletin(std::span<const std::uint8_t> content, Format format, bool clearScreen = true);

// One self-contained HTML page of the bulletin, for the board's web site: the
// characters in a monospace grid, each run of one colour a span whose classes
// name its PC colours ("f" and the foreground 0-15, "b" and the background
// 0-7), the 16 PC colours as CSS, nothing fetched from elsewhere. Cursor moves
// are not followed: a bulletin is drawn line by line.
std::string renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view title);

}  // namespace brennik::view

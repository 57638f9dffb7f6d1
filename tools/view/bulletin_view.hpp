// SPDX-License-Identifier: MIT
#pragma once

// Turns a bulletin into what a caller's terminal shows, for a modern UTF-8
// terminal or a web page: code page 437 becomes UTF-8, the colour codes of
// an .ANS and the AVATAR codes of a .BBS become colours. A bulletin is outside
// input, so only what a bulletin needs to be seen is obeyed: colours and
// attributes, cursor positioning and erasing. Every other control sequence,
// string (OSC, DCS, ...) and C1 control is dropped, and every other byte is
// shown as its code page 437 glyph. What a file may claim (a repeat code
// draws 255 characters from 3 bytes) is drawn as it goes, and the output is
// bounded: a rendering that would pass the bounds stops there.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brennik::view {

enum class Format { Plain, Ansi, Avatar };

// By the extension (.ASC, .ANS, .BBS in any case), else by the content.
Format formatFor(std::string_view fileName, std::span<const std::uint8_t> content);

// The most a rendering may write: far above any bulletin (64,000 rows of ANSI
// are under 10 MB and 64,008 lines).
inline constexpr std::uint64_t kMostBytes = 64u << 20;
inline constexpr std::uint64_t kMostLines = 100'000;

// Where a rendering goes: written to the descriptor in blocks as it grows, or
// kept whole in text without one.
struct ViewOutput {
    int fd = -1;
    std::string text;
    std::uint64_t bytes = 0, lines = 0;
    bool overflowed = false;  // the bounds were reached: the rendering stopped
    bool failed = false;      // a write to the descriptor failed
};

// Writes what is left in the buffer; false when any write failed.
bool flushView(ViewOutput& out);

// The whole bulletin, ready for the terminal. Codes that are cut short are
// shown as the characters they stand as; colours are reset at the end of a
// coloured rendering. A screen clear also homes the cursor, as on the BBS
// terminals callers use. Without clearScreen the bulletin's own screen clears
// (ESC[2J, the AVATAR form feed) are left out, so that it shows below what the
// terminal holds. False when the output overflowed or could not be written.
bool renderBulletin(std::span<const std::uint8_t> content, Format format, bool clearScreen, ViewOutput& out);
std::string renderBulletin(std::span<const std::uint8_t> content, Format format, bool clearScreen = true);

// One self-contained HTML page of the bulletin, for the board's web site: the
// art in a monospace grid scaled to the window's width, each run of one colour
// a span whose classes name its PC colours ("f" and the foreground 0-15, "b"
// and the background 0-7), nothing fetched from elsewhere. Cursor moves are not
// followed: a bulletin is drawn line by line, each line as wide as the widest.
// For a Brennik bulletin the page is titled by the bulletin's title and the
// rankings are also a table, which is what assistive technology reads and
// what a narrow screen shows; the art is hidden from assistive technology.
// Another file is titled by its name. False as for renderBulletin.
bool renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName,
                    ViewOutput& out);
std::string renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName);

}  // namespace brennik::view

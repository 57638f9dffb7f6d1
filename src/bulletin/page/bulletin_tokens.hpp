// SPDX-License-Identifier: MIT
#pragma once

// A bulletin read as what a caller's terminal obeys in it: a stream of
// tokens (characters, line ends, screen clears, colours, cursor controls).
// A bulletin is outside input, so only what a bulletin needs to be seen is a
// token: colours and attributes, cursor positioning and erasing. Every other
// control sequence, string (OSC, DCS, ...) and C1 control is dropped, and
// every other byte is a character, shown as its code page 437 glyph. A repeat
// code is read one character at a time: three bytes may claim 255.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brennik::page {

enum class Format { Plain, Ansi, Avatar };

// By the extension (.ASC, .ANS, .BBS in any case), else by the content.
Format formatFor(std::string_view fileName, std::span<const std::uint8_t> content);

enum class TokenKind { Character, CarriageReturn, LineFeed, ClearScreen, Sgr, PcAttribute, CursorControl };

struct Token {
    TokenKind kind = TokenKind::Character;
    std::uint8_t byte = 0;   // Character: the byte; PcAttribute: the attribute
    std::string_view code;   // Sgr, CursorControl: the sequence as written
};

// Where the reading of a bulletin stands. The content must outlive it: the
// codes of tokens point into it.
struct TokenReader {
    std::span<const std::uint8_t> content;
    Format format = Format::Plain;
    std::size_t at = 0;
    std::uint8_t repeated = 0;  // the byte a repeat code is drawing
    unsigned repeatsLeft = 0;
};

TokenReader readTokens(std::span<const std::uint8_t> content, Format format);

// The next token, or nothing at the end of the content.
std::optional<Token> nextToken(TokenReader& reader);

}  // namespace brennik::page

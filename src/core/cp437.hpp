// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brennik::cp437 {

// Code page 437, the PC's character set that bulletins and user names are
// written in, and the Unicode characters it shows as: the one table of it,
// for the program, the viewer and the record builder.

// The UTF-8 text of one code page 437 character: every byte has a printable
// glyph (control characters and 0x7F as the glyphs a PC shows for them), so a
// text in these glyphs can send nothing to a terminal but characters.
std::string_view glyph(std::uint8_t byte);

// The code page 437 byte that shows a Unicode character: ASCII as itself,
// other characters by the upper half of the page. Nothing for a character the
// page does not have.
std::optional<std::uint8_t> byteOf(char32_t character);

// One character of UTF-8 text at i, which is moved past it; nothing when the
// bytes there are not UTF-8 (overlong forms and surrogates included), and then
// i is moved past the bytes that began to form one.
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& i);

// UTF-8 text in code page 437: ASCII as it is, a character the page's upper
// half has as its byte, anything else (another character, bytes that are not
// UTF-8) as "?".
std::string fromUtf8(std::string_view text);

}  // namespace brennik::cp437

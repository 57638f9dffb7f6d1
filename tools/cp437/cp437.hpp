#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brennik::cp437 {

// The UTF-8 text of one code page 437 character: every byte has a printable
// glyph (control characters and 0x7F as the glyphs a PC shows for them), so a
// text in these glyphs can send nothing to a terminal but characters.
std::string_view glyph(std::uint8_t byte);

// The code page 437 byte that shows a Unicode character: ASCII as itself,
// other characters by the upper half of the page. Nothing for a character the
// page does not have.
std::optional<std::uint8_t> byteOf(char32_t character);

}  // namespace brennik::cp437

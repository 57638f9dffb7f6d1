// SPDX-License-Identifier: MIT
#pragma once

// A bulletin as a modern UTF-8 terminal shows it to the SysOp: code page 437
// as UTF-8, the colour codes of an .ANS passed through, the AVATAR codes of a
// .BBS turned into ANSI colours.

#include <cstdint>
#include <span>
#include <string>

#include "bulletin/page/bulletin_tokens.hpp"
#include "bulletin/page/rendering_output.hpp"

namespace brennik::view {

// The whole bulletin, ready for the terminal. Codes that are cut short are
// shown as the characters they stand as; colours are reset at the end of a
// coloured rendering. A screen clear also homes the cursor, as on the BBS
// terminals callers use. Without clearScreen the bulletin's own screen clears
// (ESC[2J, the AVATAR form feed) are left out, so that it shows below what the
// terminal holds. False when the output overflowed or could not be written.
bool renderBulletin(std::span<const std::uint8_t> content, page::Format format, bool clearScreen,
                    page::RenderingOutput& out);
std::string renderBulletin(std::span<const std::uint8_t> content, page::Format format, bool clearScreen = true);

}  // namespace brennik::view

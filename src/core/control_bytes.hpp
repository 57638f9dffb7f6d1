// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brennik {

// Callers pick their names and other accounts may write the board's files, so
// text from outside is never put on a terminal or into a bulletin as it came:
// a control byte (0x00 to 0x1F and 0x7F) is shown as "?". The one filter for
// names in the bulletins and in every message of the programs.
inline std::uint8_t withoutControl(std::uint8_t c) { return c < 0x20 || c == 0x7F ? '?' : c; }

inline std::string withoutControl(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) c = static_cast<char>(withoutControl(static_cast<std::uint8_t>(c)));
    return shown;
}

}  // namespace brennik

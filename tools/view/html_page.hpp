// SPDX-License-Identifier: MIT
#pragma once

// One self-contained HTML page of a bulletin, for the board's web site.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "view/bulletin_tokens.hpp"
#include "view/view_output.hpp"

namespace brennik::view {

// The art centred and scaled to the window's width, nothing fetched from
// elsewhere, no script. For a Brennik bulletin the page is titled by the
// bulletin's title and the three rankings are also tables in the board's
// colours, which is what assistive technology reads and what a narrow
// screen shows instead of the art; the art is hidden from assistive
// technology. Another file is titled by its name. False when the output
// overflowed or could not be written.
bool renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName,
                    ViewOutput& out);
std::string renderHtmlPage(std::span<const std::uint8_t> content, Format format, std::string_view fileName);

}  // namespace brennik::view

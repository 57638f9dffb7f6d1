// SPDX-License-Identifier: MIT
#pragma once

// The web page of any bulletin file, for the board's web site.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bulletin/page/bulletin_tokens.hpp"
#include "bulletin/page/rendering_output.hpp"

namespace brennik::view {

// The page of a file's art (bulletin/page/html_page.hpp). A Brennik bulletin's
// page is titled by the bulletin's title and holds the three rankings read
// back from its grid as tables, ranked as the run ranks them; any other file
// is titled by its name and has no tables. A file holds no date: its page
// shows none. False when the output overflowed or could not be written.
bool renderHtmlPage(std::span<const std::uint8_t> content, page::Format format, std::string_view fileName,
                    page::RenderingOutput& out);
std::string renderHtmlPage(std::span<const std::uint8_t> content, page::Format format, std::string_view fileName);

}  // namespace brennik::view

// SPDX-License-Identifier: MIT
// The escaping of text for the web page: every text the page takes from a
// file passes here, so nothing in a bulletin can become markup.

#include "bulletin/page/html_text.hpp"

#include <cstdint>

#include "core/cp437.hpp"

namespace brennik::page {

std::string escapedHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

std::string cp437AsUtf8(std::string_view cp437Text) {
    std::string text;
    for (char c : cp437Text) text += cp437::glyph(static_cast<std::uint8_t>(c));
    return text;
}

std::string cp437AsEscapedUtf8(std::string_view cp437Text) { return escapedHtml(cp437AsUtf8(cp437Text)); }

}  // namespace brennik::page

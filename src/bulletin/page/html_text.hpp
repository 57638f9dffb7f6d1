// SPDX-License-Identifier: MIT
#pragma once

// Text as a web page carries it: markup characters as entities.

#include <string>
#include <string_view>

namespace brennik::page {

// UTF-8 text with &, <, > and " as entities, fit for content and quoted
// attribute values.
std::string escapedHtml(std::string_view text);

// Code page 437 text (a bulletin's title, a cell) as UTF-8, and as escaped
// UTF-8.
std::string cp437AsUtf8(std::string_view cp437Text);
std::string cp437AsEscapedUtf8(std::string_view cp437Text);

}  // namespace brennik::page

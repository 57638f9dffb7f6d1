// SPDX-License-Identifier: MIT
#pragma once

// What a PC terminal does with a bulletin's colour tokens: the colours its
// characters are drawn in from then on.

#include "bulletin/page/bulletin_tokens.hpp"

namespace brennik::page {

// The PC colours of the text (0-15) and of its background (0-7), and the
// attributes a page can show.
struct Look {
    unsigned foreground = 7, background = 0;
    bool hidden = false, struck = false;
    bool operator==(const Look&) const = default;
};

// What a look becomes after a token: colours and attributes change it.
void follow(Look& look, const Token& token);

}  // namespace brennik::page

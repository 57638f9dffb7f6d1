// SPDX-License-Identifier: MIT
// The looks that SGR sequences and AVATAR attributes give, as ANSI.SYS and
// the BBS terminals of the PC follow them: bold is the bright half of the
// sixteen colours, and a reset goes back to light grey on black.

#include "bulletin/page/pc_look.hpp"

#include <algorithm>
#include <string_view>

#include "core/pc_colours.hpp"

namespace brennik::page {

namespace {

unsigned pcOfAnsi(unsigned ansi) {
    for (unsigned pc = 0; pc < 8; ++pc)
        if (static_cast<unsigned>(kAnsiColourOfPc[pc]) == ansi) return pc;
    return 7;
}

void applySgr(Look& look, std::string_view code) {
    std::string_view parameters = code.substr(2, code.size() - 3);
    bool bright = look.foreground >= 8;
    unsigned colour = look.foreground & 7u;
    std::size_t start = 0;
    while (start <= parameters.size()) {
        std::size_t end = parameters.find(';', start);
        if (end == std::string_view::npos) end = parameters.size();
        unsigned n = 0;
        for (char c : parameters.substr(start, end - start))
            n = std::min(n * 10 + static_cast<unsigned>(c - '0'), 1000u);
        if (n == 0) {
            look = Look{};
            bright = false;
            colour = 7;
        } else if (n == 1) {
            bright = true;
        } else if (n == 22) {
            bright = false;
        } else if (n == 8) {
            look.hidden = true;
        } else if (n == 28) {
            look.hidden = false;
        } else if (n == 9) {
            look.struck = true;
        } else if (n == 29) {
            look.struck = false;
        } else if (n >= 30 && n <= 37) {
            colour = pcOfAnsi(n - 30);
        } else if (n == 39) {
            colour = 7;
        } else if (n >= 40 && n <= 47) {
            look.background = pcOfAnsi(n - 40);
        } else if (n == 49) {
            look.background = 0;
        }
        start = end + 1;
    }
    look.foreground = colour + (bright ? 8u : 0u);
}

}  // namespace

void follow(Look& look, const Token& token) {
    if (token.kind == TokenKind::Sgr) applySgr(look, token.code);
    if (token.kind == TokenKind::PcAttribute)
        look = Look{token.byte & 0x0Fu, (token.byte >> 4) & 0x07u, false, false};
}

}  // namespace brennik::page

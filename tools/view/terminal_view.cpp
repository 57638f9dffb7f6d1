// SPDX-License-Identifier: MIT
// The terminal rendering: each token as an xterm-like terminal needs it. The
// kept ANSI codes pass as they were written, an AVATAR attribute becomes the
// SGR sequence of the same PC colours, and every character its glyph.

#include "view/terminal_view.hpp"

#include "core/cp437.hpp"
#include "core/pc_colours.hpp"

namespace brennik::view {

using namespace page;

namespace {

std::string attributeCode(std::uint8_t attribute) {
    unsigned foreground = attribute & 0x0Fu, background = (attribute >> 4) & 0x07u;
    std::string code = "\x1B[0;";
    if (foreground >= 8) code += "1;";
    if (attribute & 0x80) code += "5;";
    code += std::to_string(30 + kAnsiColourOfPc[foreground & 7u]) + ";" +
            std::to_string(40 + kAnsiColourOfPc[background]) + "m";
    return code;
}

bool putToken(const Token& token, bool clearScreen, RenderingOutput& out) {
    switch (token.kind) {
        case TokenKind::Character: return put(out, cp437::glyph(token.byte));
        case TokenKind::CarriageReturn: return put(out, "\r");
        case TokenKind::LineFeed: return put(out, "\n");
        // xterm and tmux leave the cursor where it was; ANSI.SYS homes it.
        case TokenKind::ClearScreen: return !clearScreen || put(out, "\x1B[2J\x1B[H");
        case TokenKind::Sgr:
        case TokenKind::CursorControl: return put(out, token.code);
        case TokenKind::PcAttribute:
        default: break;
    }
    return put(out, attributeCode(token.byte));
}

}  // namespace

bool renderBulletin(std::span<const std::uint8_t> content, Format format, bool clearScreen, RenderingOutput& out) {
    TokenReader reader = readTokens(content, format);
    bool within = true;
    for (std::optional<Token> token; within && (token = nextToken(reader));) within = putToken(*token, clearScreen, out);
    if (within && format != Format::Plain) within = put(out, "\x1B[0m");
    return within && flushRendering(out);
}

std::string renderBulletin(std::span<const std::uint8_t> content, Format format, bool clearScreen) {
    RenderingOutput out;
    renderBulletin(content, format, clearScreen, out);
    return out.text;
}

}  // namespace brennik::view

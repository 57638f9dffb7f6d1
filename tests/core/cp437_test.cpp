// SPDX-License-Identifier: MIT
// The one table of code page 437: a glyph for every byte, and the byte back
// for every character of the upper half.

#include "core/cp437.hpp"

#include <gtest/gtest.h>

namespace brennik {
namespace {

TEST(Cp437, MapsEveryByteToOneCharacter) {
    EXPECT_EQ(cp437::glyph(0x41), "A");
    EXPECT_EQ(cp437::glyph(0x80), "Ç");
    EXPECT_EQ(cp437::glyph(0xB3), "│");
    EXPECT_EQ(cp437::glyph(0xC5), "┼");
    EXPECT_EQ(cp437::glyph(0xFF), "\u00A0");
    for (int byte = 1; byte < 256; ++byte) EXPECT_FALSE(cp437::glyph(static_cast<std::uint8_t>(byte)).empty()) << byte;
}

TEST(Cp437, GivesBackTheByteOfEachCharacterOfTheUpperHalf) {
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        std::string_view glyph = cp437::glyph(static_cast<std::uint8_t>(byte));
        char32_t character = 0;
        // Decode the glyph's UTF-8 (two or three bytes here).
        auto at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(glyph[i])); };
        character = glyph.size() == 2 ? ((at(0) & 0x1F) << 6) | (at(1) & 0x3F)
                                      : ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
        EXPECT_EQ(cp437::byteOf(character), byte) << glyph;
    }
    EXPECT_EQ(cp437::byteOf(U'A'), 'A');
    EXPECT_EQ(cp437::byteOf(U'\t'), std::nullopt);  // a control character has no printable byte
    EXPECT_EQ(cp437::byteOf(U'\x7F'), std::nullopt);
    EXPECT_EQ(cp437::byteOf(U'\u20AC'), std::nullopt);  // the euro sign came after the PC
    EXPECT_EQ(cp437::byteOf(U'\u263A'), std::nullopt);  // ☺ is byte 1, a control byte in a name
}

}  // namespace
}  // namespace brennik

// SPDX-License-Identifier: MIT
// The terminal rendering: code page 437 to UTF-8, the colours and cursor
// controls of ANSI passed through and everything else a terminal would obey
// dropped, AVATAR turned into ANSI, codes cut short shown as they stand.

#include "view/terminal_view.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "bulletin/page/rendering_output.hpp"
#include "support/test_support.hpp"

namespace brennik::view {
namespace {

using page::Format;

struct ViewCase : test::NamedCase {
    Format format;
    std::string input;
    std::string shown;
};

class Rendering : public testing::TestWithParam<ViewCase> {};

TEST_P(Rendering, ShowsWhatACallerSees) {
    const std::string& in = GetParam().input;
    // The span only borrows the row's string, which outlives the call. It takes the size from the
    // string, so a NUL inside, such as the attribute of AvatarBlackOnBlack, is passed on as data.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
    EXPECT_EQ(renderBulletin(bytes, GetParam().format), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Rendering,
    testing::Values(
        ViewCase{"PlainBoxDrawing", Format::Plain, "\xD5\xCD\xB8\r\n\xB3 \xB3\r\n", "╒═╕\r\n│ │\r\n"},
        ViewCase{"PlainLetters", Format::Plain, "J\x94rg \x8E\xE1 \xFE", "Jörg Äß ■"},
        ViewCase{"PlainShowsControlCodesAsGlyphs", Format::Plain, "\x1B[2J\x0C\x1A", "←[2J♀→"},
        ViewCase{"AnsiPassesItsCodesAndHomesAfterAClear", Format::Ansi, "\x1B[2J\x1B[0;36;40m\xC4\r\n\x1B[0m",
                 "\x1B[2J\x1B[H\x1B[0;36;40m─\r\n\x1B[0m\x1B[0m"},
        ViewCase{"AnsiNegativeNumbersAreShownAsTheyStand", Format::Ansi, "\x1B[1;-1;40mX", "←[1;-1;40mX\x1B[0m"},
        ViewCase{"AnsiCutShort", Format::Ansi, "A\x1B[0;3", "A←[0;3\x1B[0m"},
        ViewCase{"AnsiLoneEscape", Format::Ansi, "\x1B", "←\x1B[0m"},
        ViewCase{"AnsiCursorAndErasingPass", Format::Ansi, "\x1B[5;10H\x1B[2A\x1B[3C\x1B[K\x1B[1JX",
                 "\x1B[5;10H\x1B[2A\x1B[3C\x1B[K\x1B[1JX\x1B[0m"},
        ViewCase{"AvatarFormFeedClears", Format::Avatar, "\x0CX", "\x1B[2J\x1B[HX\x1B[0m"},
        ViewCase{"AvatarAttribute", Format::Avatar, "\x16\x01\x1C" "A\x16\x01\x07" "B",
                 "\x1B[0;1;31;44mA\x1B[0;37;40mB\x1B[0m"},
        ViewCase{"AvatarBlackOnBlack", Format::Avatar, std::string("\x16\x01\x00.", 4), "\x1B[0;30;40m.\x1B[0m"},
        ViewCase{"AvatarBlinkBit", Format::Avatar, "\x16\x01\x9E", "\x1B[0;1;5;33;44m\x1B[0m"},
        ViewCase{"AvatarRepeat", Format::Avatar, "\x19\xCD\x05|", "═════|\x1B[0m"},
        ViewCase{"AvatarRepeatOfCountByte1A", Format::Avatar, "\x19.\x1A", std::string(26, '.') + "\x1B[0m"},
        ViewCase{"AvatarRepeatZero", Format::Avatar, std::string("a\x19-\x00" "b", 5), "ab\x1B[0m"},
        ViewCase{"AvatarUnknownCommand", Format::Avatar, "\x16\x02X", "▬☻X\x1B[0m"},
        ViewCase{"AvatarAttributeCutShort", Format::Avatar, "A\x16\x01", "A▬☺\x1B[0m"},
        ViewCase{"AvatarRepeatCutShort", Format::Avatar, "A\x19\xCD", "A↓═\x1B[0m"},
        ViewCase{"AvatarEscapeIsNotObeyed", Format::Avatar, "\x1B[2J", "←[2J\x1B[0m"},
        ViewCase{"AnsiErasingOfEachKindPasses", Format::Ansi, "\x1B[J\x1B[0J\x1B[K\x1B[0K\x1B[1K\x1B[2KX",
                 "\x1B[J\x1B[0J\x1B[K\x1B[0K\x1B[1K\x1B[2KX\x1B[0m"},
        // A parameter byte after an intermediate one, or a final byte past
        // 0x7E: no sequence, its bytes shown as they stand.
        ViewCase{"AnsiParameterAfterAnIntermediate", Format::Ansi, "\x1B[1 0mA", "←[1 0mA\x1B[0m"},
        ViewCase{"AnsiFinalByteBeyondTheRange", Format::Ansi, "\x1B[1\xB0" "A", "←[1░A\x1B[0m"},
        ViewCase{"AnsiEscapeOfACharacterSetIsShown", Format::Ansi, "\x1B(BA", "←(BA\x1B[0m"}),
    test::caseName);

// Sequences a bulletin might carry to turn the viewer against the SysOp's
// terminal: none of them reaches it, and the text around them still does.
INSTANTIATE_TEST_SUITE_P(
    HostileSequences, Rendering,
    testing::Values(
        ViewCase{"CursorPositionQuery", Format::Ansi, "A\x1B[6nB", "AB\x1B[0m"},
        ViewCase{"DeviceAttributesQuery", Format::Ansi, "A\x1B[cB\x1B[>0c", "AB\x1B[0m"},
        ViewCase{"AlternateScreen", Format::Ansi, "A\x1B[?1049hB", "AB\x1B[0m"},
        ViewCase{"EraseScrollback", Format::Ansi, "A\x1B[3JB", "AB\x1B[0m"},
        ViewCase{"EraseOfAnUnknownKind", Format::Ansi, "A\x1B[3KB", "AB\x1B[0m"},
        ViewCase{"HideTheCursor", Format::Ansi, "\x1B[?25lA", "A\x1B[0m"},
        ViewCase{"ScrollRegion", Format::Ansi, "\x1B[1;5rA", "A\x1B[0m"},
        // ANSI.SYS took quoted strings here to remap keys; to ECMA-48 (and so
        // to the terminal) the quote ends the sequence: what follows is text.
        ViewCase{"KeyboardRemapping", Format::Ansi, "\x1B[0;65;\"rm -rf ~\";13pA", "m -rf ~\";13pA\x1B[0m"},
        ViewCase{"WindowTitleByOsc", Format::Ansi, "A\x1B]0;owned\x07" "B", "AB\x1B[0m"},
        ViewCase{"ClipboardByOscWithStringTerminator", Format::Ansi, "A\x1B]52;c;aGk=\x1B\\B", "AB\x1B[0m"},
        ViewCase{"UnterminatedOscSwallowsTheRest", Format::Ansi, "A\x1B]2;title", "A\x1B[0m"},
        ViewCase{"DeviceControlString", Format::Ansi, "A\x1BP+q544e\x1B\\B", "AB\x1B[0m"},
        ViewCase{"ApplicationProgramCommand", Format::Ansi, "A\x1B_cmd\x1B\\B", "AB\x1B[0m"},
        ViewCase{"StartOfString", Format::Ansi, "A\x1BXsos\x1B\\B", "AB\x1B[0m"},
        ViewCase{"PrivacyMessage", Format::Ansi, "A\x1B^pm\x07" "B", "AB\x1B[0m"},
        // An escape of another kind inside a string does not end it.
        ViewCase{"AnOscWithAnotherEscapeInside", Format::Ansi, "A\x1B]0;x\x1B[1mB\x07" "C", "AC\x1B[0m"},
        ViewCase{"AnOscEndingInALoneEscape", Format::Ansi, "A\x1B]0;x\x1B", "A\x1B[0m"},
        ViewCase{"SevenBitC1Controls", Format::Ansi, "A\x1B" "ZB\x1B" "DC\x1B" "MD", "ABCD\x1B[0m"},
        ViewCase{"IntermediateBytes", Format::Ansi, "A\x1B[0 qB", "AB\x1B[0m"},
        ViewCase{"EightBitC1BytesAreCharacters", Format::Ansi, "\x9B" "6n\x9D", "¢6n¥\x1B[0m"},
        ViewCase{"FullResetIsShownNotObeyed", Format::Ansi, "\x1B" "cA", "←cA\x1B[0m"},
        ViewCase{"PlainFileObeysNothing", Format::Plain, "\x1B[6n\x07", "←[6n•"},
        ViewCase{"AvatarFileObeysNoAnsi", Format::Avatar, "\x1B]0;x\x07", "←]0;x•\x1B[0m"}),
    test::caseName);

struct BoundCase : test::NamedCase {
    Format format;
    std::string input;
    std::string before;  // what is shown before the last piece
    std::string piece;   // the last piece, which passes the bound
    bool ofLines = false;  // the bound of lines, not of bytes
};

class AtTheBound : public testing::TestWithParam<BoundCase> {};

// The piece that would pass the bound is not written, not even in part, and
// nothing after it: the rendering stops, overflowed, with what came before.
TEST_P(AtTheBound, StopsBeforeThePieceThatPassesIt) {
    const BoundCase& c = GetParam();
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size());
    ASSERT_EQ(renderBulletin(bytes, c.format).substr(0, c.before.size() + c.piece.size()), c.before + c.piece);
    page::RenderingOutput out;
    if (c.ofLines)
        out.lines = page::kMostLines;
    else
        out.bytes = page::kMostBytes - (c.before.size() + c.piece.size() - 1);
    EXPECT_FALSE(renderBulletin(bytes, c.format, true, out));
    EXPECT_TRUE(out.overflowed);
    EXPECT_EQ(out.text, c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, AtTheBound,
    testing::Values(BoundCase{"ACharacter", Format::Plain, "AB", "A", "B"},
                    BoundCase{"ACharacterOfThreeBytes", Format::Plain, "A\xCD", "A", "═"},
                    BoundCase{"ACarriageReturn", Format::Plain, "A\r", "A", "\r"},
                    BoundCase{"ALineFeed", Format::Plain, "A\n", "A", "\n", true},
                    BoundCase{"AScreenClear", Format::Avatar, "A\x0C", "A", "\x1B[2J\x1B[H"},
                    BoundCase{"AColourCode", Format::Ansi, "A\x1B[1;33m", "A", "\x1B[1;33m"},
                    BoundCase{"ACursorMove", Format::Ansi, "A\x1B[5;10H", "A", "\x1B[5;10H"},
                    BoundCase{"AnAvatarAttribute", Format::Avatar, "A\x16\x01\x1E", "A", "\x1B[0;1;33;44m"},
                    BoundCase{"TheResetAtTheEnd", Format::Ansi, "A", "A", "\x1B[0m"}),
    test::caseName);

// With false as the third argument the clear and the homing that goes with it disappear, while
// colours and text stay. The AVATAR form feed is held to the same rule as the ANSI sequence.
TEST(Rendering, CanKeepTheScreen) {
    const std::string ans = "\x1B[2J\x1B[0;36;40mX", bbs = "\x0C\x16\x01\x03X";
    // The spans point into the strings above, which must live until the rendering returns.
    auto bytes = [](const std::string& s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(renderBulletin(bytes(ans), Format::Ansi, false), "\x1B[0;36;40mX\x1B[0m");
    EXPECT_EQ(renderBulletin(bytes(ans), Format::Ansi, true), "\x1B[2J\x1B[H\x1B[0;36;40mX\x1B[0m");
    // The attribute 0x03 is PC colour 3, cyan, on black, hence 36 and 40 in SGR.
    EXPECT_EQ(renderBulletin(bytes(bbs), Format::Avatar, false), "\x1B[0;36;40mX\x1B[0m");
}

}  // namespace
}  // namespace brennik::view

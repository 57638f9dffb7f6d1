// brennik-view's renderings: code page 437 to UTF-8, ANSI passed through,
// AVATAR turned into ANSI, and codes it does not know shown as they stand.

#include "view/bulletin_view.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "support/test_support.hpp"

namespace brennik::view {
namespace {

struct ViewCase {
    const char* name;
    Format format;
    std::string input;
    std::string shown;
    friend void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }
};

class Rendering : public testing::TestWithParam<ViewCase> {};

TEST_P(Rendering, ShowsWhatACallerSees) {
    const std::string& in = GetParam().input;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
    EXPECT_EQ(renderBulletin(bytes, GetParam().format), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Rendering,
    testing::Values(
        ViewCase{"PlainBoxDrawing", Format::Plain, "\xD5\xCD\xB8\r\n\xB3 \xB3\r\n", "╒═╕\r\n│ │\r\n"},
        ViewCase{"PlainLetters", Format::Plain, "J\x94rg \x8E\xE1 \xFE", "Jörg Äß ■"},
        ViewCase{"PlainShowsControlCodesAsGlyphs", Format::Plain, "\x1B[2J\x0C\x1A", "←[2J♀→"},
        ViewCase{"AnsiPassesItsCodes", Format::Ansi, "\x1B[2J\x1B[0;36;40m\xC4\r\n\x1B[0m",
                 "\x1B[2J\x1B[0;36;40m─\r\n\x1B[0m\x1B[0m"},
        ViewCase{"AnsiNegativeNumbersAreShownAsTheyStand", Format::Ansi, "\x1B[1;-1;40mX", "←[1;-1;40mX\x1B[0m"},
        ViewCase{"AnsiCutShort", Format::Ansi, "A\x1B[0;3", "A←[0;3\x1B[0m"},
        ViewCase{"AnsiLoneEscape", Format::Ansi, "\x1B", "←\x1B[0m"},
        ViewCase{"AnsiOtherEscapesAreNotObeyed", Format::Ansi, "\x1B]0;title\x07", "←]0;title•\x1B[0m"},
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
        ViewCase{"AvatarEscapeIsNotObeyed", Format::Avatar, "\x1B[2J", "←[2J\x1B[0m"}),
    [](const auto& row) { return std::string(row.param.name); });

struct FormatCase {
    const char* name;
    std::string fileName;
    std::string content;
    Format format;
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

class FormatOf : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatOf, ComesFromTheExtensionOrTheContent) {
    const std::string& c = GetParam().content;
    EXPECT_EQ(formatFor(GetParam().fileName, std::span(reinterpret_cast<const std::uint8_t*>(c.data()), c.size())),
              GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Names, FormatOf,
                         testing::Values(FormatCase{"Asc", "BULLET01.ASC", "\x0C", Format::Plain},
                                         FormatCase{"AnsLowerCase", "top.ans", "", Format::Ansi},
                                         FormatCase{"Bbs", "x/TOP.Bbs", "", Format::Avatar},
                                         FormatCase{"UnknownWithFormFeed", "bulletin", "\x0C\x16\x01\x03", Format::Avatar},
                                         FormatCase{"UnknownWithCsi", "bulletin", "ab\x1B[0m", Format::Ansi},
                                         FormatCase{"UnknownPlain", "bulletin", "abc", Format::Plain}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Rendering, CanKeepTheScreen) {
    const std::string ans = "\x1B[2J\x1B[0;36;40mX", bbs = "\x0C\x16\x01\x03X";
    auto bytes = [](const std::string& s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(renderBulletin(bytes(ans), Format::Ansi, false), "\x1B[0;36;40mX\x1B[0m");
    EXPECT_EQ(renderBulletin(bytes(bbs), Format::Avatar, false), "\x1B[0;36;40mX\x1B[0m");
}

TEST(Cp437, MapsEveryByteToOneCharacter) {
    EXPECT_EQ(cp437Glyph(0x41), "A");
    EXPECT_EQ(cp437Glyph(0x80), "Ç");
    EXPECT_EQ(cp437Glyph(0xB3), "│");
    EXPECT_EQ(cp437Glyph(0xC5), "┼");
    EXPECT_EQ(cp437Glyph(0xFF), "\u00A0");
    for (int byte = 1; byte < 256; ++byte) EXPECT_FALSE(cp437Glyph(static_cast<std::uint8_t>(byte)).empty()) << byte;
}

TEST(BrennikView, ShowsABulletinFileAndReportsAMissingOne) {
    test::TempDir dir;
    test::writeFile(dir.file("TOP.BBS"), "\x0C\x16\x01\x03\xD5\x19\xCD\x03\xB8\r\n");
    test::ProgramResult shown = test::runProgram(BRENNIK_VIEW_BINARY, {"TOP.BBS"}, dir.path);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.standardOutput, "\x1B[2J\x1B[H\x1B[0;36;40m╒═══╕\r\n\x1B[0m");
    test::ProgramResult kept = test::runProgram(BRENNIK_VIEW_BINARY, {"-k", "TOP.BBS"}, dir.path);
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.standardOutput, "\x1B[0;36;40m╒═══╕\r\n\x1B[0m");
    test::ProgramResult missing = test::runProgram(BRENNIK_VIEW_BINARY, {"NONE.ANS"}, dir.path);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.standardError, "brennik-view: cannot read NONE.ANS\n");
}

}  // namespace
}  // namespace brennik::view

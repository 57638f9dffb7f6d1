// SPDX-License-Identifier: MIT
// The words of a control file's check: the keyword a slip of typing was
// meant to be, and lists of lines.

#include "config/control_notes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>

#include "support/test_support.hpp"

namespace brennik {
namespace {

// Pins down the exact words and values that the helpers behind a control file's check give back.
// Most groups are tables of cases, each pairing one input with the whole expected result, and a
// parameterised test hands every case to a single function. The tests share no mutable state, so
// they can run in any order. The order of this table matters all the same, because a tie between
// keywords goes to the earlier one.
constexpr std::array<std::string_view, 10> kKeywords = {"PATH",  "TITLE",      "TITLE1",      "TITLE2",   "USERS",
                                                        "FRAME", "BACKGROUND", "SECURITYLVL", "SECFLAGS", "CHARSET"};

struct NearCase {
    // GoogleTest finds this friend by argument-dependent lookup and prints the word when a case
    // fails; without it the parameter would appear as raw bytes.
    friend void PrintTo(const NearCase& c, std::ostream* os) { *os << c.word; }
    std::string word;
    std::optional<std::string_view> meant;
};

class Nearest : public testing::TestWithParam<NearCase> {};

TEST_P(Nearest, IsTheKeywordMeantOrNone) { EXPECT_EQ(nearestWord(GetParam().word, kKeywords), GetParam().meant); }

// The cases fit a limit of a third of the keyword's length, rounded down: 1 for PATH and TITLE, 2
// for TITLE1, 3 for SECURITYLVL. TOTLE3 is two edits from both TITLE and TITLE1, but only the
// longer one allows two. TITEL has to count its swap as one edit, since two would be too far from
// TITLE.
INSTANTIATE_TEST_SUITE_P(
    Slips, Nearest,
    testing::Values(NearCase{"TITEL", "TITLE"},            // two letters swapped
                    NearCase{"frame", "FRAME"},            // case aside, the word itself
                    NearCase{"PTH", "PATH"},               // one missing of four
                    NearCase{"PATHS", "PATH"},             // one added
                    NearCase{"PA", std::nullopt},          // two of four: too far
                    NearCase{"USRES", "USERS"},            // swapped
                    NearCase{"SECURITYLEVEL", "SECURITYLVL"},  // two added to eleven
                    NearCase{"SEKURTYLEVL", "SECURITYLVL"},    // three from eleven
                    NearCase{"SEKURTYLEFL", std::nullopt},     // four from eleven
                    NearCase{"TITLE3", "TITLE"},           // equally near TITLE1: the first of the table
                    NearCase{"TOTLE3", "TITLE1"},          // two of six
                    NearCase{"XYZZY", std::nullopt},
                    NearCase{"", std::nullopt}));

// What a note shows of a character without a code page 437 form: never a
// control, nor a character that turns or hides the text of the note.
struct CharacterCase : test::NamedCase {
    char32_t character;
    // Empty in most cases that show only the number, but 0x9B and 0x9F do bring their bytes, so it
    // is the character itself that must rule them out.
    std::string asWritten;
    // The number has at least four hexadecimal digits, padded with zeros as in U+00A1, and more
    // where needed, as in U+1F600.
    std::string shown;
};

class Character : public testing::TestWithParam<CharacterCase> {};

TEST_P(Character, IsShownAsWrittenOnlyWhereItIsText) {
    EXPECT_EQ(characterName(GetParam().character, GetParam().asWritten), GetParam().shown);
}

// Several cases sit on either side of an edge: 0x200F is hidden and 0x2010 shown, likewise 0x202E
// and 0x202F, 0x206F and 0x2070, 0xFFFB and 0xFFFC. Moving a range by one breaks one of them.
INSTANTIATE_TEST_SUITE_P(
    Characters, Character,
    testing::Values(CharacterCase{"TwoBytes", 0x0100, "\xC4\x80", "\"\xC4\x80\" (U+0100)"},
                    CharacterCase{"ThreeBytes", 0x20AC, "\xE2\x82\xAC", "\"\xE2\x82\xAC\" (U+20AC)"},
                    CharacterCase{"FourBytes", 0x1F600, "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\" (U+1F600)"},
                    CharacterCase{"FirstAfterTheControls", 0xA1, "\xC2\xA1", "\"\xC2\xA1\" (U+00A1)"},
                    CharacterCase{"ControlSequenceIntroducer", 0x9B, "\xC2\x9B", "U+009B"},
                    CharacterCase{"LastControl", 0x9F, "\xC2\x9F", "U+009F"},
                    CharacterCase{"ZeroWidthSpace", 0x200B, "", "U+200B"},
                    CharacterCase{"RightToLeftMark", 0x200F, "", "U+200F"},
                    CharacterCase{"Hyphen", 0x2010, "\xE2\x80\x90", "\"\xE2\x80\x90\" (U+2010)"},
                    CharacterCase{"LineSeparator", 0x2028, "", "U+2028"},
                    CharacterCase{"RightToLeftOverride", 0x202E, "", "U+202E"},
                    CharacterCase{"NarrowNoBreakSpace", 0x202F, "\xE2\x80\xAF", "\"\xE2\x80\xAF\" (U+202F)"},
                    CharacterCase{"WordJoiner", 0x2060, "", "U+2060"},
                    CharacterCase{"NominalDigitShapes", 0x206F, "", "U+206F"},
                    CharacterCase{"Superscript0", 0x2070, "\xE2\x81\xB0", "\"\xE2\x81\xB0\" (U+2070)"},
                    CharacterCase{"ByteOrderMark", 0xFEFF, "", "U+FEFF"},
                    CharacterCase{"InterlinearAnnotation", 0xFFF9, "", "U+FFF9"},
                    CharacterCase{"InterlinearTerminator", 0xFFFB, "", "U+FFFB"},
                    CharacterCase{"ObjectReplacement", 0xFFFC, "\xEF\xBF\xBC", "\"\xEF\xBF\xBC\" (U+FFFC)"}),
    test::caseName);

struct NumberCase {
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.token; }
    std::string token;
    // Empty where the token must be refused as a whole, not cut to its leading digits or clamped
    // to 255.
    std::optional<unsigned> value;
};

class PrivilegeNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(PrivilegeNumber, IsDecimalOrHexadecimalUpTo255) {
    EXPECT_EQ(privilegeNumber(GetParam().token), GetParam().value);
}

// 255 and 256 mark the limit in decimal, and 0x100 is the same 256 in hexadecimal. The prefix
// counts in either case but needs a digit after it, and a sign is refused.
INSTANTIATE_TEST_SUITE_P(Tokens, PrivilegeNumber,
                         testing::Values(NumberCase{"96", 96}, NumberCase{"0x60", 0x60}, NumberCase{"0XB0", 0xB0},
                                         NumberCase{"0xd0", 0xD0}, NumberCase{"255", 255}, NumberCase{"256", std::nullopt},
                                         NumberCase{"0x100", std::nullopt}, NumberCase{"96x", std::nullopt},
                                         NumberCase{"0x", std::nullopt}, NumberCase{"-96", std::nullopt},
                                         NumberCase{"NORMAL", std::nullopt}));

TEST(UnknownLine, TakesTheLongestKeywordItBeginsWith) {
    // TITLE1X begins with both entries, so the longer has to win; TITLEX begins only with TITLE.
    // The note quotes the first word alone and drops the 9.
    constexpr std::array<std::string_view, 2> kLongestFirst = {"TITLE1", "TITLE"};
    EXPECT_EQ(unknownLineNote("TITLE1X 9", kLongestFirst), "unknown keyword \"TITLE1X\" (did you mean TITLE1?)");
    EXPECT_EQ(unknownLineNote("TITLEX 9", kLongestFirst), "unknown keyword \"TITLEX\" (did you mean TITLE?)");
}

struct ColourCase {
    friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.token; }
    std::string token;
    // The value the token was read as, passed in beside it, so both must agree: 16 for "16th", 0
    // where no digits lead.
    std::uint16_t number;
    std::optional<std::string> note;
};

class ColourToken : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourToken, IsToldWhenItIsNoColour) { EXPECT_EQ(colourNote(GetParam().token, GetParam().number, 15, false), GetParam().note); }

// The hint ignores case, hyphen and underscore and takes gray for grey, while "-" names no colour
// and gets none. "16th" earns both complaints in one note.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ColourToken,
    testing::Values(ColourCase{"15", 15, std::nullopt}, ColourCase{"+9", 9, std::nullopt},
                    ColourCase{"-", 0, "\"-\" is not a number, read as 0"},
                    ColourCase{"light-red", 0, "\"light-red\" is not a number, read as 0 (light red is 12)"},
                    ColourCase{"Light_Grey", 0, "\"Light_Grey\" is not a number, read as 0 (light grey is 7)"},
                    ColourCase{"lightgray", 0, "\"lightgray\" is not a number, read as 0 (light grey is 7)"},
                    ColourCase{"16", 16, "16 is not a colour (0 to 15)"},
                    ColourCase{"16th", 16, "\"16th\" is not a number, read as 16, which is not a colour (0 to 15)"}));

TEST(Utf8Title, IsUtf8WithMoreThanAscii) {
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // the e would be read as part of \x9F.
    EXPECT_TRUE(looksLikeUtf8("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_FALSE(looksLikeUtf8("Plain"));
    EXPECT_FALSE(looksLikeUtf8("Caf\x82"));           // code page 437 as a DOS editor wrote it
    // 0xCD would open a two-byte sequence, but another 0xCD or a blank follows instead of a
    // continuation byte.
    EXPECT_FALSE(looksLikeUtf8("\xCD\xCD Top \xCD"));  // a rule of its box drawing
}

TEST(LineList, NamesOneLineOrSeveral) {
    EXPECT_EQ(lineList(std::array<std::uint32_t, 1>{3}), "line 3");
    EXPECT_EQ(lineList(std::array<std::uint32_t, 2>{3, 5}), "lines 3 and 5");
    // Four lines show both separators at once: commas between the earlier numbers, and only "and"
    // before the last.
    EXPECT_EQ(lineList(std::array<std::uint32_t, 4>{3, 5, 7, 12}), "lines 3, 5, 7 and 12");
}

}  // namespace
}  // namespace brennik

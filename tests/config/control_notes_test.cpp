// SPDX-License-Identifier: MIT
// The words of a control file's check: the keyword a slip of typing was
// meant to be, and lists of lines.

#include "config/control_notes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

namespace brennik {
namespace {

constexpr std::array<std::string_view, 10> kKeywords = {"PATH",  "TITLE",      "TITLE1",      "TITLE2",   "USERS",
                                                        "FRAME", "BACKGROUND", "SECURITYLVL", "SECFLAGS", "CHARSET"};

struct NearCase {
    friend void PrintTo(const NearCase& c, std::ostream* os) { *os << c.word; }
    std::string word;
    std::optional<std::string_view> meant;
};

class Nearest : public testing::TestWithParam<NearCase> {};

TEST_P(Nearest, IsTheKeywordMeantOrNone) { EXPECT_EQ(nearestWord(GetParam().word, kKeywords), GetParam().meant); }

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

TEST(LineList, NamesOneLineOrSeveral) {
    EXPECT_EQ(lineList(std::array<std::uint32_t, 1>{3}), "line 3");
    EXPECT_EQ(lineList(std::array<std::uint32_t, 2>{3, 5}), "lines 3 and 5");
    EXPECT_EQ(lineList(std::array<std::uint32_t, 4>{3, 5, 7, 12}), "lines 3, 5, 7 and 12");
}

}  // namespace
}  // namespace brennik

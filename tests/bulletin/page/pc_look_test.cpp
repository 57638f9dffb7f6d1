// SPDX-License-Identifier: MIT
// The looks that colour tokens give, as a PC terminal follows them.

#include "bulletin/page/pc_look.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace brennik::page {

// Checks how follow changes a Look as colour tokens arrive one after another. The codes of a row
// run in order over one Look that starts as the default, and the state after the last is compared,
// so a row can show what a later code undoes. PrintTo spells out a Look when a comparison fails.
void PrintTo(const Look& look, std::ostream* os) {
    *os << "foreground " << look.foreground << ", background " << look.background << (look.hidden ? ", hidden" : "")
        << (look.struck ? ", struck" : "");
}

namespace {

struct LookCase : test::NamedCase {
    std::vector<std::string> codes;  // SGR sequences, or one byte: an AVATAR attribute
    Look look;
};

class Looks : public testing::TestWithParam<LookCase> {};

TEST_P(Looks, FollowTheColourTokensInTurn) {
    Look look;
    for (const std::string& code : GetParam().codes) {
        // The length tells the two kinds apart: one byte is an attribute, cast so that 0x9E stays
        // 158.
        Token token = code.size() == 1 ? Token{TokenKind::PcAttribute, static_cast<std::uint8_t>(code[0]), {}}
                                       : Token{TokenKind::Sgr, 0, code};
        follow(look, token);
    }
    EXPECT_EQ(look, GetParam().look);
}

// For example, 33 gives 6 and bold adds 8, so 14. In 0x9E the low four bits give 14, the next
// three give 1, and the top bit is dropped.
INSTANTIATE_TEST_SUITE_P(
    Codes, Looks,
    testing::Values(
        LookCase{"BoldIsTheBrightHalf", {"\x1B[1;33;44m"}, {14, 1}},
        LookCase{"InAnyOrder", {"\x1B[31;1m"}, {12, 0}},
        LookCase{"NormalIntensityTakesTheBrightHalfAway", {"\x1B[1;33m", "\x1B[22m"}, {6, 0}},
        LookCase{"ResetGoesBackToLightGreyOnBlack", {"\x1B[1;33;44;8;9m", "\x1B[0m"}, {7, 0}},
        LookCase{"AnEmptySequenceIsAReset", {"\x1B[1;36;41m", "\x1B[m"}, {7, 0}},
        LookCase{"HiddenAndShownAgain", {"\x1B[8m"}, {7, 0, true, false}},
        LookCase{"ShownAgain", {"\x1B[8m", "\x1B[28m"}, {7, 0}},
        LookCase{"StruckAndNoMore", {"\x1B[9m", "\x1B[29m"}, {7, 0}},
        LookCase{"DefaultForegroundKeepsTheIntensity", {"\x1B[1;32;45m", "\x1B[39m"}, {15, 5}},
        LookCase{"DefaultBackground", {"\x1B[32;45m", "\x1B[49m"}, {2, 0}},
        LookCase{"AnUnknownNumberChangesNothing", {"\x1B[33;44m", "\x1B[1000;99999999m"}, {6, 1}},
        LookCase{"AnAvatarAttributeSetsBothWithoutTheBlinkBit", {"\x1B[8m", "\x9E"}, {14, 1}}),
    test::caseName);

}  // namespace
}  // namespace brennik::page

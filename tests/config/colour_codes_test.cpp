// SPDX-License-Identifier: MIT
// The ANSI and AVATAR codes built from the colour numbers.

#include "config/colour_scheme.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <map>

#include "support/test_support.hpp"

namespace brennik {
namespace {

// Checks the terminal codes that buildColourCodes derives from a scheme's colour numbers. A row
// names the roles that depart from defaultColourScheme; the test writes their numbers in, builds
// the codes once and compares the ANSI string and the AVATAR bytes of four roles. Background has
// no expected code of its own and shows up as the background part of the other four. ANSI and
// AVATAR numbers are held apart, since one role may have a different number for each.
struct Numbers {
    std::uint16_t ansi, avatar;
};

struct CodesCase : test::NamedCase {
    std::map<ColourRole, Numbers> set;  // roles that differ from the defaults
    // In roleIndex order, because the test walks these values and the built codes with the same
    // index.
    std::array<std::string, 4> ansi;    // FRAME, TITLE1, TITLE2, USERS
    // Last byte of the AVATAR code: 16 times the background number plus the role's number, of
    // which the low eight bits stay. Frame 12 on background 1 gives 16 + 12 = 28, 0x1C; background
    // 16 under Frame 3 gives 256 + 3, which leaves 0x03.
    std::array<std::uint8_t, 4> attribute;
};

class ColourCodes : public testing::TestWithParam<CodesCase> {};

TEST_P(ColourCodes, AreBuiltRoleByRole) {
    ColourScheme colours = defaultColourScheme();
    // All numbers must be in before the codes are built, since the background goes into the code
    // of every role compared below.
    for (const auto& [role, n] : GetParam().set) colours.numbers[roleIndex(role)] = {n.ansi, n.avatar};
    buildColourCodes(colours);
    for (std::size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(colours.ansiCode[r], GetParam().ansi[r]) << "role " << r;
        // AVATAR sets a colour with the two bytes 0x16 0x01 and then one attribute byte, so only
        // the third differs between roles.
        std::array<std::uint8_t, 3> avatar = {0x16, 0x01, GetParam().attribute[r]};
        EXPECT_EQ(colours.avatarCode[r], avatar) << "role " << r;
    }
}

// Colour numbers count in PC order, where 1 is blue and 4 is red, while ANSI has them the other
// way round. So the default 3 comes out as 36 and 6 as 33, while 7 is 37 in both orders.
const std::string kGrey = "\x1B[0;37;40m", kBrown = "\x1B[0;33;40m", kCyan = "\x1B[0;36;40m";

// Numbers 8 to 15 give intensity 1 and the colour of the number less 8: 12 becomes 1;31. From 16
// up the number goes into the code unchanged and keeps the intensity the role before it left, or 1
// for Frame, which comes first: Title2 16 after Title1 14 gives 1;16, but Title2 20 after Title1 7
// gives 0;20. ANSI numbers print as signed 16-bit values, so 40000 becomes 40000 - 65536 = -25536.
INSTANTIATE_TEST_SUITE_P(
    Examples, ColourCodes,
    testing::Values(
        CodesCase{"Defaults", {}, {kCyan, kGrey, kGrey, kBrown}, {0x03, 0x07, 0x07, 0x06}},
        CodesCase{"Frame12OnBackground1",
                  {{ColourRole::Frame, {12, 12}}, {ColourRole::Background, {1, 1}}},
                  {"\x1B[1;31;44m", "\x1B[0;37;44m", "\x1B[0;37;44m", "\x1B[0;33;44m"},
                  {0x1C, 0x17, 0x17, 0x16}},
        CodesCase{"BareTitle1", {{ColourRole::Title1, {15, 7}}}, {kCyan, "\x1B[1;37;40m", kGrey, kBrown},
                  {0x03, 0x07, 0x07, 0x06}},
        CodesCase{"Frame20TakesTheStartingIntensity", {{ColourRole::Frame, {20, 20}}},
                  {"\x1B[1;20;40m", kGrey, kGrey, kBrown}, {0x14, 0x07, 0x07, 0x06}},
        // The sum, not the bits: 16 x 1 + 20 is 0x24, where 0x10 | 0x14 would be 0x14.
        CodesCase{"Frame20OnBackground1",
                  {{ColourRole::Frame, {20, 20}}, {ColourRole::Background, {1, 1}}},
                  {"\x1B[1;20;44m", "\x1B[0;37;44m", "\x1B[0;37;44m", "\x1B[0;33;44m"}, {0x24, 0x17, 0x17, 0x16}},
        CodesCase{"Title2Of20TakesTheIntensityTitle1Left",
                  {{ColourRole::Frame, {20, 20}}, {ColourRole::Title2, {20, 20}}},
                  {"\x1B[1;20;40m", kGrey, "\x1B[0;20;40m", kBrown}, {0x14, 0x07, 0x14, 0x06}},
        CodesCase{"BrightIntensityCarriesToA20",
                  {{ColourRole::Title1, {14, 14}}, {ColourRole::Title2, {16, 16}}},
                  {kCyan, "\x1B[1;33;40m", "\x1B[1;16;40m", kBrown}, {0x03, 0x0E, 0x10, 0x06}},
        // 8 is where the table of the eight colours ends: SGR 8 (hidden), not a colour.
        CodesCase{"Background8PassesUnchanged", {{ColourRole::Background, {8, 8}}},
                  {"\x1B[0;36;8m", "\x1B[0;37;8m", "\x1B[0;37;8m", "\x1B[0;33;8m"}, {0x83, 0x87, 0x87, 0x86}},
        CodesCase{"Background7IsTheLastColour", {{ColourRole::Background, {7, 7}}},
                  {"\x1B[0;36;47m", "\x1B[0;37;47m", "\x1B[0;37;47m", "\x1B[0;33;47m"}, {0x73, 0x77, 0x77, 0x76}},
        CodesCase{"Background9PassesUnchanged", {{ColourRole::Background, {9, 9}}, {ColourRole::Frame, {3, 3}}},
                  {"\x1B[0;36;9m", "\x1B[0;37;9m", "\x1B[0;37;9m", "\x1B[0;33;9m"}, {0x93, 0x97, 0x97, 0x96}},
        CodesCase{"FrameMinusOne", {{ColourRole::Frame, {65535, 65535}}},
                  {"\x1B[1;-1;40m", kGrey, kGrey, kBrown}, {0xFF, 0x07, 0x07, 0x06}},
        CodesCase{"BlackOnBlack", {{ColourRole::Frame, {0, 0}}}, {"\x1B[0;30;40m", kGrey, kGrey, kBrown},
                  {0x00, 0x07, 0x07, 0x06}},
        CodesCase{"Background16", {{ColourRole::Background, {16, 16}}},
                  {"\x1B[0;36;16m", "\x1B[0;37;16m", "\x1B[0;37;16m", "\x1B[0;33;16m"}, {0x03, 0x07, 0x07, 0x06}},
        CodesCase{"AnsiAndAvatarNumbersApart", {{ColourRole::Users, {14, 4}}, {ColourRole::Background, {0, 2}}},
                  {kCyan, kGrey, kGrey, "\x1B[1;33;40m"}, {0x23, 0x27, 0x27, 0x24}},
        CodesCase{"EveryDimColour",
                  {{ColourRole::Frame, {1, 1}}, {ColourRole::Title1, {4, 4}}, {ColourRole::Title2, {5, 5}},
                   {ColourRole::Users, {2, 2}}, {ColourRole::Background, {6, 6}}},
                  {"\x1B[0;34;43m", "\x1B[0;31;43m", "\x1B[0;35;43m", "\x1B[0;32;43m"}, {0x61, 0x64, 0x65, 0x62}},
        CodesCase{"EveryBrightColour",
                  {{ColourRole::Frame, {9, 9}}, {ColourRole::Title1, {11, 11}}, {ColourRole::Title2, {13, 13}},
                   {ColourRole::Users, {8, 8}}, {ColourRole::Background, {7, 7}}},
                  {"\x1B[1;34;47m", "\x1B[1;36;47m", "\x1B[1;35;47m", "\x1B[1;30;47m"}, {0x79, 0x7B, 0x7D, 0x78}},
        CodesCase{"LargeBackgroundAsSigned", {{ColourRole::Background, {40000, 40000}}},
                  {"\x1B[0;36;-25536m", "\x1B[0;37;-25536m", "\x1B[0;37;-25536m", "\x1B[0;33;-25536m"},
                  {0x03, 0x07, 0x07, 0x06}}),
    test::caseName);

}  // namespace
}  // namespace brennik

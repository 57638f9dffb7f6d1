// SPDX-License-Identifier: MIT
// The board description that the demo and the tests make user files from.

#include "userdat/user_record_builder.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "support/test_support.hpp"

namespace brennik::tools {
namespace {

TEST(UserDescription, ReadsOneUserALine) {
    auto users = parseUserDescription(
        "# a comment\n"
        "\n"
        "Marta Kowalczyk | 3120 | SYSOP | - | 48211 | 12044\n"
        "  J\\x94rg  |  7 | 0x60 | F1=0x1000 F2=2 | -5 | 70000\r\n");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].name, "Marta Kowalczyk");
    EXPECT_EQ(users[0].timesCalled, 3120);
    EXPECT_EQ(users[0].privilege, 0xD0);
    EXPECT_EQ(users[0].kUploaded, 48211);
    EXPECT_EQ(users[0].kDownloaded, 12044);
    EXPECT_EQ(users[1].name, "J\x94rg");
    EXPECT_EQ(users[1].privilege, 0x60);
    EXPECT_EQ(users[1].flagWord1, 0x1000);
    EXPECT_EQ(users[1].flagWord2, 2);
    EXPECT_EQ(users[1].kUploaded, -5);
    EXPECT_EQ(users[1].kDownloaded, 70000);
}

struct NumberCase {
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.written; }
    std::string written;
    std::uint16_t calls;
};

class DescriptionNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(DescriptionNumbers, AreReadAsWritten) {
    auto users = parseUserDescription("A | " + GetParam().written + " | NORMAL | - | 0 | 0\n");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].timesCalled, GetParam().calls);
}

// Leading zeros make no octal number; 0x makes a hexadecimal one.
INSTANTIATE_TEST_SUITE_P(Numbers, DescriptionNumbers,
                         testing::Values(NumberCase{"0010", 10}, NumberCase{"08", 8}, NumberCase{"0", 0},
                                         NumberCase{"65535", 65535}, NumberCase{"0x10", 16}, NumberCase{" 7 ", 7}));

TEST(UserDescription, NamesTheLineOfAMistake) {
    EXPECT_THROW(parseUserDescription("A | 1 | NORMAL | - | 0\n"), DescriptionError);
    try {
        parseUserDescription("A | 1 | NORMAL | - | 0 | 0\nB | many | NORMAL | - | 0 | 0\n");
        FAIL();
    } catch (const DescriptionError& error) {
        EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
    }
}

struct NameCase {
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string written;  // in the description, UTF-8
    std::string stored;   // in the user file, code page 437
};

class DescriptionNames : public testing::TestWithParam<NameCase> {};

TEST_P(DescriptionNames, AreStoredInCodePage437) {
    auto users = parseUserDescription(GetParam().written + " | 1 | NORMAL | - | 0 | 0\n");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DescriptionNames,
    testing::Values(NameCase{"Ascii", "Ivan Petrov", "Ivan Petrov"},
                    NameCase{"Umlauts", "Jürgen Öhler", "J\x81rgen \x99hler"},
                    NameCase{"AcuteAccent", "José Martín", "Jos\x82 Mart\xA1n"},
                    NameCase{"SharpS", "Strauß", "Strau\xE1"},
                    NameCase{"BoxDrawingAsWritten", "│Bar", "\xB3" "Bar"},
                    NameCase{"RawByteEscape", "J\\x94rg", "J\x94rg"},
                    NameCase{"BackslashEscape", "A\\\\B", "A\\B"}),
    [](const auto& row) { return std::string(row.param.name); });

struct MistakeCase {
    friend void PrintTo(const MistakeCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string line;
    std::string said;  // part of the message
};

class DescriptionMistakes : public testing::TestWithParam<MistakeCase> {};

TEST_P(DescriptionMistakes, AreRefusedNamingTheLine) {
    try {
        parseUserDescription("Fine | 1 | NORMAL | - | 0 | 0\n" + GetParam().line + "\n");
        FAIL() << "accepted";
    } catch (const DescriptionError& error) {
        std::string message = error.what();
        EXPECT_EQ(message.rfind("line 2: ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().said), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DescriptionMistakes,
    testing::Values(
        MistakeCase{"CallsAbove65535", "A | 70000 | NORMAL | - | 0 | 0", "times called 70000 does not fit"},
        MistakeCase{"NegativeCalls", "A | -1 | NORMAL | - | 0 | 0", "times called -1 does not fit"},
        MistakeCase{"PrivilegeAbove255", "A | 1 | 256 | - | 0 | 0", "privilege 256 does not fit"},
        MistakeCase{"FlagWordAbove65535", "A | 1 | NORMAL | F2=0x10000 | 0 | 0", "flag word 2 65536 does not fit"},
        MistakeCase{"KTotalAbove32Bits", "A | 1 | NORMAL | - | 0 | 4294967296", "K downloaded 4294967296 does not fit"},
        MistakeCase{"CharacterWithoutCp437Form", "Euro € | 1 | NORMAL | - | 0 | 0", "'€' in the name has no code page 437 form"},
        MistakeCase{"NotUtf8", "J\xFCrgen | 1 | NORMAL | - | 0 | 0", "not UTF-8"},
        MistakeCase{"NotANumber", "A | 1x | NORMAL | - | 0 | 0", "bad times called '1x'"},
        MistakeCase{"HexadecimalWithoutDigits", "A | 0x | NORMAL | - | 0 | 0", "bad times called '0x'"},
        MistakeCase{"FarTooLarge", "A | 1 | NORMAL | - | 0 | 99999999999999999999", "bad K downloaded"}),
    [](const auto& row) { return std::string(row.param.name); });

struct CommandCase {
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::size_t records;  // in the file made, when the status is 0
    std::string standardError;
};

class RecordBuilderCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(RecordBuilderCommand, TakesOnlyCountsABoardCanHold) {
    const CommandCase& c = GetParam();
    test::TempDir dir;
    test::ProgramResult result = test::runProgram(BRENNIK_MKUSERDAT_BINARY, c.arguments, dir.path);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.standardError, c.standardError);
    if (c.status == 0) {
        EXPECT_EQ(test::readFile(dir.file("USER.DAT")).size(), c.records * 1024);
    } else {
        EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{});
    }
}

const std::string kCountRefused = "brennik-mkuserdat: --random takes a COUNT of 1 to 10922 users and a SEED of 0 to 4294967295\n";

INSTANTIATE_TEST_SUITE_P(
    Random, RecordBuilderCommand,
    testing::Values(CommandCase{"One", {"--random", "1", "USER.DAT"}, 0, 1, ""},
                    CommandCase{"LeadingZeros", {"--random", "0010", "USER.DAT"}, 0, 10, ""},
                    CommandCase{"TheLimit", {"--random", "10922", "USER.DAT", "7"}, 0, 10922, ""},
                    CommandCase{"Zero", {"--random", "0", "USER.DAT"}, 2, 0, kCountRefused},
                    CommandCase{"Negative", {"--random", "-1", "USER.DAT"}, 2, 0, kCountRefused},
                    CommandCase{"AboveTheLimit", {"--random", "10923", "USER.DAT"}, 2, 0, kCountRefused},
                    CommandCase{"NotANumber", {"--random", "abc", "USER.DAT"}, 2, 0, kCountRefused},
                    CommandCase{"BadSeed", {"--random", "5", "USER.DAT", "x"}, 2, 0, kCountRefused}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UserFile, IsRecordsOf1024BytesOneAfterAnother) {
    auto bytes = buildUserFile({{"A", 1}, {"B", 2}});
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(bytes[0], 'A');
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[1024], 'B');
    EXPECT_EQ(bytes[1024 + 136], 2);
}

}  // namespace
}  // namespace brennik::tools

// SPDX-License-Identifier: MIT
// The board description that the demo and the tests make user files from,
// and brennik-mkuserdat, which makes them: its limits, its messages, its
// memory.

#include "userdat/user_record_builder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "core/cp437.hpp"
#include "support/test_support.hpp"

namespace brennik::tools {
namespace {

// The first user gives plain values; the second gathers the odd forms: blanks around the fields, a
// hexadecimal privilege, two flag words, a negative total and a CR before the line feed. In the
// C++ source "\\x94" is a backslash and three characters, so it is the parser that makes the byte
// 0x94 of it.
TEST(UserDescription, ReadsOneUserALine) {
    auto users = parseUserDescription(
        "# a comment\n"
        "\n"
        "Marta Kowalczyk | 3120 | SYSOP | - | 48211 | 12044\n"
        "  J\\x94rg  |  7 | 0x60 | F1=0x1000 F2=2 | -5 | 70000\r\n");
    // A count of two shows that the comment and the empty line make no user. It is an ASSERT
    // because the lines below index both entries.
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].name, "Marta Kowalczyk");
    EXPECT_EQ(users[0].timesCalled, 3120);
    // The privilege may be a name or a number: SYSOP is read as 0xD0, while the second user's 0x60
    // is taken as written.
    EXPECT_EQ(users[0].privilege, 0xD0);
    EXPECT_EQ(users[0].kUploaded, 48211);
    EXPECT_EQ(users[0].kDownloaded, 12044);
    EXPECT_EQ(users[1].name, "J\x94rg");
    EXPECT_EQ(users[1].privilege, 0x60);
    EXPECT_EQ(users[1].flagWord1, 0x1000);
    EXPECT_EQ(users[1].flagWord2, 2);
    // The K totals are signed and wider than 16 bits: -5 stays negative and 70000, more than
    // 65535, is kept whole. The times called above have only 16 unsigned bits.
    EXPECT_EQ(users[1].kUploaded, -5);
    EXPECT_EQ(users[1].kDownloaded, 70000);
}

// No case name here, unlike the other case structs: GoogleTest numbers these tests and finds
// PrintTo through the argument's type, so a failure prints the text as written.
struct NumberCase {
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.written; }
    std::string written;
    std::uint16_t calls;
};

class DescriptionNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(DescriptionNumbers, AreReadAsWritten) {
    // The number lands between two blanks of its own, so the case " 7 " has two on each side and
    // still must give 7.
    auto users = parseUserDescription("A | " + GetParam().written + " | NORMAL | - | 0 | 0\n");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].timesCalled, GetParam().calls);
}

// Leading zeros make no octal number; 0x makes a hexadecimal one.
INSTANTIATE_TEST_SUITE_P(Numbers, DescriptionNumbers,
                         testing::Values(NumberCase{"0010", 10}, NumberCase{"08", 8}, NumberCase{"0", 0},
                                         NumberCase{"65535", 65535}, NumberCase{"0x10", 16}, NumberCase{"0X1f", 31},
                                         NumberCase{" 7 ", 7}));

// The end of the text ends a line as a line feed does. Were only terminated lines read, user B
// would be lost without an error.
TEST(UserDescription, TakesTheLastLineWithoutALineEnd) {
    auto users = parseUserDescription("A | 1 | NORMAL | - | 0 | 0\nB | 2 | NORMAL | - | 0 | 0");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1].name, "B");
    EXPECT_EQ(users[1].timesCalled, 2);
}

struct FlagWordsCase : test::NamedCase {
    std::string written;
    std::uint16_t flagWord1, flagWord2;
};

class DescriptionFlagWords : public testing::TestWithParam<FlagWordsCase> {};

// A token adds its bits to those already set in its word and does not replace them: "F1=1
// F1=0x8000" gives 0x0001 and 0x8000 together, 0x8001. The order of F1 and F2 is free.
TEST_P(DescriptionFlagWords, AreTheBitsOfTheirTokens) {
    auto users = parseUserDescription("A | 1 | NORMAL | " + GetParam().written + " | 0 | 0\n");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].flagWord1, GetParam().flagWord1);
    EXPECT_EQ(users[0].flagWord2, GetParam().flagWord2);
}

// Both "-" and an empty field mean no flags. The token names are read in either case, and several
// blanks between two tokens count as one separator.
INSTANTIATE_TEST_SUITE_P(
    Tokens, DescriptionFlagWords,
    testing::Values(FlagWordsCase{"None", "-", 0, 0}, FlagWordsCase{"NothingWritten", "", 0, 0},
                    FlagWordsCase{"TheFirstInSmallLetters", "f1=3", 3, 0},
                    FlagWordsCase{"TheSecondInSmallLetters", "f2=0x10", 0, 16},
                    FlagWordsCase{"OneWordTwice", "F1=1 F1=0x8000", 0x8001, 0},
                    FlagWordsCase{"BothBetweenBlanks", "F2=2   F1=1", 1, 2}),
    test::caseName);

// The first description has five fields where six are needed. The second has a good line before
// the bad one, so the number in the message must be that of the line at fault and not a constant
// 1.
TEST(UserDescription, NamesTheLineOfAMistake) {
    EXPECT_THROW(parseUserDescription("A | 1 | NORMAL | - | 0\n"), DescriptionError);
    // Caught by hand because the message is looked at too, which EXPECT_THROW does not offer.
    try {
        parseUserDescription("A | 1 | NORMAL | - | 0 | 0\nB | many | NORMAL | - | 0 | 0\n");
        FAIL();
    } catch (const DescriptionError& error) {
        EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
    }
}

struct NameCase : test::NamedCase {
    std::string written;  // in the description, UTF-8
    std::string stored;   // in the user file, code page 437
};

class DescriptionNames : public testing::TestWithParam<NameCase> {};

// Names are written in UTF-8 and stored one byte to a character: "ü", two bytes in the
// description, becomes the single byte 0x81.
TEST_P(DescriptionNames, AreStoredInCodePage437) {
    auto users = parseUserDescription(GetParam().written + " | 1 | NORMAL | - | 0 | 0\n");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, GetParam().stored);
}

// The literal "\xB3" "Bar" is split because a hexadecimal escape in C++ takes every hexadecimal
// digit that follows, and B and a are such digits. In a description a raw byte is \x with two
// digits, and a backslash itself is written twice.
INSTANTIATE_TEST_SUITE_P(
    Names, DescriptionNames,
    testing::Values(NameCase{"Ascii", "Ivan Petrov", "Ivan Petrov"},
                    NameCase{"Umlauts", "Jürgen Öhler", "J\x81rgen \x99hler"},
                    NameCase{"AcuteAccent", "José Martín", "Jos\x82 Mart\xA1n"},
                    NameCase{"SharpS", "Strauß", "Strau\xE1"},
                    NameCase{"BoxDrawingAsWritten", "│Bar", "\xB3" "Bar"},
                    NameCase{"RawByteEscape", "J\\x94rg", "J\x94rg"},
                    NameCase{"BackslashEscape", "A\\\\B", "A\\B"}),
    test::caseName);

// UTF-8 text with no control character (C0, DEL, C1): what reaches a
// terminal as characters only.
bool isPrintableUtf8(std::string_view text) {
    // The loop has no step of its own: nextUtf8 moves i past the character it reads. An empty text
    // passes.
    for (std::size_t i = 0; i < text.size();) {
        auto character = cp437::nextUtf8(text, i);
        // The test for no character comes first, since the value may be read only when there is
        // one. U+009B, the bytes C2 9B, is valid UTF-8 but lies in 0x7F to 0x9F and is refused;
        // U+00A0 is the first accepted above that range.
        if (!character || *character < 0x20 || (*character >= 0x7F && *character < 0xA0)) return false;
    }
    return true;
}

struct MistakeCase : test::NamedCase {
    std::string line;
    // Only a part, so that a case can leave out the rest of a long message; the line number before
    // it is checked for all cases alike.
    std::string said;  // part of the message
};

class DescriptionMistakes : public testing::TestWithParam<MistakeCase> {};

TEST_P(DescriptionMistakes, AreRefusedNamingTheLine) {
    try {
        parseUserDescription("Fine | 1 | NORMAL | - | 0 | 0\n" + GetParam().line + "\n");
        // FAIL records the failure and returns from the test. It does not throw, so the catch
        // below cannot hide it.
        FAIL() << "accepted";
    } catch (const DescriptionError& error) {
        std::string message = error.what();
        // Searching backwards from position 0 can match only at position 0, so this asks whether
        // the message begins with the line number.
        EXPECT_EQ(message.rfind("line 2: ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().said), std::string::npos) << message;
        // Messages quote parts of the description and end up on a terminal. Control bytes and
        // bytes that are not UTF-8 must therefore come out escaped, whatever the line held.
        EXPECT_TRUE(isPrintableUtf8(message)) << message;
    }
}

// The message depends on where the parser stops. "\x4" at the end of a name lacks a character and
// is a bad escape; "\x4Z" has both, but one is no digit, and is a bad \x escape. A byte that is
// not UTF-8 is named as such in a name, but quoted as \x9b in a number. Numbers out of range are
// reported in decimal, so F2=0x10000 reads 65536.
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
        MistakeCase{"NoTimesCalled", "A |   | NORMAL | - | 0 | 0", "missing times called"},
        MistakeCase{"AMinusSignAlone", "A | - | NORMAL | - | 0 | 0", "bad times called '-'"},
        // Up to 2^40 a number is one, and too large for its field; past it, no number.
        MistakeCase{"TheLargestNumber", "A | 1 | NORMAL | - | 0 | 1099511627776",
                    "K downloaded 1099511627776 does not fit (-2147483648 to 2147483647)"},
        MistakeCase{"PastTheLargestNumber", "A | 1 | NORMAL | - | 0 | 0x10000000001", "bad K downloaded '0x10000000001'"},
        MistakeCase{"AFlagWordWithoutItsNumber", "A | 1 | NORMAL | F1= | 0 | 0",
                    "bad flag word 'F1=' (use -, F1=n or F2=n)"},
        MistakeCase{"TheSecondFlagWordWithoutItsNumber", "A | 1 | NORMAL | F1=1 F2= | 0 | 0", "bad flag word 'F2='"},
        MistakeCase{"ABackslashEndingTheName", "A\\ | 1 | NORMAL | - | 0 | 0", "bad escape in name"},
        MistakeCase{"AnEscapeOfAnotherLetter", "A\\n | 1 | NORMAL | - | 0 | 0", "bad escape in name"},
        MistakeCase{"ARawByteCutShort", "A\\x4 | 1 | NORMAL | - | 0 | 0", "bad escape in name"},
        MistakeCase{"ARawByteOfNoHexadecimalDigit", "A\\xZZ | 1 | NORMAL | - | 0 | 0", "bad \\x escape in name"},
        MistakeCase{"ARawByteOfOneHexadecimalDigit", "A\\x4Z | 1 | NORMAL | - | 0 | 0", "bad \\x escape in name"},
        MistakeCase{"FarTooLarge", "A | 1 | NORMAL | - | 0 | 99999999999999999999", "bad K downloaded"},
        MistakeCase{"EscapeInANumber", "A | 1\x1b[2J | NORMAL | - | 0 | 0", "bad times called '1\\x1b[2J'"},
        MistakeCase{"BellAndDeleteInAFlagWord", "A | 1 | NORMAL | F3=\a\x7F | 0 | 0", "bad flag word 'F3=\\x07\\x7f'"},
        MistakeCase{"ByteThatIsNotUtf8InANumber", "A | 1\x9B | NORMAL | - | 0 | 0", "bad times called '1\\x9b'"},
        MistakeCase{"C1ControlInTheName", "A\xC2\x9B[2J | 1 | NORMAL | - | 0 | 0",
                    "'\\xc2\\x9b' in the name has no code page 437 form"}),
    test::caseName);

// ---- The program -------------------------------------------------------------

// A description of that many users after a comment line: user n stands on
// line n + 1.
std::string manyUsers(std::size_t users) {
    std::string text = "# name | times called | privilege | flag words | K uploaded | K downloaded\n";
    for (std::size_t i = 1; i <= users; ++i) text += "User " + std::to_string(i) + " | 1 | NORMAL | - | 0 | 0\n";
    return text;
}

// file_size throws when the file is missing, which fails the test instead of giving a size that
// could be compared by mistake.
std::uintmax_t sizeOf(const std::string& path) { return std::filesystem::file_size(path); }

struct CommandCase : test::NamedCase {
    std::string description;  // written under the name below, when not empty
    std::vector<std::string> arguments;
    int status;
    std::size_t records;  // in USER.DAT, when the status is 0
    std::string standardError;
    std::string descriptionName = "users.txt";
};

class RecordBuilderCommand : public testing::TestWithParam<CommandCase> {};

// Each case runs the real program in a fresh directory and checks its status, its whole standard
// error and what it leaves behind. The cases use status 2 for a refused command line and 1 for
// work that failed.
TEST_P(RecordBuilderCommand, MakesAUserFileOrNoneAndSaysWhy) {
    const CommandCase& c = GetParam();
    test::TempDir dir;
    // The names expected in the directory afterwards: the description, if one was written, and
    // USER.DAT only after success.
    std::vector<std::string> left;
    if (!c.description.empty()) {
        test::writeFile(dir.file(c.descriptionName), c.description);
        left.push_back(c.descriptionName);
    }
    test::ProgramResult result = test::runProgram(BRENNIK_MKUSERDAT_BINARY, c.arguments, dir.path);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.standardError, c.standardError);
    if (c.status == 0) {
        // A record takes 1024 bytes, so ten users must give a file of 10240.
        EXPECT_EQ(sizeOf(dir.file("USER.DAT")), c.records * 1024);
        left.push_back("USER.DAT");
    }
    // Sorted by byte, USER.DAT comes before users.txt although it was added after it; the
    // directory is compared in that order.
    std::sort(left.begin(), left.end());
    // The whole listing is compared, so a partial USER.DAT or a leftover temporary file fails the
    // case too.
    EXPECT_EQ(test::listDirectory(dir.path), left);
}

const std::string kCountRefused = "brennik-mkuserdat: --random takes a COUNT of 1 to 65535 users and a SEED of 0 to 4294967295\n";
// Compared in full: a change to the program's usage text has to be made here as well.
const std::string kUsageRefused =
    "usage: brennik-mkuserdat DESCRIPTION USER.DAT\n"
    "       brennik-mkuserdat --random COUNT USER.DAT [SEED]\n"
    "       brennik-mkuserdat --history BRENNIK.HST DAY USER.DAT [DAY USER.DAT...]\n"
    "       brennik-mkuserdat --help | --version\n"
    "See brennik-mkuserdat(1).\n";

// Both ends of each range are tried: counts 1 and 65535 pass, 0 and 65536 do not; seed 4294967295
// passes, one more does not. "0010" must make ten records, not the eight of an octal reading.
INSTANTIATE_TEST_SUITE_P(
    Random, RecordBuilderCommand,
    testing::Values(CommandCase{"One", "", {"--random", "1", "USER.DAT"}, 0, 1, ""},
                    CommandCase{"LeadingZeros", "", {"--random", "0010", "USER.DAT"}, 0, 10, ""},
                    CommandCase{"TheLimit", "", {"--random", "65535", "USER.DAT", "7"}, 0, 65535, ""},
                    CommandCase{"Zero", "", {"--random", "0", "USER.DAT"}, 2, 0, kCountRefused},
                    CommandCase{"Negative", "", {"--random", "-1", "USER.DAT"}, 2, 0, kCountRefused},
                    CommandCase{"AboveTheLimit", "", {"--random", "65536", "USER.DAT"}, 2, 0, kCountRefused},
                    CommandCase{"NotANumber", "", {"--random", "abc", "USER.DAT"}, 2, 0, kCountRefused},
                    CommandCase{"BadSeed", "", {"--random", "5", "USER.DAT", "x"}, 2, 0, kCountRefused},
                    CommandCase{"NoCount", "", {"--random", "", "USER.DAT"}, 2, 0, kCountRefused},
                    CommandCase{"ACountAndALetter", "", {"--random", "5x", "USER.DAT"}, 2, 0, kCountRefused},
                    CommandCase{"TheLargestSeed", "", {"--random", "3", "USER.DAT", "4294967295"}, 0, 3, ""},
                    CommandCase{"ASeedAboveTheLargest", "", {"--random", "3", "USER.DAT", "4294967296"}, 2, 0,
                                kCountRefused}),
    test::caseName);

// A file name in a message shows each control byte as "?", so ESC and BEL in "bad\x1b]0;x\a.txt"
// become two question marks, while text quoted from inside a description is escaped as \x1b. That
// case also sets the last field, as its description stands under that odd name. A good first line
// does not save the file when the second is wrong.
INSTANTIATE_TEST_SUITE_P(
    Description, RecordBuilderCommand,
    testing::Values(
        CommandCase{"OneUser", "A | 1 | NORMAL | - | 0 | 0\n", {"users.txt", "USER.DAT"}, 0, 1, ""},
        CommandCase{"NoUser", "# a comment, and a blank line\n\n", {"users.txt", "USER.DAT"}, 1, 0,
                    "brennik-mkuserdat: users.txt: no user described (a user file holds 1 to 65535)\n"},
        CommandCase{"OneUserMoreThanAUserFileHolds", manyUsers(65536), {"users.txt", "USER.DAT"}, 1, 0,
                    "brennik-mkuserdat: users.txt: line 65537: more users than a user file holds (65535)\n"},
        CommandCase{"AMistakeLeavesNoFile", "A | 1 | NORMAL | - | 0 | 0\nB | 1 | NORMAL | - | 0\n",
                    {"users.txt", "USER.DAT"}, 1, 0,
                    "brennik-mkuserdat: users.txt: line 2: expected 6 fields separated by '|'\n"},
        CommandCase{"NoDescription", "", {"missing.txt", "USER.DAT"}, 1, 0,
                    "brennik-mkuserdat: cannot read missing.txt: No such file or directory\n"},
        CommandCase{"ControlBytesInTheDescriptionsName", "A | x | NORMAL | - | 0 | 0\n",
                    {"bad\x1b]0;x\a.txt", "USER.DAT"}, 1, 0,
                    "brennik-mkuserdat: bad?]0;x?.txt: line 1: bad times called 'x'\n", "bad\x1b]0;x\a.txt"},
        CommandCase{"ControlBytesInTheOutputsName", "A | 1 | NORMAL | - | 0 | 0\n",
                    {"users.txt", "no\x1b[2J/USER.DAT"}, 1, 0,
                    "brennik-mkuserdat: cannot write no?[2J/USER.DAT: No such file or directory\n"},
        CommandCase{"NoOutput", "A | 1 | NORMAL | - | 0 | 0\n", {"users.txt"}, 2, 0, kUsageRefused},
        CommandCase{"AnOptionAsTheDescription", "A | 1 | NORMAL | - | 0 | 0\n", {"--rand", "USER.DAT"}, 2, 0,
                    kUsageRefused}),
    test::caseName);

const std::string kDaysRefused =
    "brennik-mkuserdat: --history takes days YYYY-MM-DD from 1970-01-01 on, each after the one before, each with "
    "its user file\n";

// The history's days as the builder takes them; nothing is written for a
// command line it refuses.
INSTANTIATE_TEST_SUITE_P(
    History, RecordBuilderCommand,
    testing::Values(CommandCase{"NoDate", "", {"--history", "H", "June", "USER.DAT"}, 2, 0, kDaysRefused},
                    CommandCase{"NoSuchDay", "", {"--history", "H", "2026-02-29", "USER.DAT"}, 2, 0, kDaysRefused},
                    CommandCase{"ADayBeforeAnyRun", "", {"--history", "H", "1969-12-31", "USER.DAT"}, 2, 0, kDaysRefused},
                    CommandCase{"DaysOutOfOrder", "",
                                {"--history", "H", "2026-06-02", "A.DAT", "2026-06-01", "B.DAT"}, 2, 0, kDaysRefused},
                    CommandCase{"ADayTwice", "",
                                {"--history", "H", "2026-06-02", "A.DAT", "2026-06-02", "B.DAT"}, 2, 0, kDaysRefused},
                    CommandCase{"ADayWithoutItsUserFile", "", {"--history", "H", "2026-06-02"}, 2, 0, kUsageRefused},
                    CommandCase{"ALaterDayWithoutItsUserFile", "",
                                {"--history", "H", "2026-06-01", "A.DAT", "2026-06-02"}, 2, 0, kUsageRefused},
                    CommandCase{"AMissingUserFile", "", {"--history", "H", "2026-06-02", "none.dat"}, 1, 0,
                                "brennik-mkuserdat: cannot read none.dat: No such file or directory\n"}),
    test::caseName);

// A name and its NUL must fit before times called (offset 136); the program
// shows 35 characters of a longer one.
struct NameLengthCase : test::NamedCase {
    std::string written;  // once in the description, UTF-8
    char stored;          // in the record, code page 437
    std::size_t length;   // times written
    bool accepted;
};

class DescriptionNameLengths : public testing::TestWithParam<NameLengthCase> {};

TEST_P(DescriptionNameLengths, AreTakenWhileTheNameAndItsNulFitTheirField) {
    const NameLengthCase& c = GetParam();
    test::TempDir dir;
    std::string name;
    // The limit counts stored characters, not bytes of the description: 135 times "ü" is 270 bytes
    // and 135 times "\x41" is 540, and both fit.
    for (std::size_t i = 0; i < c.length; ++i) name += c.written;
    test::writeFile(dir.file("users.txt"), "Sysop | 1 | SYSOP | - | 0 | 0\n" + name + " | 7 | NORMAL | - | 0 | 0\n");
    test::ProgramResult result = test::runProgram(BRENNIK_MKUSERDAT_BINARY, {"users.txt", "USER.DAT"}, dir.path);
    if (!c.accepted) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standardError, "brennik-mkuserdat: users.txt: line 2: the name has " +
                                            std::to_string(c.length) + " characters; a record holds at most 135\n");
        EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"users.txt"});
        return;
    }
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardError, "");
    std::string file = test::readFile(dir.file("USER.DAT"));
    // Two records of 1024 bytes. It must hold before the next line, where substr throws if the
    // file is shorter than the offset.
    ASSERT_EQ(file.size(), 2048u);
    std::string_view record = std::string_view(file).substr(1024);
    EXPECT_EQ(record.substr(0, c.length), std::string(c.length, c.stored));
    // For the longest name this NUL is at offset 135, the last byte before times called. With 136
    // characters it would fall on offset 136.
    EXPECT_EQ(record[c.length], '\0');
    // The seven calls, low byte first, show that the name did not run into them. The length 2 is
    // given because a string made from the literal alone would end before its zero byte.
    EXPECT_EQ(record.substr(136, 2), std::string("\x07\x00", 2));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DescriptionNameLengths,
    testing::Values(NameLengthCase{"ThirtyFive", "a", 'a', 35, true},
                    NameLengthCase{"TheLongest", "a", 'a', 135, true},
                    NameLengthCase{"TheLongestInTwoByteCharacters", "ü", '\x81', 135, true},
                    NameLengthCase{"TheLongestInRawBytes", "\\x41", 'A', 135, true},
                    NameLengthCase{"OneIntoTimesCalled", "a", 'a', 136, false},
                    NameLengthCase{"FiveIntoTimesCalled", "a", 'a', 140, false},
                    NameLengthCase{"OneIntoTimesCalledInRawBytes", "\\x41", 'A', 136, false}),
    test::caseName);

// ---- No memory ---------------------------------------------------------------

// With the address space limited to that many KiB.
test::ProgramResult runWithin(long kib, const test::TempDir& dir) {
    // The arguments are fixed, so users.txt must already be in the directory when this is called.
    return test::runWithinAddressSpace(kib, BRENNIK_MKUSERDAT_BINARY, {"users.txt", "USER.DAT"}, dir.path);
}

TEST(RecordBuilderMemory, MakesTheLargestBoardInHalfTheSizeOfItsUserFile) {
    if (test::kSanitized) GTEST_SKIP() << "the sanitizers reserve far more address space than any limit leaves";
    test::TempDir dir;
    test::writeFile(dir.file("users.txt"), manyUsers(65535));
    // The limit is 32 MiB, while 65535 records of 1024 bytes are nearly 64 MiB. The builder can
    // only succeed if it does not hold the whole user file in memory.
    test::ProgramResult result = runWithin(32 * 1024, dir);
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(sizeOf(dir.file("USER.DAT")), 65535u * 1024);
}

TEST(RecordBuilderMemory, EndsWithItsOwnMessageAndNoFileWhenMemoryRunsOut) {
    if (test::kSanitized) GTEST_SKIP() << "the sanitizers reserve far more address space than any limit leaves";
    if (test::kCoverage) GTEST_SKIP() << "the coverage counters, written at the end, need memory the limit leaves none of";
    test::TempDir dir;
    test::writeFile(dir.file("users.txt"), manyUsers(65535));
    // Counts the runs that ended with the builder's own message, so that the test cannot pass
    // without having seen one.
    int told = 0;
    // Whether the program could be loaded at all; a run that was must end
    // with a user file or with the builder's own message and none.
    auto loadedWithin = [&](long kib) {
        test::ProgramResult result = runWithin(kib, dir);
        // The loader's own failures (no room for a library, or for the
        // thread's storage) end with 127, a status the builder never gives.
        if (result.status == 127) return false;
        // A success is allowed here. Its USER.DAT is removed because a later run that fails must
        // find only users.txt in the directory.
        if (result.status == 0) {
            ::unlink(dir.file("USER.DAT").c_str());
            return true;
        }
        EXPECT_EQ(result.status, 1) << kib;
        EXPECT_EQ(result.standardError, "brennik-mkuserdat: out of memory\n") << kib;
        EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"users.txt"}) << kib;
        ++told;
        return true;
    };
    // Down from a limit the board does not fit in to one the program cannot
    // be loaded in; then across that edge in small steps, where the C++
    // runtime itself found no memory as it started.
    long kib = 16384;
    while (kib > 0 && loadedWithin(kib)) kib -= 512;
    // The loop above stops at the first limit that does not load, within 512 KiB of one that did.
    // These 33 runs, 32 KiB apart, cross that edge; their results go unused because the checks are
    // made inside the lambda.
    for (long edge = kib; edge <= kib + 1024; edge += 32) loadedWithin(edge);
    // At least one run must have loaded and then run out of memory; otherwise the limits tried
    // missed the case this test is for.
    EXPECT_GT(told, 0);
}

// Given 112 MiB more than a board of one user takes, a description of 64
// MiB, the most there may be, does not fit: read whole and then copied, it
// needs twice that. The builder's own message and no file; what it gave up
// leaves the room that anything else needs at its end (the coverage
// counters do).
TEST(RecordBuilderMemory, EndsWithItsOwnMessageAndNoFileWhenADescriptionDoesNotFit) {
    if (test::kSanitized) GTEST_SKIP() << "the sanitizers reserve far more address space than any limit leaves";
    test::TempDir dir;
    test::writeFile(dir.file("users.txt"), "A | 1 | NORMAL | - | 0 | 0\n");
    // Measured and not fixed, as the space needed merely to load and run differs between builds
    // and systems.
    long least = test::leastAddressSpace(BRENNIK_MKUSERDAT_BINARY, {"users.txt", "USER.DAT"}, dir.path);
    // The measuring leaves a USER.DAT. It has to go before the real run, whose check is that no
    // user file is there.
    ASSERT_EQ(::unlink(dir.file("USER.DAT").c_str()), 0);
    test::writeFile(dir.file("users.txt"), "");
    // Growing the emptied file gives 64 MiB that read as zero bytes, without writing them out.
    ASSERT_EQ(::truncate(dir.file("users.txt").c_str(), off_t{64} << 20), 0);
    // The extra 112 MiB holds the 64 MiB text once but not twice, which would take 128. The
    // failure so comes after the program has started and while it handles the description.
    test::ProgramResult result = runWithin(least + 112 * 1024, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-mkuserdat: out of memory\n");
    EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"users.txt"});
}

// Calls the builder directly, without the program. Each user here gives only a name and the times
// called, so byte 1 is the NUL after "A", and the second user's calls are at 1024 + 136, low byte
// first.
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

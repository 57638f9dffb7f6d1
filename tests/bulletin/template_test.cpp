// SPDX-License-Identifier: MIT
// Templates of the SysOp's own art: each field filled to exactly its columns
// and everything around it kept byte for byte, codes included; what a check
// tells of a template; and a template read as the run reads it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <ostream>

#include "bulletin/template_bulletin.hpp"
#include "platform/error_text.hpp"
#include "support/expected_bulletin.hpp"
#include "support/test_support.hpp"

namespace brennik {
namespace {

// Puts templates through the renderer, the piece reader, the checker and the loading from disk,
// and compares what comes out. One table of fields serves two tests: renderTemplate has to give
// the filled art, and the pieces of nextArtPiece have to join up to the template itself. A second
// table holds what checkArt tells, line by line. The tests after it build index files and board
// directories, since templateRankings and readTemplate work from open files. The spans made here
// look into the text they are given, so that text has to outlive them.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// No two characters are alike, so a cut shows exactly where it fell: ten columns give
// "ABCDEFGHIJ".
const std::string kLongName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";  // 35, an index file's whole name field

// A run's values as the fields see them: three callers, two downloaders (the
// second with a count wider than any count field of its own length), one
// uploader, a monthly period.
TemplateValues runValues() {
    TemplateValues values;
    // The second name holds BEL, ESC and DEL, which a field shows as question marks; the third
    // holds bytes above 0x7F, which it keeps.
    values.ranked[0] = {{1874, "Jim Halloran"}, {75, "Z\x07\x1B[2Jdo\x7F"}, {12, "J\x81rgen \x99hler"}};
    // A downloader's count is shown with a K behind it: 70000 then takes exactly the six columns
    // of @D01V@, while 123456789 needs ten.
    values.ranked[1] = {{70000, "FRANK"}, {123456789, "BIG"}};
    values.ranked[2] = {{55, kLongName}};
    values.title = "The Lighthouse";
    values.today = dayOf({2026, 6, 15});
    values.period = Period{PeriodKind::Month, 0};
    // Another day than today, so @DATE@ and @FROM@ cannot pass by showing each other's value.
    values.from = dayOf({2026, 6, 1});
    return values;
}

using ValueChange = std::function<void(TemplateValues&)>;
// The default for rows that change nothing. The test calls the change without asking whether there
// is one, and calling an empty std::function throws.
const ValueChange kAsTheRun = [](TemplateValues&) {};
// A default Period is the all-time one, shown as "ALL". The first day is removed as well, so that
// @FROM@ has no day to show and gives blanks.
const ValueChange kLifetime = [](TemplateValues& v) {
    v.period = Period{};
    v.from.reset();
};

// The kind and the change come last and have defaults, so a row can stop after its filled text; a
// row with a change of its own has to name the kind first.
struct FieldCase : test::NamedCase {
    std::string art;
    std::string filled;
    ArtKind kind = ArtKind::Text;
    ValueChange change = kAsTheRun;
};

class Fields : public testing::TestWithParam<FieldCase> {};

TEST_P(Fields, AreFilledToTheirColumnsAndTheArtKeptAsItStands) {
    // Made anew for each row, so one row's change cannot reach the next.
    TemplateValues values = runValues();
    GetParam().change(values);
    EXPECT_EQ(renderTemplate(bytesOf(GetParam().art), GetParam().kind, values), GetParam().filled);
}

// The reader's pieces, put together, are the template: nothing is lost or
// taken twice, whatever the art holds.
TEST_P(Fields, AreReadAsPiecesThatMakeUpTheTemplate) {
    ArtReader reader = readArt(bytesOf(GetParam().art), GetParam().kind);
    std::string joined;
    while (auto piece = nextArtPiece(reader)) {
        // A piece without bytes would leave the joined text as it was, and the comparison after
        // the loop could not notice it.
        EXPECT_FALSE(piece->bytes.empty());
        joined += piece->bytes;
    }
    EXPECT_EQ(joined, GetParam().art);
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Without a width, a field takes the columns its own code takes, both "@" included: @C01N@ is six
// characters, so "Jim Halloran" is cut to "Jim Ha" and 1874 gets two blanks before it. A name is
// cut to fit, but a count never is, since fewer digits would be a different number: it becomes
// asterisks. An unknown code is copied without using up its closing "@", which may open the next
// field, so "@FOO@C01N@" gives "@FOOJim Ha". An "@" inside an ANSI or AVATAR code belongs to that
// code and opens no field.
INSTANTIATE_TEST_SUITE_P(
    Template, Fields,
    testing::Values(
        FieldCase{"CallerNameTakesTheFieldsOwnLength", "[@C01N@]", "[Jim Ha]"},
        FieldCase{"CallerNamePaddedOnTheRight", "[@C01N:20@]", "[Jim Halloran        ]"},
        FieldCase{"CallerCountPaddedOnTheLeft", "[@C01V@]", "[  1874]"},
        FieldCase{"DownloaderCountInKilobytes", "[@D01V:8@]", "[  70000K]"},
        FieldCase{"UploaderNameAndCount", "[@U01N:3@|@U01V:4@]", "[ABC| 55K]"},
        FieldCase{"SecondAndThirdPlace", "@C02V:3@@C03V:3@", " 75 12"},
        FieldCase{"Title", "[@TITLE:16@]", "[The Lighthouse  ]"},
        FieldCase{"TitleCut", "[@TITLE@]", "[The Lig]"},
        FieldCase{"Date", "[@DATE:10@]", "[2026-06-15]"},
        FieldCase{"Period", "[@PERIOD@]", "[MONTH   ]"},
        FieldCase{"PeriodOfDays", "[@PERIOD@]", "[DAYS 7  ]", ArtKind::Text,
                  [](TemplateValues& v) { v.period = Period{PeriodKind::Days, 7}; }},
        FieldCase{"PeriodOfAllTime", "[@PERIOD:3@]", "[ALL]", ArtKind::Text, kLifetime},
        FieldCase{"From", "[@FROM:12@]", "[2026-06-01  ]"},
        FieldCase{"FromWithoutAPeriodIsBlanks", "[@FROM:10@]", "[" + blanks(10) + "]", ArtKind::Text, kLifetime},
        FieldCase{"WidthOne", "[@C01N:1@|@C01V:1@|@TITLE:1@]", "[J|*|T]"},
        FieldCase{"Width80", "[@C01N:80@]", "[Jim Halloran" + blanks(68) + "]"},
        FieldCase{"WidthWithALeadingZero", "[@C01V:05@]", "[ 1874]"},
        FieldCase{"NameLongerThanItsField", "[@U01N:10@]", "[ABCDEFGHIJ]"},
        FieldCase{"WholeNameOfAnIndexRecord", "[@U01N:35@]", "[" + kLongName + "]"},
        FieldCase{"CountWiderThanItsField", "[@D02V@]", "[******]"},
        FieldCase{"CountExactlyItsField", "[@D01V:6@]", "[70000K]"},
        FieldCase{"RankBeyondTheListIsBlanks", "[@C04N:5@|@C04V:3@|@D99N@|@U02V@]",
                  "[     |   |" + blanks(6) + "|" + blanks(6) + "]"},
        FieldCase{"AtAtIsOneAt", "a@@b@@@@c", "a@b@@c"},
        FieldCase{"AtAtBeforeAField", "@@@C01V@", "@  1874"},
        FieldCase{"UnknownCodesAreCopied", "@FOO@ @X01N@ @C00N@ @C01X@ @c01n@ @C1N@", "@FOO@ @X01N@ @C00N@ @C01X@ @c01n@ @C1N@"},
        FieldCase{"WidthsOutsideTheRangeAreCopied", "@C01N:0@ @C01N:81@ @C01N:@ @C01N:1000@ @C01N:2x@",
                  "@C01N:0@ @C01N:81@ @C01N:@ @C01N:1000@ @C01N:2x@"},
        FieldCase{"AnUnknownCodeDoesNotSwallowTheFieldAfterIt", "@FOO@C01N@", "@FOOJim Ha"},
        FieldCase{"AWordTooLongForAFieldDoesNotEither", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ@C01N@",
                  "@ABCDEFGHIJKLMNOPQRSTUVWXYZJim Ha"},
        FieldCase{"AnAddressIsCopied", "Mail sysop@lighthouse.example, or @ me", "Mail sysop@lighthouse.example, or @ me"},
        FieldCase{"FieldAtTheEndOfTheFile", "end @C01V@", "end   1874"},
        FieldCase{"FieldCutByTheEndOfTheFile", "end @C01N", "end @C01N"},
        FieldCase{"FieldCutInItsWidth", "end @C01N:2", "end @C01N:2"},
        FieldCase{"AtAtTheEndOfTheFile", "end @", "end @"},
        FieldCase{"ControlBytesInANameAreQuestionMarks", "[@C02N:12@]", "[Z??[2Jdo?   ]"},
        FieldCase{"BytesAbove0x7FInANameStay", "[@C03N:12@]", "[J\x81rgen \x99hler]"},
        FieldCase{"ControlBytesInTheTitleAreQuestionMarks", "[@TITLE:6@]", "[A?[5mB]", ArtKind::Text,
                  [](TemplateValues& v) { v.title = "A\x1B[5mB"; }},
        FieldCase{"AnsiCodesAroundAFieldStay", "\x1B[2J\x1B[1;33;44m@C01N:12@\x1B[0m\x1B[10C@C01V@\r\n",
                  "\x1B[2J\x1B[1;33;44mJim Halloran\x1B[0m\x1B[10C  1874\r\n"},
        FieldCase{"AnAnsiCodeEndingInAtIsNoField", "\x1B[5@C01N@", "\x1B[5@C01N@"},
        FieldCase{"AnEscapeAndAtIsNoField", "\x1B@C01N@", "\x1B@C01N@"},
        FieldCase{"ACodeCutByTheEndOfTheFile", "@C01V@\x1B[1;3", "  1874\x1B[1;3"},
        FieldCase{"Cp437LineEndsAndCtrlZStay", "\xC9\xCD\xBB\r\n\xBA@C01N:4@\xBA\r\n\x1A", "\xC9\xCD\xBB\r\n\xBAJim \xBA\r\n\x1A"},
        FieldCase{"NulBytesStay", std::string("a\0@C01V:4@\0", 11), std::string("a\0" "1874\0", 7)},
        // In AVATAR art an attribute, a position or a repeat count may be "@".
        FieldCase{"AvatarAttributeAtBeforeAField", "\x16\x01@@C01N@", "\x16\x01@Jim Ha", ArtKind::Avatar},
        FieldCase{"TheSameBytesInPlainArtAreAtAt", "\x16\x01@@C01N@", "\x16\x01@C01N@"},
        FieldCase{"AvatarRepeatOfAt", "\x19@@x@C01V@", "\x19@@x  1874", ArtKind::Avatar},
        FieldCase{"AvatarPositionOfAt", "\x16\x08@@@C01V@", "\x16\x08@@  1874", ArtKind::Avatar},
        FieldCase{"AvatarCodeCutByTheEndOfTheFile", "@C01V@\x16\x01", "  1874\x16\x01", ArtKind::Avatar},
        FieldCase{"AnAvatarCommandEndingTheFile", "@C01V@\x16", "  1874\x16", ArtKind::Avatar},
        FieldCase{"RanksThatAreNoNumbers", "@CX1N@ @C1XN@ @CXXV@", "@CX1N@ @C1XN@ @CXXV@"},
        FieldCase{"AnAtBeforeACharacterPastTheLetters", "@~ @{C01N@ @|", "@~ @{C01N@ @|"},
        FieldCase{"DigitsBetweenAts", "@12@C01V@", "@12  1874"},
        // "PERIOD:80" and more: a word one longer than any field is passed over.
        FieldCase{"AWordOneLongerThanAnyFieldBeforeAnAt", "@ABCDEFGHIJKLMNOPQ@C01V@", "@ABCDEFGHIJKLMNOPQ  1874"},
        FieldCase{"AnEscapeEndingTheFile", "@C01V@\x1B", "  1874\x1B"},
        FieldCase{"AnEscapeOfACharacterSet", "\x1B(B@C01V@", "\x1B(B  1874"},
        // After ESC and its intermediate bytes, "@" is a final byte: the code ends there.
        FieldCase{"AnEscapeEndingInAt", "\x1B(@C01V@", "\x1B(@C01V@"},
        FieldCase{"AByteNoSequenceHoldsEndsAnEscape", "\x1B\x01@C01V@ \x1B[1\x02@C01V@",
                  "\x1B\x01  1874 \x1B[1\x02  1874"}),
    test::caseName);

struct FindingCase : test::NamedCase {
    std::string art;
    std::vector<std::string> told;  // "LINE: WHAT"
    ArtKind kind = ArtKind::Text;
    // With 20, rank 10 of the first row is within the list. The row on ranks beyond the list sets
    // 10 instead, so that rank 10 passes and rank 11 is told.
    unsigned listLength = 20;
};

class Findings : public testing::TestWithParam<FindingCase> {};

TEST_P(Findings, AreWhatARunPassesOverOrCannotShow) {
    std::vector<std::string> told;
    // The findings are compared as a list, so their number and order matter as well as their
    // words, and a row with an empty list demands that nothing is told.
    for (const ArtFinding& finding : checkArt(bytesOf(GetParam().art), GetParam().kind, GetParam().listLength))
        told.push_back(std::to_string(finding.line) + ": " + finding.text);
    EXPECT_EQ(told, GetParam().told);
}

// Puts the next field at column 71: ten columns then end at 80, which is allowed, and eleven reach
// 81, which is told.
const std::string k70 = std::string(70, 'x');

// A field's last column is its first plus its width less one: from column 75, ten columns run to
// 84. Fields count by their width, not by the length of their code, while an unknown one counts as
// the text it is copied as: "@FOO@" and 70 characters fill 75 columns, so a field of 20 runs to
// 95. Nine tabs lead to column 73. After 80 characters the cursor counts as standing at 81, so ten
// back is 71. Moving back stops at the first column. AVATAR art gets no column findings, though
// its unknown fields are still told.
INSTANTIATE_TEST_SUITE_P(
    Template, Findings,
    testing::Values(
        FindingCase{"NothingToTell", "\x1B[2J@C01N:20@ @TITLE:40@\r\n@D10V@ a@@b sysop@board.example\r\n", {}},
        FindingCase{"UnknownField", "\r\n\r\n@FOO@ x", {"3: unknown field \"@FOO@\", copied as it stands"}},
        FindingCase{"InLowerCase", "@c01n:20@",
                    {"1: unknown field \"@c01n:20@\", copied as it stands (did you mean \"@C01N:20@\"?)"}},
        FindingCase{"Misspelt", "@TITEL:30@",
                    {"1: unknown field \"@TITEL:30@\", copied as it stands (did you mean \"@TITLE:30@\"?)"}},
        FindingCase{"RankZero", "@D00V@", {"1: unknown field \"@D00V@\", copied as it stands"}},
        FindingCase{"WidthZero", "@C01N:0@", {"1: field \"@C01N:0@\": width 0 is not 1 to 80, copied as it stands"}},
        FindingCase{"Width81", "@DATE:81@", {"1: field \"@DATE:81@\": width 81 is not 1 to 80, copied as it stands"}},
        FindingCase{"CutByTheEnd", "x\n@C01N",
                    {"2: field \"@C01N\" cut short by the end of the file, copied as it stands"}},
        FindingCase{"RankBeyondTheList", "@C10N@ @C11N@\n@U99V:5@",
                    {"1: field \"@C11N@\": the run lists 10 users (-U), rank 11 stays blank",
                     "2: field \"@U99V:5@\": the run lists 10 users (-U), rank 99 stays blank"},
                    ArtKind::Text, 10},
        FindingCase{"EndsAtColumn80", k70 + "@C01N:10@\r\n", {}},
        FindingCase{"PastColumn80", k70 + "@C01N:11@\r\n", {"1: field \"@C01N:11@\" runs to column 81, past column 80"}},
        FindingCase{"FieldsBeforeItMoveIt", "@C01N:40@@C02N:40@@C03N:1@",
                    {"1: field \"@C03N:1@\" runs to column 81, past column 80"}},
        FindingCase{"CodesTakeNoColumns", "\x1B[1;33;44m" + k70 + "\x1B[0m@C01N:10@", {}},
        FindingCase{"CursorForward", "\x1B[70C@C01N:10@\r\n\x1B[70C@C01N:11@",
                    {"2: field \"@C01N:11@\" runs to column 81, past column 80"}},
        FindingCase{"CursorBack", std::string(80, 'x') + "\x1B[10D@C01N:10@\r\n" + std::string(80, 'x') + "\x1B[9D@C01N:10@",
                    {"2: field \"@C01N:10@\" runs to column 81, past column 80"}},
        FindingCase{"CursorToAPlace", "\x1B[5;75H@DATE:10@\x1B[1;71f@DATE:10@",
                    {"1: field \"@DATE:10@\" runs to column 84, past column 80"}},
        FindingCase{"CursorToAColumn", "\x1B[75G@DATE@\r\n\x1B[76G@DATE@", {"2: field \"@DATE@\" runs to column 81, past column 80"}},
        FindingCase{"SavedPosition", "\x1B[s" + std::string(75, 'x') + "\x1B[u@C01N:80@", {}},
        FindingCase{"CarriageReturnStartsAgain", std::string(75, 'x') + "\r@C01N:80@", {}},
        FindingCase{"Tabs", std::string(9, '\t') + "@C01N:9@\n" + std::string(9, '\t') + "@C01N:8@",
                    {"1: field \"@C01N:9@\" runs to column 81, past column 80"}},
        FindingCase{"AvatarColumnsAreNotCounted", std::string(75, 'x') + "@C01N:20@\r\n@FOO@",
                    {"2: unknown field \"@FOO@\", copied as it stands"}, ArtKind::Avatar},
        FindingCase{"MisspeltWithoutAWidth", "@TITEL@",
                    {"1: unknown field \"@TITEL@\", copied as it stands (did you mean \"@TITLE@\"?)"}},
        // A width no field may have is never suggested.
        FindingCase{"MisspeltWithAWidthNoFieldHas", "@TITEL:99@", {"1: unknown field \"@TITEL:99@\", copied as it stands"}},
        FindingCase{"AnAtBeforeACharacterPastTheLettersIsNoField", "@~x@ @{C01N@ @|", {}},
        FindingCase{"DigitsOrAWordTooLongCutByTheEndAreNoField", "x @12\r\n@ABCDEFGHIJKLMNOPQ", {}},
        FindingCase{"DeletesTakeNoColumns", std::string(75, 'x') + "\x7F\x7F\x7F@C01N:6@",
                    {"1: field \"@C01N:6@\" runs to column 81, past column 80"}},
        // ESC ( C chooses a character set: it is no cursor move.
        FindingCase{"AnEscapeOtherThanAControlSequenceMovesNothing", std::string(75, 'x') + "\x1B(C\x1B\x01@C01N:5@", {}},
        FindingCase{"CursorBackPastTheFirstColumn", "xxxx\x1B[99D" + std::string(76, 'y') + "@C01N:5@",
                    {"1: field \"@C01N:5@\" runs to column 81, past column 80"}},
        FindingCase{"EachInItsOrder", "@FOO@" + k70 + "@C01N:20@\r\n@C01N",
                    {"1: unknown field \"@FOO@\", copied as it stands",
                     "1: field \"@C01N:20@\" runs to column 95, past column 80",
                     "2: field \"@C01N\" cut short by the end of the file, copied as it stands"}}),
    test::caseName);

// The kind comes from the name alone, so a template's content cannot change how its codes are
// read. "BBS" without a dot is a whole name and no extension, and stays Text.
TEST(TemplateKind, IsAvatarForABbsNameInAnyCase) {
    EXPECT_EQ(artKindOf("ART/PODIUM.BBS"), ArtKind::Avatar);
    EXPECT_EQ(artKindOf("podium.bbs"), ArtKind::Avatar);
    EXPECT_EQ(artKindOf("podium.ans"), ArtKind::Text);
    EXPECT_EQ(artKindOf("BBS"), ArtKind::Text);
}

// Index files in a directory of their own, open as the ranking passes leave them.
struct Indexes {
    // Declared before the files, so it is destroyed after them: members go in reverse order, and
    // the directory outlasts the open index files.
    test::TempDir dir;
    IndexFiles files;
    explicit Indexes(const std::array<std::vector<test::Ranked>, 3>& columns) {
        // The same position picks the category, the file name and the test's column, so the
        // columns have to be given in the order of kCategoryFacts.
        for (std::size_t i = 0; i < 3; ++i) {
            files[i].category = kCategoryFacts[i].category;
            std::string path = dir.file(kCategoryFacts[i].indexFileName);
            // Written before it is opened, as the open below creates no file.
            test::writeFile(path, test::indexBytes(columns[i]));
            files[i].file = File(::open(path.c_str(), O_RDWR));
        }
    }
};

// The counts fall by one from 500, so the entry at index i holds 500 - i and the list is already
// best first. Keep n at 501 or less: the subtraction is unsigned and would wrap below zero.
std::vector<test::Ranked> ranked(std::size_t n) {
    std::vector<test::Ranked> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({static_cast<std::uint32_t>(500 - i), "USER " + std::to_string(i + 1)});
    return out;
}

TEST(TemplateRankings, AreAsManyAsTheRunListsUpTo99) {
    // One column longer than the ten asked for, one longer than 99 and one with a single entry, so
    // each way a list can end is met.
    Indexes indexes({ranked(12), ranked(150), {{7, "A\x1B[2JB"}}});
    auto ten = templateRankings(indexes.files, 10);
    EXPECT_EQ(ten[0].size(), 10u);
    EXPECT_EQ(ten[1].size(), 10u);
    // Stops the test here if the entry is not there, since the next check reads it.
    ASSERT_EQ(ten[2].size(), 1u);
    // As the index file holds the name: padded to 35, its control bytes "?".
    EXPECT_EQ(ten[2][0].name, "A?[2JB" + std::string(29, ' '));
    // Index 9 is the tenth entry, 500 - 9 = 491: the cut keeps the top of the list and its order.
    EXPECT_EQ(ten[0][9].count, 491u);
    // The same open files are read a second time, so the first reading must not leave them used
    // up. Asked for 200, the column of 12 gives all it has and the one of 150 stops at 99, the
    // highest rank the two digits of a field can name.
    auto all = templateRankings(indexes.files, 200);
    EXPECT_EQ(all[0].size(), 12u);
    EXPECT_EQ(all[1].size(), 99u);
}

// Empty for an art that was read, so a test that expects "" prints the whole reason when it fails.
// Nothing is put between the message and its cause: the line break in the expected texts has to
// come from the two strings.
std::string causeOf(const RunFile& art) { return art.failure ? art.failure->message + art.failure->cause : ""; }

// A template's row of the run's files, found as the run finds it, and read.
void readArt(RunFile& art, const std::string& name, const File& board, bool trustedControlFile) {
    art.role = FileRole::Template;
    art.name = name;
    art.place = resolvePlace(board, name, LastPart::Read);
    // Copied at once, because a later call may change errno; this is how the reason a name was not
    // found reaches readTemplate.
    if (!art.place) art.error = errno;
    // Called even where no place was found: nothing above sets the failure, so it is this call
    // that has to turn the kept error into the message the tests expect.
    readTemplate(art, board, trustedControlFile);
}

// Exactly the largest size is read whole, and the first refused row below is one byte larger, so
// together they fix the limit as inclusive.
TEST(TemplateFile, IsFoundWhateverItsCaseAndReadUpTo64KiB) {
    test::TempDir board;
    std::string art(kLargestTemplate, 'x');
    test::writeFile(board.file("Podium.Ans"), art);
    RunFile read;
    readArt(read, "PODIUM.ANS", test::openDirectory(board.path), false);
    EXPECT_EQ(causeOf(read), "");
    EXPECT_EQ(read.content.size(), kLargestTemplate);
    // The name stays as it was asked for, not as the directory spells it.
    EXPECT_EQ(read.name, "PODIUM.ANS");
    EXPECT_EQ(artKindOf(read.name), ArtKind::Text);
}

struct RefusedCase : test::NamedCase {
    // A function, because the two directories exist only once the test runs: it puts the files in
    // place there and then gives the name to ask for.
    std::function<std::string(const test::TempDir& board, const test::TempDir& elsewhere)> make;  // gives the name
    bool trustedControlFile;
    std::string told;  // the message and its cause
};

class RefusedTemplate : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTemplate, IsToldWithItsCause) {
    test::TempDir board, elsewhere;
    std::string name = GetParam().make(board, elsewhere);
    RunFile read;
    readArt(read, name, test::openDirectory(board.path), GetParam().trustedControlFile);
    std::string told = GetParam().told;
    // The table cannot know the temporary directory's path, so the expected text holds a
    // nine-letter word in its place, exchanged here. Rows without the word are compared as they
    // stand.
    if (std::size_t at = told.find("ELSEWHERE"); at != std::string::npos) told.replace(at, 9, elsewhere.path);
    EXPECT_EQ(causeOf(read), told);
    // A refused template must leave nothing behind that could be taken for art, not even the part
    // that would have fitted.
    EXPECT_TRUE(read.content.empty());
}

// The first line tells the name as it was asked for, the second the cause: the system's own words
// where a call failed, or a sentence of the program's where it refuses by a rule of its own, such
// as the size or the kind of file. The rows inside the board pass true for the control file, so
// their refusals cannot come from a lack of trust.
INSTANTIATE_TEST_SUITE_P(
    Template, RefusedTemplate,
    testing::Values(
        RefusedCase{"LargerThan64KiB",
                    [](const test::TempDir& b, const test::TempDir&) {
                        test::writeFile(b.file("BIG.ANS"), std::string(kLargestTemplate + 1, 'x'));
                        return std::string("BIG.ANS");
                    },
                    true, "Read Error on BIG.ANS.\nlarger than 64 KiB, the most a template holds"},
        RefusedCase{"Missing", [](const test::TempDir&, const test::TempDir&) { return std::string("NONE.ANS"); }, true,
                    "Open failure on NONE.ANS.\nNo such file or directory"},
        RefusedCase{"InAMissingDirectory",
                    [](const test::TempDir&, const test::TempDir&) { return std::string("NONE/ART.ANS"); }, true,
                    "Open failure on NONE/ART.ANS.\nNo such file or directory"},
        RefusedCase{"ADirectory",
                    [](const test::TempDir& b, const test::TempDir&) {
                        ::mkdir(b.file("ART").c_str(), 0755);
                        // Asked for in lower case while the directory is "ART", so the name is
                        // found and the refusal is for what it is, not for a missing file.
                        return std::string("art");
                    },
                    true, "Open failure on art.\nIs a directory"},
        RefusedCase{"AFifoIsNotWaitedFor",
                    [](const test::TempDir& b, const test::TempDir&) {
                        ::mkfifo(b.file("ART.ANS").c_str(), 0644);
                        // Nothing here opens the FIFO for writing, so an ordinary blocking open
                        // for reading would wait without end and hang the test instead of failing
                        // it.
                        return std::string("ART.ANS");
                    },
                    true, "Open failure on ART.ANS.\nnot a regular file"},
        RefusedCase{"OutsideTheBoardForAControlFileOthersMayChange",
                    [](const test::TempDir&, const test::TempDir& e) {
                        // The file is there and holds art, so what stands in its way is its place
                        // outside the board together with a control file that is not trusted.
                        test::writeFile(e.file("ART.ANS"), "art");
                        return e.file("ART.ANS");
                    },
                    false, "Open failure on ELSEWHERE/ART.ANS.\nthe control file may be changed by another account"}),
    test::caseName);

// The counterpart of the last refused row: the file again lies outside the board, but the flag is
// true. The name is asked for in lower case, so case is ignored outside the board too.
TEST(TemplateFile, OutsideTheBoardIsReadForATrustedControlFile) {
    test::TempDir board, elsewhere;
    test::writeFile(elsewhere.file("ART.BBS"), "\x16\x01\x1E@C01N@");
    RunFile read;
    readArt(read, elsewhere.file("art.bbs"), test::openDirectory(board.path), true);
    EXPECT_EQ(causeOf(read), "");
    // Reading leaves the field unfilled and the AVATAR bytes as they are; filling is the work of
    // renderTemplate.
    EXPECT_EQ(test::bytesOf(read.content), "\x16\x01\x1E@C01N@");
    EXPECT_EQ(artKindOf(read.name), ArtKind::Avatar);
}

}  // namespace
}  // namespace brennik

// SPDX-License-Identifier: MIT
// The control file's lines, each row a file's content and what it changes
// from the settings a run starts with.

#include "config/control_file.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "core/failure.hpp"
#include "support/test_support.hpp"

namespace brennik {
namespace {

using Change = std::function<void(RunSettings&, ColourScheme&)>;

// One row of the control file tests: the bytes of a file and, as a function, the effect they must
// have. The tests start two equal sets of settings and colours, run the parser on one and the
// change on the other, and compare them field by field. A row therefore states just what differs,
// and a setting the parser touches by mistake shows up as a difference. The helpers below build
// these functions, one for each kind of setting.
struct ControlCase : test::NamedCase {
    std::string content;
    Change change;  // applied to the starting values, gives what the file must leave
};

// Returns a reference into the scheme, so that colour() can assign through it.
ColourScheme::Numbers& numbers(ColourScheme& colours, ColourRole role) { return colours.numbers[roleIndex(role)]; }

// The value is captured by copy, here and in the helpers that follow, because the function runs
// long after the helper's argument is gone.
Change baseName(std::string value) {
    return [value](RunSettings& s, ColourScheme&) { s.baseName = value; };
}
Change title(std::string value) {
    return [value](RunSettings& s, ColourScheme&) { s.title = value; };
}
// Takes the two numbers apart because a bare keyword sets just the ANSI one: after "USERS 4", a
// bare "USERS" leaves 14 for ANSI and 4 for AVATAR.
Change colour(ColourRole role, std::uint16_t ansi, std::uint16_t avatar) {
    return [=](RunSettings&, ColourScheme& c) { numbers(c, role) = {ansi, avatar}; };
}
Change privilege(std::uint8_t value) {
    return [value](RunSettings& s, ColourScheme&) { s.minimumPrivilege = value; };
}
// The days are compared for every kind of period, so the default of 0 also demands that a month or
// a week leaves no day count behind.
Change period(PeriodKind kind, unsigned days = 0) {
    return [=](RunSettings& s, ColourScheme&) { s.period = Period{kind, days}; };
}
Change json(std::string value) {
    return [value](RunSettings& s, ColourScheme&) { s.jsonName = value; };
}
Change templates(std::vector<TemplateSetting> value) {
    return [value](RunSettings& s, ColourScheme&) { s.templates = value; };
}
// Applies a first and then b, so b would win if both set the same field. Calls can be nested when
// a row changes more than two things.
Change both(Change a, Change b) {
    return [a, b](RunSettings& s, ColourScheme& c) { a(s, c); b(s, c); };
}
// For rows whose lines must leave everything at its starting value, either because they are
// ignored or because a later line puts the start back, as "PERIOD ALL" does after "PERIOD MONTH".
const Change kNothing = [](RunSettings&, ColourScheme&) {};

// The settings and colours that a control file leaves, field by field.
void expectSameSettings(const RunSettings& settings, const ColourScheme& colours, const RunSettings& expected,
                        const ColourScheme& expectedColours) {
    EXPECT_EQ(settings.baseName, expected.baseName);
    EXPECT_EQ(settings.title, expected.title);
    EXPECT_EQ(settings.minimumPrivilege, expected.minimumPrivilege);
    // None of the helpers above changes the list length or the control file's name, so these two
    // comparisons make each row check that the parser leaves them alone.
    EXPECT_EQ(settings.listLength, expected.listLength);
    EXPECT_EQ(settings.controlFileName, expected.controlFileName);
    EXPECT_EQ(settings.period.kind, expected.period.kind);
    EXPECT_EQ(settings.period.days, expected.period.days);
    EXPECT_EQ(settings.jsonName, expected.jsonName);
    // Compares the order as well as the content: templates stay in the order of their lines, and
    // one that replaces another moves to the end.
    EXPECT_EQ(settings.templates, expected.templates);
    // Five roles here, not four as for the codes: the background has numbers of its own, though no
    // code.
    for (std::size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(colours.numbers[r].ansi, expectedColours.numbers[r].ansi) << "role " << r;
        EXPECT_EQ(colours.numbers[r].avatar, expectedColours.numbers[r].avatar) << "role " << r;
    }
}

// Both tests below use this fixture, so a row added to any of its three instantiations runs
// through the plain reading and through the check.
class ControlLine : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlLine, ChangesExactlyWhatItShould) {
    RunSettings settings, expected;
    settings.minimumPrivilege = expected.minimumPrivilege = 0x40;  // so that a bare SECURITYLVL shows
    ColourScheme colours = defaultColourScheme(), expectedColours = defaultColourScheme();
    // The change goes to the expected pair alone, after both pairs have been given the same start,
    // including the privilege of 0x40.
    GetParam().change(expected, expectedColours);

    const std::string& content = GetParam().content;
    // The span carries the length, so a NUL inside the content reaches the parser and nothing
    // depends on a terminator behind the last byte.
    applyControlText(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()), settings,
                     colours);
    expectSameSettings(settings, colours, expected, expectedColours);
}

// A check reads every file as a run does, whatever it tells.
TEST_P(ControlLine, IsReadTheSameWayByACheck) {
    RunSettings run, checked;
    ColourScheme runColours = defaultColourScheme(), checkedColours = defaultColourScheme();
    const std::string& content = GetParam().content;
    std::span bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    // Both calls get the same bytes and equal starting values, so any difference afterwards comes
    // from the check reading a line in another way. What the values should be is left to the test
    // above.
    applyControlText(bytes, run, runColours);
    ControlCheck check = checkControlText(bytes, checked, checkedColours);

    expectSameSettings(checked, checkedColours, run, runColours);
    // templateLines runs parallel to the templates: when a template is replaced or refused, its
    // line has to go the same way.
    EXPECT_EQ(check.templateLines.size(), checked.templates.size());
    // Strictly rising line numbers mean that a line has at most one note, however many findings it
    // holds. Starting at 1 and looking back also keeps the loop from running when there are no
    // notes or just one.
    for (std::size_t i = 1; i < check.notes.size(); ++i) EXPECT_LT(check.notes[i - 1].line, check.notes[i].line);
}

// Seventy digits and then ABC, so a title cut at 70 loses exactly the letters. With "TITLE " in
// front it makes 79 characters, which still fit in one piece of a line, so the cut seen is the
// title's own.
const std::string k73 = "1234567890123456789012345678901234567890123456789012345678901234567890ABC";

// Lines are read in pieces of at most 79 characters, and the rest counts as a new line: "PATH "
// and 74 letters fill one piece, so a TITLE right behind them is a keyword again. A title is
// trimmed before its cut at 70, which is why 68 letters, three spaces and "yz" leave two spaces at
// the end. Colours keep their low 16 bits: 65539 - 65536 = 3. The row with a NUL gives its length,
// 19, because a string built from the bare literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ControlLine,
    testing::Values(
        ControlCase{"Empty", "", kNothing},
        ControlCase{"ASignedColour", "FRAME +9\n", colour(ColourRole::Frame, 9, 9)},
        ControlCase{"AColourUpToALetter", "FRAME 9x\n", colour(ColourRole::Frame, 9, 9)},
        ControlCase{"AColourUpToAPunctuationMark", "FRAME 9!\n", colour(ColourRole::Frame, 9, 9)},
        ControlCase{"AColourOnTheLastLineWithoutItsEnd", "FRAME 9", colour(ColourRole::Frame, 9, 9)},
        ControlCase{"AKeywordAfterAnotherCharacterIsNone", "~ATH x\n{ATH x\n", kNothing},
        ControlCase{"SecFlagsChangeNothing", "SECFLAGS whatever\n", kNothing},
        ControlCase{"PeriodMonth", "PERIOD month\n", period(PeriodKind::Month)},
        ControlCase{"PeriodWeek", "PERIOD WEEK ; since Monday\n", period(PeriodKind::Week)},
        ControlCase{"PeriodDays", "PERIOD DAYS 7\n", period(PeriodKind::Days, 7)},
        ControlCase{"PeriodOneDay", "PERIOD days\t1\n", period(PeriodKind::Days, 1)},
        ControlCase{"PeriodThirtyOneDays", "PERIOD DAYS 31\n", period(PeriodKind::Days, 31)},
        ControlCase{"PeriodLastMonth", "PERIOD LAST MONTH ; final standings\n", period(PeriodKind::LastMonth)},
        ControlCase{"PeriodLastWeek", "PERIOD last\tweek\n", period(PeriodKind::LastWeek)},
        ControlCase{"PeriodLastAloneIsIgnored", "PERIOD WEEK\nPERIOD LAST\n", period(PeriodKind::Week)},
        ControlCase{"PeriodLastOfAnUnknownIsIgnored", "PERIOD WEEK\nPERIOD LAST DAYS 7\n", period(PeriodKind::Week)},
        ControlCase{"PeriodOfNoDaysIsIgnored", "PERIOD WEEK\nPERIOD DAYS 0\n", period(PeriodKind::Week)},
        ControlCase{"PeriodOf32DaysIsIgnored", "PERIOD WEEK\nPERIOD DAYS 32\n", period(PeriodKind::Week)},
        ControlCase{"PeriodOfDaysWithoutANumberIsIgnored", "PERIOD WEEK\nPERIOD DAYS\n", period(PeriodKind::Week)},
        ControlCase{"PeriodOfDaysNotANumberIsIgnored", "PERIOD WEEK\nPERIOD DAYS 7x\n", period(PeriodKind::Week)},
        ControlCase{"AnUnknownPeriodIsIgnored", "PERIOD WEEK\nPERIOD YEAR\n", period(PeriodKind::Week)},
        ControlCase{"ABarePeriodIsAll", "PERIOD WEEK\nPERIOD\n", kNothing},
        ControlCase{"PeriodAll", "PERIOD MONTH\nPERIOD ALL\n", kNothing},
        ControlCase{"JsonReadAsPathIs", "JSON  C:\\WWW\\top.json   ; for the site\n", json("C:/WWW/top.json")},
        ControlCase{"ABareJsonWritesNone", "JSON top.json\nJSON\n", kNothing},
        ControlCase{"TemplateReadAsPathIs", "template  ART\\PODIUM.ANS   C:\\WWW\\podium.ans  ; the podium\n",
                    templates({{"ART/PODIUM.ANS", "C:/WWW/podium.ans"}})},
        ControlCase{"TemplateAfterATab", "TEMPLATE\tA.ANS\tB.ANS\n", templates({{"A.ANS", "B.ANS"}})},
        ControlCase{"TemplatesInTheirOrder", "TEMPLATE A.ANS X.ANS\nPATH P\nTEMPLATE B.BBS Y.BBS\n",
                    both(baseName("P"), templates({{"A.ANS", "X.ANS"}, {"B.BBS", "Y.BBS"}}))},
        ControlCase{"TemplateWhatFollowsTheOutputIsIgnored", "TEMPLATE A.ANS X.ANS Z.ANS\n", templates({{"A.ANS", "X.ANS"}})},
        ControlCase{"TemplateWithoutAnOutputIsIgnored", "TEMPLATE A.ANS\nTEMPLATE A.ANS   \n", kNothing},
        ControlCase{"ABareTemplateIsIgnored", "TEMPLATE A.ANS X.ANS\nTEMPLATE\n", templates({{"A.ANS", "X.ANS"}})},
        ControlCase{"TemplateForTheSameOutputTakesItsPlace", "TEMPLATE A.ANS X.ANS\nTEMPLATE B.ANS Y.ANS\nTEMPLATE C.ANS x.ans\n",
                    templates({{"B.ANS", "Y.ANS"}, {"C.ANS", "x.ans"}})},
        ControlCase{"EightTemplatesAtMost",
                    "TEMPLATE A 1\nTEMPLATE A 2\nTEMPLATE A 3\nTEMPLATE A 4\nTEMPLATE A 5\nTEMPLATE A 6\nTEMPLATE A 7\n"
                    "TEMPLATE A 8\nTEMPLATE A 9\nTEMPLATE B 8\n",
                    templates({{"A", "1"}, {"A", "2"}, {"A", "3"}, {"A", "4"}, {"A", "5"}, {"A", "6"}, {"A", "7"}, {"B", "8"}})},
        ControlCase{"TemplatesIsNoKeyword", "TEMPLATES A X\n", kNothing},
        ControlCase{"CommentsAndBlankLines", "; a comment\r\n\r\n   \r\n\t; PATH X\r\n", kNothing},
        ControlCase{"PathWithSeparators", "PATH C:\\BBS\\TOPTEN\r\n", baseName("C:/BBS/TOPTEN")},
        ControlCase{"LowerCaseKeywordKeepsTheValuesCase", "path c:/bbs/top\n", baseName("c:/bbs/top")},
        ControlCase{"PathTrailingSeparatorGoes", "PATH C:\\BBS\\\n", baseName("C:/BBS")},
        ControlCase{"PathOnlyOneTrailingSeparatorGoes", "PATH X//\n", baseName("X/")},
        ControlCase{"PathTrimmedAndCommentCut", "PATH   bullets/top   ; where they go\n", baseName("bullets/top")},
        ControlCase{"BarePathEmptiesTheBaseName", "PATH\n", baseName("")},
        ControlCase{"PathOfSpacesOnly", "PATH      \n", baseName("")},
        ControlCase{"PathsIsNoKeyword", "PATHS X\n", kNothing},
        ControlCase{"TabBetweenKeywordAndValue", "PATH\tX\n", baseName("X")},
        ControlCase{"LeadingBlanksBeforeTheKeyword", " \t PATH X\n", baseName("X")},
        ControlCase{"BareKeywordOnTheLastLineWithoutLineEnd", "TITLE Kept\nPATH", title("Kept")},
        ControlCase{"TitleKeepsInnerSpacesLosesCommentAndTrailingSpaces", "TITLE Best   of  the  Board   ; why\n",
                    title("Best   of  the  Board")},
        ControlCase{"TitleCutAt70", "TITLE " + k73 + "\n", title(k73.substr(0, 70))},
        ControlCase{"TitleCutMayEndInSpaces", "TITLE " + std::string(68, 'x') + "   yz\n",
                    title(std::string(68, 'x') + "  ")},
        ControlCase{"TitleWithPercentAndBackslash", "TITLE 100% C:\\ Top\n", title("100% C:\\ Top")},
        ControlCase{"BareTitleEmptiesTheTitle", "TITLE X\nTITLE\n", title("")},
        ControlCase{"TitleWith12IsText", "TITLE 12\n", title("12")},
        ControlCase{"Title1With12IsAColour", "TITLE1 12\n", colour(ColourRole::Title1, 12, 12)},
        ControlCase{"Title12IsIgnored", "TITLE12\n", kNothing},
        ControlCase{"Title2", "title2 9\n", colour(ColourRole::Title2, 9, 9)},
        ControlCase{"Frame", "FRAME 12\n", colour(ColourRole::Frame, 12, 12)},
        ControlCase{"Background", "Background 1\n", colour(ColourRole::Background, 1, 1)},
        ControlCase{"TokenBeforeAt", "USERS 14@1\n", colour(ColourRole::Users, 14, 14)},
        ControlCase{"AtBeforeToken", "USERS @14\n", colour(ColourRole::Users, 14, 14)},
        ControlCase{"OnlyTheFirstTokenCounts", "USERS 2 9\n", colour(ColourRole::Users, 2, 2)},
        ControlCase{"DigitsThenOtherCharacters", "USERS 12abc\n", colour(ColourRole::Users, 12, 12)},
        ControlCase{"NotANumberGives0", "USERS blue\n", colour(ColourRole::Users, 0, 0)},
        ControlCase{"MinusOneIs65535", "FRAME -1\n", colour(ColourRole::Frame, 65535, 65535)},
        ControlCase{"PlusSign", "FRAME +5\n", colour(ColourRole::Frame, 5, 5)},
        ControlCase{"Above65535KeepsTheLow16Bits", "FRAME 65539\n", colour(ColourRole::Frame, 3, 3)},
        ControlCase{"FarAbove65535", "FRAME 4294967297\n", colour(ColourRole::Frame, 1, 1)},
        ControlCase{"BareUsersAfterUsers4", "USERS 4\nUSERS\n", colour(ColourRole::Users, 14, 4)},
        ControlCase{"BareTitle1", "TITLE1\n", colour(ColourRole::Title1, 15, 7)},
        ControlCase{"BareTitle2WithSpaces", "TITLE2   \n", colour(ColourRole::Title2, 15, 7)},
        ControlCase{"BareFrame", "FRAME 9\nFRAME @@\n", colour(ColourRole::Frame, 3, 9)},
        ControlCase{"BareBackground", "BACKGROUND 5\nBACKGROUND ; none\n", colour(ColourRole::Background, 0, 5)},
        ControlCase{"SecurityLevelName", "SECURITYLVL sysop\n", privilege(0xD0)},
        ControlCase{"SecurityLevelMixedCase", "SecurityLvl Worthy\n", privilege(0x60)},
        ControlCase{"EveryPrivilegeName",
                    "SECURITYLVL TWIT\nSECURITYLVL DISGRACE\nSECURITYLVL LIMITED\nSECURITYLVL NORMAL\n"
                    "SECURITYLVL WORTHY\nSECURITYLVL PRIVIL\nSECURITYLVL FAVORED\nSECURITYLVL EXTRA\n"
                    "SECURITYLVL ASSTSYSOP\n",
                    privilege(0xB0)},
        ControlCase{"SecurityLevelNumberChangesNothing", "SECURITYLVL 96\n", kNothing},
        ControlCase{"SecurityLevelUnknownName", "SECURITYLVL BOSS\n", kNothing},
        ControlCase{"SecurityLevelPrefixOfANameIsNotIt", "SECURITYLVL SYS\n", kNothing},
        ControlCase{"BareSecurityLevelSets0x50", "SECURITYLVL\n", privilege(0x50)},
        ControlCase{"SecFlagsIsAcceptedAndIgnored", "SECFLAGS 1 2 3\n", kNothing},
        ControlCase{"LaterLinesOverride", "PATH A\nFRAME 1\nPATH B\nFRAME 2\n",
                    both(baseName("B"), colour(ColourRole::Frame, 2, 2))},
        ControlCase{"CarriageReturnsAnywhereAreDropped", "PA\rTH X\r\r\n", baseName("X")},
        ControlCase{"CtrlZEndsTheFile", "PATH A\n\x1A" "PATH B\n", baseName("A")},
        ControlCase{"CtrlZInsideALine", "PATH AB\x1A" "CD\n", baseName("AB")},
        ControlCase{"NulEndsTheLine", std::string("PATH AB\0CD\nTITLE T\n", 19),
                    both(baseName("AB"), title("T"))},
        ControlCase{"LongPathLineIsCutAt79", "PATH " + std::string(74, 'p') + "TITLE\n", baseName(std::string(74, 'p'))},
        ControlCase{"RestOfALongLineIsALineOfItsOwn", "PATH " + std::string(74, 'p') + "TITLE Tail\n",
                    both(baseName(std::string(74, 'p')), title("Tail"))},
        ControlCase{"LineOfExactly79", "TITLE " + std::string(73, 't') + "\nFRAME 1\n",
                    both(title(std::string(70, 't')), colour(ColourRole::Frame, 1, 1))},
        ControlCase{"PathValueCutAt79BeforeTheSeparatorGoes", "PATH " + std::string(74, 'q') + "\n",
                    baseName(std::string(74, 'q'))}),
    test::caseName);

// Titles written in a UTF-8 editor, after CHARSET UTF-8: in code page 437.
const std::string kUtf8Title = "TITLE Caf\xC3\xA9 \xC3\x9Crg\xC3\xBCp BBS\n";   // Café Ürgüp BBS
// One byte for each character: 0x82 is é, 0x9A is Ü and 0x81 is ü, so the 17 bytes of the UTF-8
// title become 14.
const std::string kCp437Title = "Caf\x82 \x9Arg\x81p BBS";

// The title's cut comes after the conversion: 34 x, two é and 40 y leave 34 + 2 + 34 = 70
// characters, where a cut of the raw bytes would keep just 32 y. Broken UTF-8 gives one question
// mark for a sequence that began well and was cut short, as E2 82 before a space, but one for each
// byte when the second byte can't follow the first, as in ED A0 80. The conversion covers titles
// and not paths, whose bytes must stay as they are to name the same file.
INSTANTIATE_TEST_SUITE_P(
    Charset, ControlLine,
    testing::Values(
        ControlCase{"WithoutTheLineBytesStayAsTheyAre", kUtf8Title, title("Caf\xC3\xA9 \xC3\x9Crg\xC3\xBCp BBS")},
        ControlCase{"Utf8TitlesBecomeCodePage437", "CHARSET UTF-8\n" + kUtf8Title, title(kCp437Title)},
        ControlCase{"KeywordAndValueInAnyCase", "charset utf-8\n" + kUtf8Title, title(kCp437Title)},
        ControlCase{"OnlyTheLinesAfterIt", kUtf8Title + "CHARSET UTF-8\n", title("Caf\xC3\xA9 \xC3\x9Crg\xC3\xBCp BBS")},
        ControlCase{"AnotherValueSwitchesBack", "CHARSET UTF-8\nCHARSET CP437\n" + kUtf8Title,
                    title("Caf\xC3\xA9 \xC3\x9Crg\xC3\xBCp BBS")},
        ControlCase{"NoValueSwitchesBack", "CHARSET UTF-8\nCHARSET \n" + kUtf8Title,
                    title("Caf\xC3\xA9 \xC3\x9Crg\xC3\xBCp BBS")},
        ControlCase{"TheCutCountsConvertedCharacters", "CHARSET UTF-8\nTITLE " + std::string(34, 'x') + "\xC3\xA9\xC3\xA9" +
                                                           std::string(40, 'y') + "\n",
                    title(std::string(34, 'x') + "\x82\x82" + std::string(34, 'y'))},
        ControlCase{"ACharacterWithoutAFormIsAQuestionMark", "CHARSET UTF-8\nTITLE 5 \xE2\x82\xAC \xE2\x98\xBA\n",
                    title("5 ? ?")},
        ControlCase{"BrokenUtf8IsAQuestionMark", "CHARSET UTF-8\nTITLE a\xC3 b\xFF c\xE2\x82 d\xC0\xAF e\xED\xA0\x80\n",
                    title("a? b? c? d?? e???")},
        // Overlong forms, surrogates and what lies above U+10FFFF are no UTF-8.
        ControlCase{"OverlongAndOutOfRangeFormsAreQuestionMarks",
                    "CHARSET UTF-8\nTITLE a\xE0\x80\xAF" "b\xF0\x80\x80\xAF" "c\xED\xA0\x80" "d\xF4\x90\x80\x80" "e\n",
                    title("a???b????c???d????e")},
        ControlCase{"FourByteCharactersAndTheLastOnes", "CHARSET UTF-8\nTITLE \xF0\x9F\x98\x80 \xEF\xBF\xBD \xC2\xA0\n",
                    title("? ? \xFF")},
        ControlCase{"Utf8CutShortAtTheEndOfTheFile", "CHARSET UTF-8\nTITLE a\xC3", title("a?")},
        ControlCase{"AsciiStays", "CHARSET UTF-8\nTITLE Plain 100% board\n", title("Plain 100% board")},
        ControlCase{"PathIsNeverConverted", "CHARSET UTF-8\nPATH caf\xC3\xA9/top\n", baseName("caf\xC3\xA9/top")}),
    test::caseName);

// A file saved "UTF-8 with BOM" (EF BB BF first), as Notepad saves it: read as
// if CHARSET UTF-8 came before its first line, the mark no part of that line.
const std::string kMark = "\xEF\xBB\xBF";
// The literal is split before the e because e is a hexadecimal digit and would otherwise be read
// as part of the \x9F escape.
const std::string kGruesse = "TITLE Gr\xC3\xBC\xC3\x9F" "e\n";  // Grüße

// The mark's three bytes don't count towards the 79 of the first piece: with "PATH " and 74
// letters the line is 82 bytes long and still comes through whole. Two rows are sized so that mark
// and line together make exactly 79 bytes, once with the line end (3 + 5 + 70 + 1) and once at the
// end of the file (3 + 5 + 71); there the parser must neither run into the next line nor wait for
// more. A mark on a later line, or half of one, sticks to the keyword, so that line is ignored and
// titles stay unconverted.
INSTANTIATE_TEST_SUITE_P(
    ByteOrderMark, ControlLine,
    testing::Values(
        ControlCase{"TitlesAreUtf8WithoutACharsetLine", kMark + kGruesse, title("Gr\x81\xE1" "e")},
        ControlCase{"TheMarkDoesNotStickToTheFirstKeyword", kMark + "CHARSET UTF-8\n" + kGruesse,
                    title("Gr\x81\xE1" "e")},
        ControlCase{"ACharsetLineAfterItSwitchesItOff", kMark + "CHARSET CP437\n" + kGruesse,
                    title("Gr\xC3\xBC\xC3\x9F" "e")},
        ControlCase{"TheFirstLineIsTheKeywordAfterIt", kMark + "PATH X\n", baseName("X")},
        ControlCase{"TheFirstLineKeeps79CharactersBehindIt", kMark + "PATH " + std::string(74, 'p') + "\n",
                    baseName(std::string(74, 'p'))},
        ControlCase{"ALongFirstLineGoesOnInPiecesOf79", kMark + "PATH " + std::string(74, 'p') + "TITLE Tail\n",
                    both(baseName(std::string(74, 'p')), title("Tail"))},
        ControlCase{"AFirstLineOf79WithItsEndTakesNothingOfTheNext",
                    kMark + "PATH " + std::string(70, 'p') + "\nFRAME 9\n",
                    both(baseName(std::string(70, 'p')), colour(ColourRole::Frame, 9, 9))},
        ControlCase{"AFullFirstLineEndsTheFile", kMark + "PATH " + std::string(71, 'p'),
                    baseName(std::string(71, 'p'))},
        ControlCase{"AShortFirstLineWithoutItsEnd", kMark + "FRAME 9", colour(ColourRole::Frame, 9, 9)},
        ControlCase{"AMarkAloneIsAnEmptyFile", kMark, kNothing},
        ControlCase{"AMarkOnALaterLineIsNone", "PATH A\n" + kMark + "PATH B\n" + kGruesse,
                    both(baseName("A"), title("Gr\xC3\xBC\xC3\x9F" "e"))},
        ControlCase{"HalfAMarkIsNone", "\xEF\xBB" "PATH B\n" + kGruesse, title("Gr\xC3\xBC\xC3\x9F" "e")}),
    test::caseName);

// The line a check tells about, counted by line ends as an editor counts
// them, however the lines are read in pieces.
struct NumberingCase : test::NamedCase {
    std::string content;
    // Lines count from 1. A line stands here once even if several of its pieces are passed over.
    std::vector<std::uint32_t> lines;  // of the notes, in order
    // The line of the last PATH, since a later one overrides those before it.
    std::uint32_t pathLine = 0;
};

// A fixture of its own because its rows expect line numbers and not changed settings.
class CheckedLine : public testing::TestWithParam<NumberingCase> {};

TEST_P(CheckedLine, IsTheLineOfTheFile) {
    RunSettings settings;
    ColourScheme colours = defaultColourScheme();
    const std::string& content = GetParam().content;
    // The settings and colours are needed for the call but not looked at afterwards; the rows
    // above already cover them.
    ControlCheck check = checkControlText(
        std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()), settings, colours);
    std::vector<std::uint32_t> lines;
    // Just the numbers are collected, so a note can be reworded without touching these rows.
    for (const ControlNote& note : check.notes) lines.push_back(note.line);
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(check.pathLine, GetParam().pathLine);
}

INSTANTIATE_TEST_SUITE_P(
    Numbering, CheckedLine,
    testing::Values(
        NumberingCase{"CarriageReturnsAreNoLineEnds", "X\r\rY\r\nPATH A\r\nZ", {1, 3}, 2},
        NumberingCase{"AByteOrderMarkIsOnTheFirstLine", "\xEF\xBB\xBFTITEL\nPATH A\n", {1}, 2},
        NumberingCase{"ALongLineIsOneLine", "TITLE " + std::string(200, 'x') + "\nPATH A\nTITEL\n", {1, 3}, 2},
        NumberingCase{"EachLongLineIsTold", "; " + std::string(100, 'c') + "\nPATH A\n; " + std::string(100, 'c') + "\n",
                      {1, 3}, 2},
        NumberingCase{"ALongFirstLineBehindAByteOrderMarkIsOneLine",
                      "\xEF\xBB\xBFPATH " + std::string(74, 'p') + "TITEL\nTITEL\n", {1, 2}, 1},
        NumberingCase{"TheLastPathCounts", "PATH A\nTITLE T\nPATH B\n", {3}, 3},
        NumberingCase{"NothingAfterCtrlZ", "PATH A\n\x1ATITEL\n", {}, 1}),
    test::caseName);

// Each template keeps the line it comes from, for what a check finds of it
// later; a line that takes another's place says so.
TEST(ControlCheck, KeepsTheLineOfEachTemplateAndTellsWhatItPassesOver) {
    RunSettings settings;
    ColourScheme colours = defaultColourScheme();
    std::string content = "TEMPLATE A.ANS X.ANS\n\nTEMPLATE B.ANS Y.ANS\nTEMPLATE C.ANS x.ans more\nTEMPLATE\nTEMPLATE D.ANS\n";
    for (int n = 1; n <= 7; ++n) content += "TEMPLATE A.ANS " + std::to_string(n) + "\n";
    ControlCheck check = checkControlText(
        std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()), settings, colours);
    EXPECT_EQ(check.templateLines, (std::vector<std::uint32_t>{3, 4, 7, 8, 9, 10, 11, 12}));
    // An ASSERT and not an EXPECT, since the next line indexes the list and must not run if it is
    // too short.
    ASSERT_EQ(settings.templates.size(), kMostTemplates);
    EXPECT_EQ(settings.templates[1], (TemplateSetting{"C.ANS", "x.ans"}));
    std::vector<std::string> told;
    for (const ControlNote& note : check.notes) told.push_back(std::to_string(note.line) + " " + note.text);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "4 TEMPLATE: \"more\" after the output is ignored; TEMPLATE overrides line 1",
                        "5 TEMPLATE without a value: ignored, it takes ART and OUTPUT",
                        "6 TEMPLATE \"D.ANS\" without an output: ignored",
                        "13 TEMPLATE: a control file takes 8 templates, this one is ignored"}));
}

TEST(ControlCheck, AddsALaterStagesFindingBehindALinesOwnOrInItsPlace) {
    ControlCheck check;
    // The notes start in rising line order, with gaps at both ends and in the middle for the calls
    // below to fill.
    check.notes = {{2, "two"}, {5, "five"}};
    tellAtLine(check, 5, "more");
    // From here on the lines have no note yet: 3 belongs between two notes, 1 before the first and
    // 9 behind the last, which tries each position an insertion can take.
    tellAtLine(check, 3, "three");
    tellAtLine(check, 1, "one");
    tellAtLine(check, 9, "nine");
    std::vector<std::string> told;
    for (const ControlNote& note : check.notes) told.push_back(std::to_string(note.line) + " " + note.text);
    EXPECT_EQ(told, (std::vector<std::string>{"1 one", "2 two", "3 three", "5 five; more", "9 nine"}));
}

TEST(ControlFile, AMissingFileEndsTheRunWithItsNameAsStored) {
    test::TempDir dir;
    RunSettings settings;
    // No file of this name is written to the directory, so opening it has to fail. The name
    // differs from the default to show that the message takes it from the settings.
    settings.controlFileName = "OTHER.CTL";
    ColourScheme colours = defaultColourScheme();
    try {
        readControlFile(settings, colours, test::openDirectory(dir.path));
        // Reached if readControlFile returns normally; without this line the test would pass
        // although nothing was thrown.
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        // The whole text is compared, including the final full stop and the line end, so a change
        // to the wording has to be made here as well.
        EXPECT_EQ(failure.message, "Error Opening Control File - OTHER.CTL.\n");
    }
}

TEST(ControlFile, IsFoundWhateverItsCaseAndBuildsTheCodes) {
    test::TempDir dir;
    // Written in lower case while the settings keep their default name, so the file is found only
    // if the search in the directory disregards case.
    test::writeFile(dir.file("brennik.ctl"), "FRAME 12\nBACKGROUND 1\n");
    RunSettings settings;
    ColourScheme colours = defaultColourScheme();
    readControlFile(settings, colours, test::openDirectory(dir.path));
    // The test doesn't call buildColourCodes itself, so readControlFile must do so after the last
    // line. Frame 12 is bright red, 12 - 8 = 4, which gives 1;31, and background 1 is blue, 44;
    // codes built before the second line was read would still end in 40.
    EXPECT_EQ(colours.ansiCode[roleIndex(ColourRole::Frame)], "\x1B[1;31;44m");
}

}  // namespace
}  // namespace brennik

// SPDX-License-Identifier: MIT
// brennik-view's renderings: code page 437 to UTF-8, the colours and cursor
// controls of ANSI passed through and everything else a terminal would obey
// dropped, AVATAR turned into ANSI, codes cut short shown as they stand; the
// web page; and the program's failures.

#include "view/bulletin_view.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <ostream>

#include "core/cp437.hpp"
#include "support/expected_bulletin.hpp"
#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik::view {
namespace {

// Checks the viewer's rendering at two levels: tables of byte strings go straight to the rendering
// functions, while other tests run the program as a child process. For the web page, DemoBulletins
// sets up a board, lets brennik write its bulletins and turns each file into a page. shownText,
// classesAround and withoutTrailingBlanks then take the page apart, so that its text and colours
// can be compared with what the plain bulletin and the board's settings call for. Input is raw
// code page 437 bytes and expected text is UTF-8.
struct ViewCase {
    const char* name;
    Format format;
    std::string input;
    std::string shown;
    friend void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }
};

// Adds nothing to its base; it gives the tables below a suite name to attach their rows to.
class Rendering : public testing::TestWithParam<ViewCase> {};

TEST_P(Rendering, ShowsWhatACallerSees) {
    const std::string& in = GetParam().input;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
    // The third argument is left out here, and the rows with a clear expect it to be drawn, so
    // they also hold the default in place.
    EXPECT_EQ(renderBulletin(bytes, GetParam().format), GetParam().shown);
}

// Attribute 1C splits into background 1, blue, and foreground C, which is red 4 plus the bright
// bit, hence 1;31;44. In 9E the top bit adds blink, leaving background 1 and bright 6, hence
// 1;5;33;44. Rows with a zero byte pass their length, since the literal would otherwise end there,
// and a literal is split where the next letter would be read as a hex digit. ANSI and AVATAR
// output ends with an added reset, even after the file's own; plain output does not.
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
        ViewCase{"AvatarEscapeIsNotObeyed", Format::Avatar, "\x1B[2J", "←[2J\x1B[0m"}),
    [](const auto& row) { return std::string(row.param.name); });

// Sequences a bulletin might carry to turn the viewer against the SysOp's
// terminal: none of them reaches it, and the text around them still does.
INSTANTIATE_TEST_SUITE_P(
    HostileSequences, Rendering,
    testing::Values(
        ViewCase{"CursorPositionQuery", Format::Ansi, "A\x1B[6nB", "AB\x1B[0m"},
        ViewCase{"DeviceAttributesQuery", Format::Ansi, "A\x1B[cB\x1B[>0c", "AB\x1B[0m"},
        ViewCase{"AlternateScreen", Format::Ansi, "A\x1B[?1049hB", "AB\x1B[0m"},
        ViewCase{"EraseScrollback", Format::Ansi, "A\x1B[3JB", "AB\x1B[0m"},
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
        ViewCase{"SevenBitC1Controls", Format::Ansi, "A\x1B" "ZB\x1B" "DC\x1B" "MD", "ABCD\x1B[0m"},
        ViewCase{"IntermediateBytes", Format::Ansi, "A\x1B[0 qB", "AB\x1B[0m"},
        ViewCase{"EightBitC1BytesAreCharacters", Format::Ansi, "\x9B" "6n\x9D", "¢6n¥\x1B[0m"},
        ViewCase{"FullResetIsShownNotObeyed", Format::Ansi, "\x1B" "cA", "←cA\x1B[0m"},
        ViewCase{"PlainFileObeysNothing", Format::Plain, "\x1B[6n\x07", "←[6n•"},
        ViewCase{"AvatarFileObeysNoAnsi", Format::Avatar, "\x1B]0;x\x07", "←]0;x•\x1B[0m"}),
    [](const auto& row) { return std::string(row.param.name); });

struct FormatCase {
    const char* name;
    std::string fileName;
    std::string content;
    Format format;
    // Keeps the row's raw content out of GoogleTest's messages, where control bytes would be hard
    // to read.
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

class FormatOf : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatOf, ComesFromTheExtensionOrTheContent) {
    const std::string& c = GetParam().content;
    // The cast is needed because formatFor takes unsigned bytes while the row holds char. The
    // reference c keeps the viewed string alive throughout.
    EXPECT_EQ(formatFor(GetParam().fileName, std::span(reinterpret_cast<const std::uint8_t*>(c.data()), c.size())),
              GetParam().format);
}

// Two rows have empty content, so only the name can decide them; the three named bulletin have no
// extension, so only the content can.
INSTANTIATE_TEST_SUITE_P(Names, FormatOf,
                         testing::Values(FormatCase{"Asc", "BULLET01.ASC", "\x0C", Format::Plain},
                                         FormatCase{"AnsLowerCase", "top.ans", "", Format::Ansi},
                                         FormatCase{"Bbs", "x/TOP.Bbs", "", Format::Avatar},
                                         FormatCase{"UnknownWithFormFeed", "bulletin", "\x0C\x16\x01\x03", Format::Avatar},
                                         FormatCase{"UnknownWithCsi", "bulletin", "ab\x1B[0m", Format::Ansi},
                                         FormatCase{"UnknownPlain", "bulletin", "abc", Format::Plain}),
                         [](const auto& row) { return std::string(row.param.name); });

// The tables register as Formats/Rendering and HostileSequences/Rendering, so a plain test may
// share the suite name.
TEST(Rendering, CanKeepTheScreen) {
    const std::string ans = "\x1B[2J\x1B[0;36;40mX", bbs = "\x0C\x16\x01\x03X";
    // Returns a view and not a copy, so it must be given the named strings above; a temporary
    // would be gone before the span was used.
    auto bytes = [](const std::string& s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    // With false the clear disappears together with the homing that would follow it, while the
    // colour code after it stays. The same holds for AVATAR's form feed below.
    EXPECT_EQ(renderBulletin(bytes(ans), Format::Ansi, false), "\x1B[0;36;40mX\x1B[0m");
    EXPECT_EQ(renderBulletin(bytes(ans), Format::Ansi, true), "\x1B[2J\x1B[H\x1B[0;36;40mX\x1B[0m");
    EXPECT_EQ(renderBulletin(bytes(bbs), Format::Avatar, false), "\x1B[0;36;40mX\x1B[0m");
}

TEST(Cp437, MapsEveryByteToOneCharacter) {
    EXPECT_EQ(cp437::glyph(0x41), "A");
    EXPECT_EQ(cp437::glyph(0x80), "Ç");
    EXPECT_EQ(cp437::glyph(0xB3), "│");
    EXPECT_EQ(cp437::glyph(0xC5), "┼");
    // Byte FF is a no-break space, which looks blank but is not the ordinary space of byte 20.
    EXPECT_EQ(cp437::glyph(0xFF), "\u00A0");
    // The counter is an int because an eight-bit one would wrap to 0 after 255 and the loop would
    // not end. Byte 0 is left out of the check.
    for (int byte = 1; byte < 256; ++byte) EXPECT_FALSE(cp437::glyph(static_cast<std::uint8_t>(byte)).empty()) << byte;
}

// Takes each byte from 80 to FF to its glyph, decodes that to a code point and asks byteOf for the
// byte again, so two bytes sharing a glyph would fail here.
TEST(Cp437, GivesBackTheByteOfEachCharacterOfTheUpperHalf) {
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        std::string_view glyph = cp437::glyph(static_cast<std::uint8_t>(byte));
        char32_t character = 0;
        // Decode the glyph's UTF-8 (two or three bytes here).
        auto at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(glyph[i])); };
        // Byte 80 gives C3 87, so (3 << 6) | 7 = C7, the code point of Ç. Byte B3 gives E2 94 82,
        // so (2 << 12) | (14 hex << 6) | 2 = 2502 hex, the vertical line. The cast through
        // unsigned char in at keeps bytes above 7F from turning negative.
        character = glyph.size() == 2 ? ((at(0) & 0x1F) << 6) | (at(1) & 0x3F)
                                      : ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
        EXPECT_EQ(cp437::byteOf(character), byte) << glyph;
    }
    // Below 80 only printable characters have a byte. The others give nullopt, which also keeps a
    // caller from mistaking them for byte 0.
    EXPECT_EQ(cp437::byteOf(U'A'), 'A');
    EXPECT_EQ(cp437::byteOf(U'\t'), std::nullopt);  // a control character has no printable byte
    EXPECT_EQ(cp437::byteOf(U'\x7F'), std::nullopt);
    EXPECT_EQ(cp437::byteOf(U'\u20AC'), std::nullopt);  // the euro sign came after the PC
    EXPECT_EQ(cp437::byteOf(U'\u263A'), std::nullopt);  // ☺ is byte 1, a control byte in a name
}

// One file is run with and without -k, so the two expected outputs differ only by the clear and
// home at the front. The missing file must leave its name and the system's reason on standard
// error.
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
    EXPECT_EQ(missing.standardError, "brennik-view: cannot read NONE.ANS: No such file or directory\n");
}

// Repeat codes of line feeds: 1,200 bytes claim 102,000 lines.
TEST(BrennikView, AFileClaimingMoreLinesThanAnyBulletinStopsAtTheBound) {
    test::TempDir dir;
    std::string bomb = "\x0C";
    for (int i = 0; i < 400; ++i) bomb += "\x19\n\xFF";
    test::writeFile(dir.file("LINES.BBS"), bomb);
    // The first list spells out its type so that the compiler can deduce the element type of the
    // range; the second is then converted to it. Both the terminal and the web page output must
    // respect the bound.
    for (std::vector<std::string> arguments : {std::vector<std::string>{"LINES.BBS"}, {"--html", "LINES.BBS"}}) {
        test::ProgramResult result = test::runProgram(BRENNIK_VIEW_BINARY, arguments, dir.path);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standardError,
                  "brennik-view: LINES.BBS draws more than any bulletin (64 MiB or 100,000 lines)\n");
        // Counts newlines in whatever was written before the viewer gave up, so a partial page or
        // screen is accepted as long as it stays within the bound.
        EXPECT_LE(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 100000);
    }
}

// A megabyte of repeat codes claims 340 MB of characters: drawn as they go,
// they stop at the output's bound, in little memory and with one message.
TEST(BrennikView, AFileClaimingMoreThanAnyBulletinStopsAtTheBound) {
    if (test::kSanitized) GTEST_SKIP() << "the sanitizers' own memory and pace hide the program's";
    test::TempDir dir;
    // The loop adds 349,525 codes of three bytes to the form feed, which makes exactly 1,048,576
    // bytes. At 255 characters a code they claim 89,128,875 characters, more than the 67,108,864
    // bytes in 64 MiB.
    std::string bomb = "\x0C";
    while (bomb.size() < (1u << 20)) bomb += "\x19X\xFF";
    test::writeFile(dir.file("BOMB.BBS"), bomb);
    for (std::vector<std::string> arguments : {std::vector<std::string>{"BOMB.BBS"}, {"--html", "BOMB.BBS"}}) {
        // The viewer's path takes the place of $0, so the arguments appended below arrive as "$@".
        // Only the byte count comes back through the pipe, while the viewer's message still
        // reaches standard error directly.
        std::vector<std::string> shell = {"-c", "\"$0\" \"$@\" | wc -c", BRENNIK_VIEW_BINARY};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        test::ProgramResult result = test::runProgram("/bin/sh", shell, dir.path);
        EXPECT_EQ(result.standardError,
                  "brennik-view: BOMB.BBS draws more than any bulletin (64 MiB or 100,000 lines)\n");
        EXPECT_LE(std::stoull(result.standardOutput), kMostBytes) << arguments.size();
        rusage usage {};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        // Linux gives ru_maxrss in KiB, so the limit is 200 MiB. The figure is the largest of all
        // children waited for in this process, not only of the last run, so a large child started
        // by an earlier test would count too.
        EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "KiB at the most of any child so far";
    }
    // The shell reported the status of wc, so the viewer is run once more directly to see its own.
    test::ProgramResult status = test::runProgram(BRENNIK_VIEW_BINARY, {"--html", "BOMB.BBS"}, dir.path);
    EXPECT_EQ(status.status, 1);
}

}  // namespace
}  // namespace brennik::view

namespace brennik::view {
namespace {

struct CommandCase {
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string standardError;
};

// Compared in full, so a change to the viewer's usage text must be made here as well. Both forms
// are expected whichever one the caller got wrong.
const std::string kUsage = "usage: brennik-view [-k] FILE\n       brennik-view --html FILE\n";

class ViewerFailures : public testing::TestWithParam<CommandCase> {};

// A failing run must leave standard output empty, so that nothing but the message tells of the
// failure. Each row gets a fresh directory with one readable file and one subdirectory.
TEST_P(ViewerFailures, AreOneMessageAndTheDocumentedStatus) {
    test::TempDir dir;
    test::writeFile(dir.file("TOP.BBS"), "\x0C");
    // An ASSERT, since going on without the directory would test a missing file instead.
    ASSERT_EQ(::mkdir(dir.file("bullets").c_str(), 0777), 0);
    test::ProgramResult result = test::runProgram(BRENNIK_VIEW_BINARY, GetParam().arguments, dir.path);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, GetParam().standardError);
}

// GoogleTest accepts only letters, digits and underscores in the names made by the last argument,
// so a new row's name must keep to those and differ from the others.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ViewerFailures,
    testing::Values(
        CommandCase{"ADirectory", {"bullets"}, 1, "brennik-view: cannot read bullets: it is a directory\n"},
        CommandCase{"AMissingFile", {"--html", "NONE.ANS"}, 1,
                    "brennik-view: cannot read NONE.ANS: No such file or directory\n"},
        CommandCase{"AnUnknownOption", {"-x", "TOP.BBS"}, 2, kUsage},
        CommandCase{"AnUnknownOptionAlone", {"-x"}, 2, kUsage},
        CommandCase{"NoFile", {}, 2, kUsage},
        CommandCase{"TwoFiles", {"TOP.BBS", "TOP.BBS"}, 2, kUsage},
        CommandCase{"KeepingTheScreenOfAWebPage", {"-k", "--html", "TOP.BBS"}, 2, kUsage},
        CommandCase{"HelpAmongOthers", {"--help", "TOP.BBS"}, 2, kUsage},
        CommandCase{"AnotherLongOption", {"--colour", "TOP.BBS"}, 2, kUsage}),
    [](const auto& row) { return std::string(row.param.name); });

// The demo board's three bulletins, made by the real brennik.
struct DemoBulletins {
    // Removed together with the object, so page can be called only while the DemoBulletins lives.
    test::TempDir dir;
    // The order matters: the user file, the control file and the bullets directory must be in
    // place before brennik runs, as it reads the first two and writes into the third.
    DemoBulletins() {
        auto users = tools::parseUserDescription(test::readFile(BRENNIK_DEMO_DIR "/users.txt"));
        test::writeFile(dir.file("USER.DAT"), tools::buildUserFile(users));
        test::writeFile(dir.file("BRENNIK.CTL"), test::readFile(BRENNIK_DEMO_DIR "/BRENNIK.CTL"));
        ::mkdir(dir.file("bullets").c_str(), 0777);
        test::ProgramResult run = test::runBrennik({}, dir.path);
        // GoogleTest's ASSERT macros cannot be used in a constructor. If the run fails and leaves
        // no bulletin, readFile throws later in page.
        EXPECT_EQ(run.status, 0) << run.standardOutput;
    }
    // Expects the extension with its dot, such as ".ANS". That alone serves as the file name for
    // formatFor, which needs no more to choose the format.
    std::string page(const std::string& extension) const {
        std::string bytes = test::readFile(dir.file("bullets/topusers" + extension));
        std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return renderHtmlPage(content, formatFor(extension, content), "topusers" + extension);
    }
};

// The text a page shows: its <pre> without the tags, the entities undone.
std::string shownText(const std::string& page) {
    // The search for ">" begins at "<pre" because that tag carries a class, so its length varies.
    // The text starts just behind it.
    std::size_t start = page.find(">", page.find("<pre")) + 1, end = page.find("</pre>");
    std::string text;
    for (std::size_t i = start; i < end; ++i) {
        if (page[i] == '<') {
            // Leaves i on the closing bracket, and the loop's own step moves past it.
            i = page.find('>', i);
            continue;
        }
        if (page[i] == '&') {
            std::size_t semicolon = page.find(';', i);
            std::string entity = page.substr(i, semicolon - i + 1);
            // An entity not listed becomes a question mark, so an unexpected one shows up in the
            // comparison. For "&lt;" the substring runs from the ampersand through the semicolon,
            // four characters.
            text += entity == "&amp;" ? "&" : entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : entity == "&quot;" ? "\"" : "?";
            i = semicolon;
            continue;
        }
        text += page[i];
    }
    return text;
}

// The classes of the span that holds the first occurrence of text.
std::string classesAround(const std::string& page, const std::string& text) {
    // Starting at "<pre" skips the title and heading, which may hold the same words. The text must
    // be given as the page escapes it and must not be broken by a tag.
    std::size_t at = page.find(text, page.find("<pre"));
    if (at == std::string::npos) return "(not found)";
    std::size_t span = page.rfind("<span class=\"", at);
    std::size_t closed = page.rfind("</span>", at);
    // When the last closing tag before the text comes after the last opening one, that span has
    // already ended and the text stands outside it. The words in brackets are returned so that a
    // failed comparison prints the reason.
    if (span == std::string::npos || (closed != std::string::npos && closed > span)) return "(no span)";
    // 13 is the length of the opening tag up to and including the quote, so from points at the
    // first class.
    std::size_t from = span + 13;
    return page.substr(from, page.find('"', from) - from);
}

// Text without the blanks at the ends of its lines.
std::string withoutTrailingBlanks(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text, and no newline is added to it
        // below.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // On a line of blanks only, find_last_not_of gives npos; adding 1 wraps to 0 and the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + (end < text.size() ? "\n" : "");
        start = end + 1;
    }
    return out;
}

// The plain bulletin is the yardstick for all three pages, so colour codes in the other two may
// change nothing in the words shown.
TEST(HtmlPage, ShowsThePlainBulletinsTextInEachRendering) {
    DemoBulletins demo;
    std::string asc = test::readFile(demo.dir.file("bullets/topusers.ASC"));
    std::string expected;
    for (char c : asc)
        if (c != '\r') expected += c == '\n' ? std::string("\n") : std::string(cp437::glyph(static_cast<std::uint8_t>(c)));
    for (const char* extension : {".ASC", ".ANS", ".BBS"}) {
        std::string text = shownText(demo.page(extension));
        // Only the page's text is trimmed, because it pads lines to the full width; expected is
        // used as the plain file has it.
        EXPECT_EQ(withoutTrailingBlanks(text), expected) << extension;
        // Every line as wide as the frame, the footer's background too.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = text.substr(start, end - start);
            // Counts characters, not bytes, by leaving out UTF-8 continuation bytes, whose top two
            // bits are 10. A frame corner takes three bytes and counts once.
            auto characters = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
            EXPECT_EQ(characters, 79) << extension << ": " << line;
        }
    }
}

TEST(HtmlPage, OfABulletinIsTitledByItAndHoldsTheRankingsAsATable) {
    DemoBulletins demo;
    std::string asc = test::readFile(demo.dir.file("bullets/topusers.ASC"));
    for (const char* extension : {".ASC", ".ANS", ".BBS"}) {
        std::string page = demo.page(extension);
        EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
                  std::string::npos);
        EXPECT_NE(page.find("<title>The Lighthouse BBS  -  Top Users of All Time</title>"), std::string::npos);
        EXPECT_NE(page.find("<h1>The Lighthouse BBS  -  Top Users of All Time</h1>"), std::string::npos);
        // The art on the background most of it has: the board's blue, or the plain black.
        std::string background = std::string(extension) == ".ASC" ? "b0" : "b1";
        // The drawing is hidden from screen readers here, as the table below offers the same
        // rankings in a form they can follow.
        EXPECT_NE(page.find("<div class=\"art\" aria-hidden=\"true\"><pre class=\"" + background + "\">"),
                  std::string::npos)
            << extension;
        EXPECT_NE(page.find("<th scope=\"col\">Callers</th><th scope=\"col\">Downloaders</th>"
                            "<th scope=\"col\">Uploaders</th>"),
                  std::string::npos);
        // The first row: the top of each column as the plain bulletin has it.
        std::string firstRow = asc.substr(5 * 81, 79);
        // firstRow is the sixth line: five lines of 79 characters plus CR and LF take 5 * 81 = 405
        // bytes. The lambda cuts a column from it, trims both ends and converts the rest to UTF-8.
        auto cell = [&](std::size_t from, std::size_t width) {
            std::string text = firstRow.substr(from, width);
            text.erase(text.find_last_not_of(' ') + 1);
            text.erase(0, text.find_first_not_of(' '));
            std::string shown;
            for (char c : text) shown += cp437::glyph(static_cast<std::uint8_t>(c));
            return "<td>" + shown + "</td>";
        };
        // In the 79 columns, 0 and 78 are the frame and 24 and 51 the dividers, which leaves 1 to
        // 23, 25 to 50 and 52 to 77 for the three cells.
        EXPECT_NE(page.find("<tr><th scope=\"row\">1</th>" + cell(1, 23) + cell(25, 26) + cell(52, 26) + "</tr>"),
                  std::string::npos)
            << extension;
        // Row 20 present and row 21 absent together fix the table's length.
        EXPECT_NE(page.find("<tr><th scope=\"row\">20</th>"), std::string::npos);
        EXPECT_EQ(page.find("<tr><th scope=\"row\">21</th>"), std::string::npos);
    }
}

TEST(HtmlPage, OfAnotherFileIsDrawnWithoutATable) {
    std::string bytes = "Welcome to the board\r\n";
    std::string page = renderHtmlPage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                      Format::Plain, "WELCOME.ASC");
    // Without a bulletin's heading to take, the title is the name passed in.
    EXPECT_NE(page.find("<title>WELCOME.ASC</title>"), std::string::npos);
    // There is no aria-hidden here, since the drawing is the only place where the text appears.
    EXPECT_NE(page.find("<div class=\"art\"><pre class=\"b0\">"), std::string::npos);
    EXPECT_EQ(page.find("<table"), std::string::npos);
}

// In the class names f stands before the foreground number and b before the background number, so
// title colour 14 on 1 reads "f14 b1". The ANSI and AVATAR files must give the same classes,
// though their codes differ.
TEST(HtmlPage, GivesEachPartTheColoursOfItsRole) {
    DemoBulletins demo;
    // The demo's colours: frame 9, title 14, headings 15, entries 11, on 1.
    for (const char* extension : {".ANS", ".BBS"}) {
        std::string page = demo.page(extension);
        EXPECT_EQ(classesAround(page, "╒═Brennik v3.0"), "f9 b1") << extension;
        EXPECT_EQ(classesAround(page, "The Lighthouse BBS"), "f14 b1") << extension;
        EXPECT_EQ(classesAround(page, "C A L L E R S"), "f15 b1") << extension;
        EXPECT_EQ(classesAround(page, "Hannah Lindqvist"), "f11 b1") << extension;
        EXPECT_EQ(classesAround(page, "Created by Brennik"), "f9 b1") << extension;
    }
    // A plain file carries no colours, so its text falls back to 7 on 0.
    EXPECT_EQ(classesAround(demo.page(".ASC"), "The Lighthouse BBS"), "f7 b0");
}

TEST(HtmlPage, IsSelfContainedAndEscapesMarkup) {
    // Holds all four characters that need escaping, in markup that a browser would run if it were
    // copied unchanged.
    std::string bytes = "<script src=\"http://x\">&</script>";
    std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::string page = renderHtmlPage(content, Format::Plain, "A&B");
    EXPECT_NE(page.find("<title>A&amp;B</title>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script src=&quot;http://x&quot;&gt;&amp;&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    // The search stops before the drawing, because the escaped text there still contains "http"
    // and "src=" as harmless words.
    std::string head = page.substr(0, page.find("<pre"));
    for (const char* outside : {"http", "src=", "<link", "@import", "url("})
        EXPECT_EQ(head.find(outside), std::string::npos) << outside;
    // The palette stands in the page's own style rules, so the colours need no outside file.
    EXPECT_NE(head.find(".f14 { color: #ffff55; }"), std::string::npos);
    EXPECT_NE(head.find(".b1 { background: #0000aa; }"), std::string::npos);
}

TEST(HtmlPage, FollowsTheAttributesOfAnsi) {
    auto pageOf = [](const std::string& bytes) {
        return renderHtmlPage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                              Format::Ansi, "t");
    };
    // ANSI and the PC number their colours with red and blue swapped. 33 is ANSI 3, which is PC 6,
    // and bold adds 8 to make 14; 44 is ANSI 4, which is PC 1.
    EXPECT_EQ(classesAround(pageOf("\x1B[1;33;44mA"), "A"), "f14 b1");
    // Code 22 takes away bold alone: 14 - 8 = 6, and the background stays.
    EXPECT_EQ(classesAround(pageOf("\x1B[1;33;44m\x1B[22mA"), "A"), "f6 b1");
    // Code 0 drops everything set before it, back to 7 on 0.
    EXPECT_EQ(classesAround(pageOf("\x1B[1;33;44m\x1B[0mA"), "A"), "f7 b0");
    // A background of 8 or 9, as BACKGROUND above 7 makes: hidden, struck.
    EXPECT_EQ(classesAround(pageOf("\x1B[0;36;8mA"), "A"), "f3 b0 h");
    // 36 is colour 3 in the PC's order. The 9 changes neither colour; it only adds the class s, as
    // 8 adds h in the line above.
    EXPECT_EQ(classesAround(pageOf("\x1B[0;36;9mA"), "A"), "f3 b0 s");
}

}  // namespace
}  // namespace brennik::view

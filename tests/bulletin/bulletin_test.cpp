// SPDX-License-Identifier: MIT
// The three renderings, written from index files made by hand, compared byte
// for byte with renderings spelled out from the layout tables.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/avatar_bulletin.hpp"
#include "bulletin/bulletin_file.hpp"
#include "bulletin/plain_bulletin.hpp"
#include "core/failure.hpp"
#include "run/run_stages.hpp"
#include "support/expected_bulletin.hpp"
#include "support/test_support.hpp"

namespace brennik {
namespace {

using test::ExpectedInput;
using test::Ranked;

// Index files in a directory of their own, open as the ranking passes leave them.
struct Indexes {
    // Declared before the files and so destroyed after them: the index files are let go before the
    // directory they lie in.
    test::TempDir dir;
    IndexFiles files;
    // The order of the three strings is that of kCategoryFacts: callers, downloaders, uploaders. A
    // test that fills a column by its number relies on it.
    explicit Indexes(const std::array<std::string, 3>& bytes) {
        for (std::size_t i = 0; i < 3; ++i) {
            files[i].category = kCategoryFacts[i].category;
            std::string path = dir.file(kCategoryFacts[i].indexFileName);
            test::writeFile(path, bytes[i]);
            // Opened anew after the bytes are written, so that reading starts at the first record.
            files[i].file = File(::open(path.c_str(), O_RDWR));
        }
    }
};

// Gives the program the same colours the expected renderings are built from. Each AVATAR code is
// taken as exactly three bytes, so a code in a test has to have three, a zero byte among them
// counted.
ColourScheme schemeFor(const ExpectedInput& in) {
    ColourScheme colours;
    for (std::size_t r = 0; r < 4; ++r) {
        colours.ansiCode[r] = in.ansiCode[r];
        for (std::size_t b = 0; b < 3; ++b) colours.avatarCode[r][b] = static_cast<std::uint8_t>(in.avatarCode[r][b]);
    }
    return colours;
}

struct Written {
    std::string asc, ans, bbs;
};

// Runs the publishing stage as a real run does: the outputs are found, their new files opened,
// then written and put in place by publishRun. The ranking is left out, since the index files are
// made by hand, and the three bulletins are read back from the directory only after they have
// their names.
Written writeAll(const ExpectedInput& in, const std::array<std::string, 3>& indexBytes, const test::TempDir& out) {
    Indexes indexes(indexBytes);
    RunSettings settings;
    settings.title = in.title;
    settings.listLength = static_cast<std::uint16_t>(in.listLength);
    settings.baseName = out.file("TOP");
    ColourScheme colours = schemeFor(in);
    settings.trustedControlFile = true;
    File board = test::openDirectory(out.path);
    // The output directory itself is the board here, and the empty File stands where a run has its
    // user file, which publishing does not read.
    RunFiles files = findRunFiles(settings, board, File());
    openRunFiles(files, settings, board);
    Console console;
    // -1 is no open descriptor: the console has no terminal behind it.
    openConsole(console, TextStream{-1});
    // The result is not looked at: a bulletin that could not be made shows up when its bytes are
    // compared. The settings name no JSON file, page or templates, so only the three bulletins are
    // asked for.
    publishRun(settings, colours, indexes.files, files, console);
    return {test::readFile(out.file("TOP.ASC")), test::readFile(out.file("TOP.ANS")),
            test::readFile(out.file("TOP.BBS"))};
}

// Counts fall by 3 from one user to the next, as in a ranked list: people(3, 60) gives 60, 57 and
// 54. The top has to be at least 3 * (n - 1), or the last counts wrap round to the high end of 16
// bits.
std::vector<Ranked> people(std::size_t n, std::uint16_t top) {
    std::vector<Ranked> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({static_cast<std::uint16_t>(top - i * 3), "USER NUMBER " + std::to_string(i + 1)});
    return out;
}

struct BulletinCase : test::NamedCase {
    ExpectedInput input;
};

class Renderings : public testing::TestWithParam<BulletinCase> {};

// The index files and the expected renderings are made from the same columns, so a difference lies
// in the writing. The renderings are compared first with the expected bytes and then with each
// other.
TEST_P(Renderings, MatchTheLayoutByteForByte) {
    const ExpectedInput& in = GetParam().input;
    test::TempDir out;
    Written written = writeAll(in, {test::indexBytes(in.columns[0]), test::indexBytes(in.columns[1]),
                                    test::indexBytes(in.columns[2])},
                               out);
    EXPECT_EQ(written.asc, test::expectedPlain(in));
    EXPECT_EQ(written.ans, test::expectedAnsi(in));
    EXPECT_EQ(written.bbs, test::expectedAvatar(in));
    // What a caller sees is the same in all three.
    EXPECT_EQ(test::stripAnsi(written.ans), written.asc);
    // The AVATAR file clears the screen with a form feed, which decoding leaves in place; the
    // plain one has none, so it is put in front here.
    EXPECT_EQ(test::decodeAvatar(written.bbs), "\x0C" + written.asc);
    // Nothing but the three bulletins may remain: a new file left under a passing name would show
    // here.
    EXPECT_EQ(test::listDirectory(out.path), (std::vector<std::string>{"TOP.ANS", "TOP.ASC", "TOP.BBS"}));
}

// Leaves the colours at the defaults of ExpectedInput; a case with other colours sets them
// afterwards.
ExpectedInput input(std::string title, unsigned n, std::vector<Ranked> callers, std::vector<Ranked> downloaders,
                    std::vector<Ranked> uploaders) {
    ExpectedInput in;
    in.title = std::move(title);
    in.listLength = n;
    in.columns = {std::move(callers), std::move(downloaders), std::move(uploaders)};
    return in;
}

ExpectedInput blackOnBlackFrame() {
    ExpectedInput in = input("Dark", 10, people(2, 50), {}, {});
    in.ansiCode[0] = "\x1B[0;30;40m";
    // The length is given because the code ends in a zero byte: made from the literal alone, the
    // string would stop before it and have two bytes.
    in.avatarCode[0] = std::string("\x16\x01\x00", 3);
    return in;
}

ExpectedInput colouredEverywhere() {
    ExpectedInput in = input("The Lighthouse", 12, people(4, 300), people(12, 900), people(1, 7));
    in.ansiCode = {"\x1B[1;34;44m", "\x1B[1;33;44m", "\x1B[1;37;44m", "\x1B[1;36;44m"};
    // The same colours as the ANSI codes above, as attribute bytes: 0x1E is background 1 (blue)
    // and foreground 14 (yellow), as 1;33;44 is. The first attribute, 0x19, is also the byte that
    // starts an AVATAR repeat, so a decoder has to take it as part of the colour code.
    in.avatarCode = {"\x16\x01\x19", "\x16\x01\x1E", "\x16\x01\x1F", "\x16\x01\x1B"};
    return in;
}

// The longest title in these tests; it leaves 7 of the 77 columns inside the frame blank.
const std::string k70(70, 'T');

// The cases sit on the edges of the layout: columns that run out at different rows or hold more
// records than rows (25 for 10), titles of odd and even length, text that a format string would
// change, counts from 0 to 65535, an empty name and one of 35 characters, and bytes above 0x7F in
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, Renderings,
    testing::Values(
        BulletinCase{"EmptyTitleColumnsRunOutApart", input("", 20, people(5, 100), people(3, 60), {})},
        BulletinCase{"Title21", input("Top users of our BBS!", 10, people(10, 90), people(10, 90), people(10, 90))},
        BulletinCase{"Title22", input("Top users of the board", 10, people(1, 9), {}, {})},
        BulletinCase{"Title70", input(k70, 10, {}, {}, people(3, 40))},
        BulletinCase{"TitleWithPercentAndBackslash", input("100% %s %d C:\\BBS\\ \\n", 10, people(2, 5), {}, {})},
        BulletinCase{"MoreRecordsThanRows", input("More", 10, people(25, 200), people(11, 200), people(10, 200))},
        BulletinCase{"FiveDigitCountsAndShortOnes",
                     input("Counts", 10, {{12345, "JOHN SMITH"}, {7, "SEVEN"}, {0, "NOTHING"}},
                           {{65535, "BIG DOWNLOADER NAME THAT IS LONG"}, {512, "JOHN SMITH"}},
                           {{10000, std::string(35, 'N')}, {1, ""}})},
        BulletinCase{"CodePage437Names", input("", 10, {{3, "J\x94RG \x8E\xE1"}}, {}, {})},
        BulletinCase{"AttributeByteZero", blackOnBlackFrame()},
        BulletinCase{"OtherColours", colouredEverywhere()},
        BulletinCase{"NothingRanked", input("Quiet board", 10, {}, {}, {})}),
    test::caseName);

TEST(PlainBulletin, OfTenRowsIsSixteenFramedLinesAndTheFooter) {
    test::TempDir out;
    Written written = writeAll(input("", 10, {}, {}, {}), {"", "", ""}, out);
    std::string footer = std::string("  Created by Brennik v3.0  ") + test::kCredit + "\r\n";
    // Ten rows and six lines of frame, title and headings make 16; each is 79 characters and CR
    // LF, 81 bytes, so the footer starts at byte 1296.
    EXPECT_EQ(written.asc.size(), 16u * 81 + footer.size());
    EXPECT_EQ(written.asc.substr(16 * 81), footer);
    // 0x1A is the end-of-file mark of DOS text files; the bulletin carries none.
    EXPECT_EQ(written.asc.find('\x1A'), std::string::npos);
}

TEST(AnsiBulletin, StartsWithTheClearAndEndsWithTheReset) {
    test::TempDir out;
    Written written = writeAll(input("", 10, {}, {}, {}), {"", "", ""}, out);
    // Four bytes of clear, ten of colour code and the first character of the frame make 15.
    EXPECT_EQ(written.ans.substr(0, 15), "\x1B[2J\x1B[0;36;40m\xD5");
    EXPECT_EQ(written.ans.substr(written.ans.size() - 6), "\r\n\x1B[0m");
    // The empty title: 39 blanks, the TITLE1 code, then 38 blanks.
    std::string titleLine = "\x1B[0;36;40m\xB3" + std::string(39, ' ') + "\x1B[0;37;40m" + std::string(38, ' ') +
                            "\x1B[0;36;40m\xB3\r\n";
    // 39 and 38 blanks fill the 77 columns between the two frame characters; the odd one is on the
    // left.
    EXPECT_NE(written.ans.find(titleLine), std::string::npos);
}

TEST(AvatarBulletin, LinesHaveTheirFixedLengthsAndKeepEveryCountByte) {
    test::TempDir out;
    ExpectedInput in = input("Title", 10, people(10, 100), people(10, 100), people(10, 100));
    in.listLength = 11;  // the last row is three exhausted cells
    Written written = writeAll(in, {test::indexBytes(in.columns[0]), test::indexBytes(in.columns[1]),
                                    test::indexBytes(in.columns[2])},
                               out);
    std::vector<std::size_t> lengths;
    // Splits at each CR LF and counts the two bytes in the line's length. A last line without them
    // fails the test instead of being passed over.
    for (std::size_t start = 0; start < written.bbs.size();) {
        std::size_t end = written.bbs.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "the file ends in CR LF";
        lengths.push_back(end + 2 - start);
        start = end + 2;
    }
    // The title line is 79 characters, CR LF and three colour codes of three bytes, 90 in all. The
    // rules of 18 bytes are so short because their runs are written as repeats.
    std::vector<std::size_t> expected = {24, 90, 18, 96, 18};
    // A filled row takes 102 bytes: the 81 of a plain line and 21 of colour codes. The exhausted
    // row after these ten needs only 36, its blanks being repeats.
    expected.insert(expected.end(), 10, 102);
    expected.push_back(36);
    expected.push_back(18);
    // The literal is split after \x03 because a hex escape takes every hex digit that follows, and
    // the C of "Created" is one.
    std::string footer = std::string("  \x16\x01\x03" "Created by Brennik v3.0  ") + test::kCredit + "\r\n";
    expected.push_back(footer.size());
    EXPECT_EQ(lengths, expected);
    EXPECT_EQ(written.bbs[0], '\x0C');
    // Each rule holds two repeat counts of 26 and the exhausted row three.
    std::size_t countBytes = 0;
    // A repeat is 0x19, the character and the count. A count of 26 is the byte 0x1A, the DOS
    // end-of-file mark, and has to reach the file like any other.
    for (std::size_t i = 0; i + 2 < written.bbs.size(); ++i)
        if (written.bbs[i] == '\x19' && written.bbs[i + 2] == '\x1A') ++countBytes;
    EXPECT_EQ(countBytes, 3u * 2 + 2);
}

TEST(Bulletins, APartialLastIndexRecordEndsItsColumn) {
    test::TempDir out;
    ExpectedInput in = input("", 10, people(2, 10), {}, {});
    // The 20 bytes after the two whole records are too few for a third. The expected rendering
    // knows only the two, so nothing of the Q's may appear.
    Written written = writeAll(in, {test::indexBytes(in.columns[0]) + std::string(20, 'Q'), "", ""}, out);
    EXPECT_EQ(written.asc, test::expectedPlain(in));
}

TEST(Bulletins, AnUnreadableIndexEndsTheRunAndKeepsThePreviousBulletin) {
    test::TempDir out;
    test::writeFile(out.file("TOP.ASC"), "yesterday's bulletin");
    Indexes indexes({"", "", ""});
    // A directory opens but cannot be read like a file.
    indexes.files[1].file = File(::open(indexes.dir.path.c_str(), O_RDONLY | O_DIRECTORY));
    RunSettings settings;
    settings.baseName = out.file("TOP");
    try {
        // Set up by hand, without findRunFiles, to call one writer alone. It lives inside the try,
        // so it is already destroyed when the handler runs and the directory is looked at below.
        RunFile bulletin;
        bulletin.name = "TOP.ASC";
        bulletin.place = test::placeOf(out.file("TOP.ASC"));
        openOutput(bulletin);
        // The second column cannot be read, and this is thrown out of the writer. A failure of the
        // output itself is kept in its row instead, and publishRun goes on to the next.
        writePlainBulletin(settings, computeBulletinLayout(""), indexes.files, bulletin);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message, "Read Error on DNLDS.QDX.\n");
    }
    // The new file takes the old one's name only when it is whole, so the old bytes are still
    // there and no second file is left beside them.
    EXPECT_EQ(test::readFile(out.file("TOP.ASC")), "yesterday's bulletin");
    EXPECT_EQ(test::listDirectory(out.path), std::vector<std::string>{"TOP.ASC"});
}

struct LayoutCase {
    // GoogleTest finds this by the argument's type and names a failing case by its title length
    // instead of dumping the struct's bytes.
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.titleLength; }
    std::size_t titleLength;
    std::uint16_t centreOffset;
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, CentresTheTitleWithTheOddBlankOnTheLeft) {
    BulletinLayout layout = computeBulletinLayout(std::string(GetParam().titleLength, 'x'));
    EXPECT_EQ(layout.titleLength, GetParam().titleLength);
    EXPECT_EQ(layout.centreOffset, GetParam().centreOffset);
}

// The offset counts the frame's column and the blanks to the left of the title. For 22 characters
// 55 columns stay blank, 28 left and 27 right, which gives 29; for 21 there are 56, 28 on each
// side, and 29 again.
INSTANTIATE_TEST_SUITE_P(Titles, Layout,
                         testing::Values(LayoutCase{0, 40}, LayoutCase{1, 39}, LayoutCase{21, 29}, LayoutCase{22, 29},
                                         LayoutCase{69, 5}, LayoutCase{70, 5}));

}  // namespace
}  // namespace brennik

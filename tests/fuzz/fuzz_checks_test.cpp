// SPDX-License-Identifier: MIT
// The fuzzers' checks must refuse what they are there to catch: a good
// outcome of a real run passes, and each row breaks it in one way.

#include "fuzz/fuzz_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "config/control_file.hpp"
#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik::fuzz {
namespace {

// Shows that the fuzzers' checks can fail at all, as a check that accepts anything would go
// unnoticed. The ranking rows start from a real run over three users, the control rows from
// default settings with their colour codes built. A row's breakIt damages that value in place, and
// the check must then report a fault. Plain tests pass the undamaged values, so a refusal comes
// from the damage. The outcome is returned by value and so outlives its temporary directory.
RankingOutcome goodOutcome() {
    test::TempDir dir;
    std::vector<tools::UserSpec> users = {
        {"THE SYSOP", 9, 0xD0, 0, 0, 5, 5}, {"ANNA", 4, 0x50, 0, 0, 0, 12}, {"BEN", 2, 0x50, 0, 0, 3, 0}};
    return runRanking(tools::buildUserFile(users), dir.path);
}

struct BrokenOutcome {
    friend void PrintTo(const BrokenOutcome& c, std::ostream* os) { *os << c.name; }
    // Also ends the generated test's name, so it must be unique in its list and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void(RankingOutcome&)> breakIt;
};

class RankingCheck : public testing::TestWithParam<BrokenOutcome> {};

TEST(RankingCheck, PassesTheOutcomeOfARealRun) {
    RankingOutcome outcome = goodOutcome();
    // A run that fails with one of its own messages can pass the check too, so this makes sure the
    // run went through.
    ASSERT_FALSE(outcome.failure);
    EXPECT_EQ(checkRankingOutcome(outcome), std::nullopt);
}

TEST_P(RankingCheck, RefusesABrokenOutcome) {
    RankingOutcome outcome = goodOutcome();
    GetParam().breakIt(outcome);
    // Whichever fault is reported counts, so a row should break one thing: a second could hide
    // that the first is no longer noticed.
    EXPECT_NE(checkRankingOutcome(outcome), std::nullopt);
}

// The AVATAR row alters the count in a repeat, which is 0x19, a character, then the count. It
// needs a bulletin holding a 0x19: without one, find gives npos and the index wraps to 1.
INSTANTIATE_TEST_SUITE_P(
    Broken, RankingCheck,
    testing::Values(
        BrokenOutcome{"PlainBulletinCutShort", [](RankingOutcome& o) { o.asc.pop_back(); }},
        BrokenOutcome{"AnsiBulletinWithAStrayByte", [](RankingOutcome& o) { o.ans.insert(40, "x"); }},
        BrokenOutcome{"AvatarBulletinWithAnotherRepeat", [](RankingOutcome& o) { o.bbs[o.bbs.find('\x19') + 2] = 3; }},
        BrokenOutcome{"ATemporaryFileLeft", [](RankingOutcome& o) { o.files.insert(o.files.begin(), ".~abc"); }},
        BrokenOutcome{"AnIndexFileLeft", [](RankingOutcome& o) { o.files.insert(o.files.begin(), "CALLS.QDX"); }},
        BrokenOutcome{"MoreEntriesThanRecords", [](RankingOutcome& o) { o.entries[0] = o.records + 1; }},
        BrokenOutcome{"ListedOtherThanRanked", [](RankingOutcome& o) { o.entries[1] += 1; }},
        BrokenOutcome{"FailedWithAnotherMessage",
                      [](RankingOutcome& o) {
                          o.failure = "Read Error on USER.DAT.\n";
                          o.files = {"USER.DAT"};
                      }},
        BrokenOutcome{"RefusedAValidSize",
                      [](RankingOutcome& o) {
                          o.failure = "Can't allocate enough memory.\n";
                          o.files = {"USER.DAT"};
                      }},
        BrokenOutcome{"FilesLeftAfterARefusal",
                      [](RankingOutcome& o) {
                          // With no whole record the message of the row above fits, which leaves
                          // CALLS.QDX beside the user file as the fault.
                          o.records = 0;
                          o.failure = "Can't allocate enough memory.\n";
                          o.files = {"CALLS.QDX", "USER.DAT"};
                      }}),
    [](const auto& row) { return std::string(row.param.name); });

struct BrokenSettings {
    friend void PrintTo(const BrokenSettings& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::function<void(RunSettings&, ColourScheme&)> breakIt;
};

class ControlCheck : public testing::TestWithParam<BrokenSettings> {};

TEST(ControlCheck, PassesWhatTheDefaultsBuild) {
    RunSettings settings;
    ColourScheme colours = defaultColourScheme();
    buildColourCodes(colours);
    EXPECT_EQ(checkControlSettings(settings, colours), std::nullopt);
}

TEST_P(ControlCheck, RefusesSettingsOutsideTheirLimits) {
    RunSettings settings;
    ColourScheme colours = defaultColourScheme();
    // Built before breakIt runs, since four rows overwrite parts of the finished ansiCode and
    // avatarCode.
    buildColourCodes(colours);
    GetParam().breakIt(settings, colours);
    EXPECT_NE(checkControlSettings(settings, colours), std::nullopt);
}

// The code that is too long keeps the form of three numbers but takes 19 characters, so its length
// is at fault; the other two ANSI rows break the form, with two numbers or a letter among the
// digits.
INSTANTIATE_TEST_SUITE_P(
    Broken, ControlCheck,
    testing::Values(
        BrokenSettings{"BaseNameOf80", [](RunSettings& s, ColourScheme&) { s.baseName.assign(80, 'B'); }},
        BrokenSettings{"TitleOf71", [](RunSettings& s, ColourScheme&) { s.title.assign(71, 'T'); }},
        BrokenSettings{"TabInTheTitle", [](RunSettings& s, ColourScheme&) { s.title = "A\tB"; }},
        BrokenSettings{"CommentInTheBaseName", [](RunSettings& s, ColourScheme&) { s.baseName = "A;B"; }},
        BrokenSettings{"TitleWithALeadingBlank", [](RunSettings& s, ColourScheme&) { s.title = " A"; }},
        BrokenSettings{"PrivilegeOutsideTheTable", [](RunSettings& s, ColourScheme&) { s.minimumPrivilege = 0x51; }},
        BrokenSettings{"AnsiCodeOfTwoNumbers", [](RunSettings&, ColourScheme& c) { c.ansiCode[0] = "\x1B[0;36m"; }},
        BrokenSettings{"AnsiCodeTooLong",
                       [](RunSettings&, ColourScheme& c) { c.ansiCode[2] = "\x1B[-1;-32768;-32768m"; }},
        BrokenSettings{"AnsiCodeWithALetter", [](RunSettings&, ColourScheme& c) { c.ansiCode[1] = "\x1B[0;3x;40m"; }},
        BrokenSettings{"AvatarCodeNotAnAttribute", [](RunSettings&, ColourScheme& c) { c.avatarCode[3][1] = 0x02; }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace brennik::fuzz

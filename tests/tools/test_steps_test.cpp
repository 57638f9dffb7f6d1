// SPDX-License-Identifier: MIT
// What make test does around ctest: tests/test-packages.sh brings the npm
// package only the tests use into the build directory, and tests/run-tests.sh
// runs ctest and ends with the skipped tests and their reasons, keeping
// ctest's status. Both run here on directories of their own, with a stand-in
// npm and a CTestTestfile.cmake written by hand, so nothing is fetched.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace brennik::test {
namespace {

const std::string kAxe = "node_modules/axe-core/axe.min.js";

// An npm that notes each call in the file "calls" beside it and installs a
// stand-in axe-core under --prefix; or fails, saying why.
std::string standInNpm(bool works) {
    return "#!/bin/sh\n"
           "echo \"$@\" >> \"$(dirname \"$0\")/calls\"\n" +
           std::string(works ? "while [ $# -gt 0 ]; do [ \"$1\" = --prefix ] && prefix=\"$2\"; shift; done\n"
                               "mkdir -p \"$prefix/node_modules/axe-core\"\n"
                               "echo 'window.axe = {};' > \"$prefix/node_modules/axe-core/axe.min.js\"\n"
                             : "echo 'npm ERR! network request failed' >&2\nexit 1\n");
}

enum class Npm { Works, Fails, Missing };

struct PackagesCase : NamedCase {
    Npm npm;
    bool there;          // axe-core in the build before
    std::string calls;   // what npm was asked, "BUILD" for the build directory
    std::string said;    // on standard output, "BUILD" as above
    bool installed;      // axe-core in the build after
};

class TestPackages : public testing::TestWithParam<PackagesCase> {};

TEST_P(TestPackages, AreBroughtIntoTheBuildWhereMissingAndNeverFailTheTests) {
    const PackagesCase& c = GetParam();
    TempDir dir;
    const std::string build = dir.file("build");
    auto withBuild = [&](std::string text) {
        for (std::size_t at; (at = text.find("BUILD")) != std::string::npos;) text.replace(at, 5, build);
        return text;
    };
    writeFile(dir.file("npm"), standInNpm(c.npm == Npm::Works));
    ASSERT_EQ(::chmod(dir.file("npm").c_str(), 0755), 0);
    if (c.there) {
        std::filesystem::create_directories(build + "/node_modules/axe-core");
        writeFile(build + "/" + kAxe, "the one there before");
    }
    std::string npm = c.npm == Npm::Missing ? dir.file("no-npm-here") : dir.file("npm");
    ProgramResult result = runProgram("/bin/sh",
                                      {"-c", "NPM=\"$1\" exec \"$0\" \"$2\"", BRENNIK_TESTS_DIR "/test-packages.sh",
                                       npm, build},
                                      dir.path);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, withBuild(c.said));
    EXPECT_EQ(contentOf(dir.file("calls")), withBuild(c.calls));
    EXPECT_EQ(fileExists(build + "/" + kAxe), c.installed);
    if (c.there) {
        EXPECT_EQ(readFile(build + "/" + kAxe), "the one there before");
    }
    if (c.npm == Npm::Fails) {
        EXPECT_NE(contentOf(build + "/npm-install.log").find("network request failed"), std::string::npos);
    }
}

const std::string kInstall =
    "install --prefix BUILD --no-save --no-package-lock --no-audit --no-fund --loglevel=error axe-core@4\n";

INSTANTIATE_TEST_SUITE_P(
    Npm, TestPackages,
    testing::Values(
        PackagesCase{"IntoAFreshBuild", Npm::Works, false, kInstall,
                     "axe-core@4 installed in BUILD/node_modules for the browser tests\n", true},
        PackagesCase{"NotAgain", Npm::Works, true, "", "", true},
        PackagesCase{"NotWithoutNpm", Npm::Missing, false, "", "", false},
        PackagesCase{"NotWhereNpmFails", Npm::Fails, false, kInstall,
                     "npm could not install axe-core@4 (see BUILD/npm-install.log): the browser test of "
                     "accessibility is skipped\n",
                     false}),
    caseName);

// One test of a CTestTestfile.cmake: a shell command and its properties.
struct CtestEntry {
    std::string name;
    std::string command;
    std::string properties;  // "" or e.g. "SKIP_RETURN_CODE 77"
};

struct RunCase : NamedCase {
    std::vector<CtestEntry> tests;
    int status;          // ctest's
    std::string ending;  // the last lines of standard output
};

const char* const kGoogleTestSkip = "echo '[ RUN      ] Host.Traced'; echo 'host_test.cpp:12: Skipped';"
                                    "echo 'no strace here'; echo 'to watch the opens'; echo;"
                                    "echo '[  SKIPPED ] Host.Traced (0 ms)'; echo '[  PASSED  ] 0 tests.'";
const char* const kGoogleTestSkipped = "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]";

class TestRuns : public testing::TestWithParam<RunCase> {};

TEST_P(TestRuns, EndWithTheSkippedTestsAndTheirReasonsAndCtestsStatus) {
    const RunCase& c = GetParam();
    TempDir dir;
    const std::string build = dir.file("build");
    std::filesystem::create_directory(build);
    std::string tests;
    for (const CtestEntry& test : c.tests) {
        tests += "add_test([=[" + test.name + "]=] /bin/sh -c [=[" + test.command + "]=])\n";
        if (!test.properties.empty())
            tests += "set_tests_properties([=[" + test.name + "]=] PROPERTIES " + test.properties + ")\n";
    }
    writeFile(build + "/CTestTestfile.cmake", tests);
    // A relative name, which ctest's report must not be taken from inside.
    ProgramResult result = runProgram(BRENNIK_TESTS_DIR "/run-tests.sh", {"build", "-j", "2"}, dir.path);
    EXPECT_EQ(result.status, c.status);
    const std::string& out = result.standardOutput;
    ASSERT_GE(out.size(), c.ending.size()) << out;
    EXPECT_EQ(out.substr(out.size() - c.ending.size()), c.ending) << out;
    if (c.ending.empty()) {
        EXPECT_EQ(out.find("Skipped, and why"), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ctest, TestRuns,
    testing::Values(
        RunCase{"NoneSkipped", {{"Quiet.Passes", "echo fine", ""}}, 0, ""},
        RunCase{"NoneSkippedOneFailed", {{"Quiet.Passes", "true", ""}, {"Loud.Fails", "echo bad; exit 1", ""}}, 8, ""},
        RunCase{"AGoogleTestSkip",
                {{"Quiet.Passes", "true", ""}, {"Host.Traced", kGoogleTestSkip, kGoogleTestSkipped}},
                0,
                "\nSkipped, and why:\n  Host.Traced: no strace here to watch the opens\n"},
        RunCase{"AScriptSkipSaysWhyLast",
                {{"Units.Rated", "echo starting; echo 'systemd-analyze is not installed'; exit 77",
                  "SKIP_RETURN_CODE 77"}},
                0,
                "\nSkipped, and why:\n  Units.Rated: systemd-analyze is not installed\n"},
        RunCase{"ASkipWithoutAWord", {{"Mute.Skips", "exit 77", "SKIP_RETURN_CODE 77"}}, 0,
                "\nSkipped, and why:\n  Mute.Skips: no reason given (SKIP_RETURN_CODE=77)\n"},
        RunCase{"AReasonWithMarkup",
                {{"Page.Drawn", "echo '<no> \"chromium\" & '\\''axe'\\'''; exit 77", "SKIP_RETURN_CODE 77"}},
                0,
                "\nSkipped, and why:\n  Page.Drawn: <no> \"chromium\" & 'axe'\n"},
        RunCase{"SkipsBesideAFailure",
                {{"Loud.Fails", "echo bad; exit 1", ""},
                 {"Host.Traced", kGoogleTestSkip, kGoogleTestSkipped},
                 {"Units.Rated", "echo 'systemd-analyze is not installed'; exit 77", "SKIP_RETURN_CODE 77"}},
                8,
                "\nSkipped, and why:\n  Host.Traced: no strace here to watch the opens\n"
                "  Units.Rated: systemd-analyze is not installed\n"}),
    caseName);

}  // namespace
}  // namespace brennik::test

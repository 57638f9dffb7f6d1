// SPDX-License-Identifier: MIT
// Every input the fuzzers once broke, and the seeds they start from, run
// through the same checks in the normal tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "fuzz/fuzz_checks.hpp"
#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"

namespace brennik::fuzz {
namespace {

// Kept inputs reach a checker by one path: the files under a target's directory are listed and
// sorted, each is read as hex text, decoded, copied to bytes and handed to the check, which must
// give nothing back. The demo's files and a few made inputs go without the listing. A file that
// does not decode ends its test at once, as there are no bytes to check, while a failed check
// names its path and lets the remaining inputs run.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A missing directory gives an empty list, not an exception, so each caller first asserts that it
// got something; otherwise a wrong path would pass with nothing checked.
std::vector<std::filesystem::path> regressionInputs(const char* target) {
    std::vector<std::filesystem::path> inputs;
    std::filesystem::path dir = std::filesystem::path(BRENNIK_FUZZ_REGRESSION) / target;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        if (entry.path().extension() == ".hex") inputs.push_back(entry.path());
    // A directory is listed in no set order; sorted, the inputs run and fail in the same order
    // everywhere.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

TEST(FuzzRegression, ControlFileInputsHoldTheirLimits) {
    auto inputs = regressionInputs("control_file");
    ASSERT_FALSE(inputs.empty()) << "no seeds to replay";
    for (const auto& path : inputs) {
        auto bytes = decodeHex(test::readFile(path.string()));
        ASSERT_TRUE(bytes) << path;
        // Compared with nullopt, not just tested for truth, so that gtest prints the fault's words
        // when there are any.
        EXPECT_EQ(checkControlFile(bytesOf(*bytes)), std::nullopt) << path;
    }
}

TEST(FuzzRegression, RankingInputsGiveAgreeingBulletins) {
    test::TempDir dir;
    auto inputs = regressionInputs("ranking");
    ASSERT_FALSE(inputs.empty()) << "no seeds to replay";
    for (const auto& path : inputs) {
        auto bytes = decodeHex(test::readFile(path.string()));
        ASSERT_TRUE(bytes) << path;
        // Every input is given the same directory, and this loop clears nothing between them.
        EXPECT_EQ(checkRankingRun(bytesOf(*bytes), dir.path), std::nullopt) << path;
    }
}

TEST(FuzzRegression, HistoryInputsAreReadOrRefused) {
    auto inputs = regressionInputs("history");
    ASSERT_FALSE(inputs.empty()) << "no seeds to replay";
    for (const auto& path : inputs) {
        auto bytes = decodeHex(test::readFile(path.string()));
        ASSERT_TRUE(bytes.has_value()) << path;
        EXPECT_EQ(checkHistoryFile(bytesOf(*bytes)), std::nullopt) << path;
    }
}

TEST(FuzzRegression, TemplateInputsAreFilledToTheirColumns) {
    auto inputs = regressionInputs("template");
    ASSERT_FALSE(inputs.empty()) << "no seeds to replay";
    for (const auto& path : inputs) {
        auto bytes = decodeHex(test::readFile(path.string()));
        ASSERT_TRUE(bytes.has_value()) << path;
        EXPECT_EQ(checkTemplate(bytesOf(*bytes)), std::nullopt) << path;
    }
}

// The demo's podium as examples/demo.sh makes it, and its control file.
TEST(FuzzChecks, HoldForTheDemosPodium) {
    test::TempDir dir;
    test::ProgramResult made = test::runProgram(
        "/bin/sh", {BRENNIK_DEMO_DIR "/../demo-art.sh", BRENNIK_DEMO_DIR "/podium-art.txt", dir.file("PODIUM.ANS")}, "/");
    // Without the script's output there would be no template to check, so its failure ends the
    // test here, with its own message.
    ASSERT_EQ(made.status, 0) << made.standardError;
    EXPECT_EQ(checkTemplate(bytesOf(test::readFile(dir.file("PODIUM.ANS")))), std::nullopt);
    EXPECT_EQ(checkControlFile(bytesOf(test::readFile(BRENNIK_DEMO_DIR "/PODIUM.CTL"))), std::nullopt);
}

TEST(FuzzChecks, HoldForTheDemoBoardAndItsControlFile) {
    test::TempDir dir;
    auto users = tools::parseUserDescription(test::readFile(BRENNIK_DEMO_DIR "/users.txt"));
    EXPECT_EQ(checkRankingRun(tools::buildUserFile(users), dir.path), std::nullopt);
    EXPECT_EQ(checkControlFile(bytesOf(test::readFile(BRENNIK_DEMO_DIR "/BRENNIK.CTL"))), std::nullopt);
}

TEST(FuzzChecks, PassAnOverlongTitleAsCut) {
    // Passing means that the settings left by a title of 100 characters still keep the limits the
    // check applies.
    EXPECT_EQ(checkControlFile(bytesOf("TITLE " + std::string(100, 'x') + "\n")), std::nullopt);
}

TEST(FuzzChecks, KeepInputsAsHexText) {
    // One character that is no hex digit refuses the whole text.
    EXPECT_EQ(decodeHex("0g"), std::nullopt);
    EXPECT_EQ(decodeHex("41 42\n43"), std::optional<std::string>("ABC"));
    std::vector<std::uint8_t> abc = {'A', 'B', 'C'};
    // The line end that encoding adds is ignored by decoding, so encoded text reads back to the
    // same bytes.
    EXPECT_EQ(encodeHex(abc), "414243\n");
}

}  // namespace
}  // namespace brennik::fuzz

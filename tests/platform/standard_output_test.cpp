// SPDX-License-Identifier: MIT
// What the environment says about escape codes on a terminal: NO_COLOR set to
// anything but the empty text, or TERM "dumb", asks for none.

#include "platform/standard_output.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/test_support.hpp"

namespace brennik {
namespace {

// Calls codesRefused under chosen values of NO_COLOR and TERM and compares its answer with the
// row's. An absent optional leaves the variable unset, which is kept apart from one set to the
// empty text.
struct EnvironmentCase : test::NamedCase {
    std::optional<std::string> noColour;
    std::optional<std::string> term;
    bool refused;
};

class Codes : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(Codes, AreRefusedOnlyWhenTheUserAsksForNone) {
    // Both objects need names: an unnamed temporary would be destroyed at the end of its own
    // statement, before codesRefused reads the environment.
    test::EnvironmentVariable noColour("NO_COLOR", GetParam().noColour);
    test::EnvironmentVariable term("TERM", GetParam().term);
    EXPECT_EQ(codesRefused(), GetParam().refused);
}

// NO_COLOR counts by being non-empty, so even "false" refuses. TERM must match whole and in lower
// case, so "DUMB" and "dumb-emacs" do not.
INSTANTIATE_TEST_SUITE_P(
    Environments, Codes,
    testing::Values(EnvironmentCase{"NeitherSet", std::nullopt, std::nullopt, false},
                    EnvironmentCase{"AColourTerminal", std::nullopt, "xterm-256color", false},
                    EnvironmentCase{"NoColorOne", "1", "xterm", true},
                    EnvironmentCase{"NoColorAnyText", "false", "xterm", true},
                    EnvironmentCase{"NoColorEmptyAsksNothing", "", "xterm", false},
                    EnvironmentCase{"DumbTerminal", std::nullopt, "dumb", true},
                    EnvironmentCase{"DumbInAnotherCaseIsAnotherTerminal", std::nullopt, "DUMB", false},
                    EnvironmentCase{"ANameThatBeginsWithDumb", std::nullopt, "dumb-emacs", false},
                    EnvironmentCase{"EmptyTerm", std::nullopt, "", false},
                    EnvironmentCase{"BothAsk", "1", "dumb", true}),
    test::caseName);

}  // namespace
}  // namespace brennik

// SPDX-License-Identifier: MIT
// The words a failure's cause is told in: the system's own for its error
// numbers, and the program's own reasons.

#include "platform/error_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

#include "support/test_support.hpp"

namespace brennik {
namespace {

// Each row pairs an error number with the exact words errorText must give for it, and one
// parameterised test runs them all. The program's own reasons are passed as the same int as the
// system's numbers, so one function must tell both kinds apart.
struct ErrorCase : test::NamedCase {
    int error;
    const char* text;
};

class ErrorText : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorText, IsTheCausesOwnWords) { EXPECT_EQ(errorText(GetParam().error), GetParam().text); }

// Zero gives an empty text, not the C library's phrase for success, and 100000, for which the
// library has no words, is told by its number.
INSTANTIATE_TEST_SUITE_P(
    Causes, ErrorText,
    testing::Values(ErrorCase{"NothingReported", 0, ""}, ErrorCase{"DiskFull", ENOSPC, "No space left on device"},
                    ErrorCase{"ReadOnly", EROFS, "Read-only file system"},
                    ErrorCase{"UnknownNumber", 100000, "error 100000"},
                    ErrorCase{"NotARegularFile", kNotARegularFile, "not a regular file"},
                    ErrorCase{"LinkOfAnotherAccount", kLinkOfAnotherAccount, "a symbolic link of another account"},
                    ErrorCase{"StalledReader", kStalledReader, "its reader takes nothing"},
                    ErrorCase{"SlowReader", kSlowReader, "its reader takes too long"},
                    ErrorCase{"UntrustedControlFile", kUntrustedControlFile,
                              "the control file may be changed by another account"},
                    ErrorCase{"PlaceNotConfined", kPlaceNotConfined, "the run cannot be confined to this place"}),
    test::caseName);

TEST(ErrorText, OfTheLastCallIsErrnos) {
    // Set directly before the call that reads it, since a library call in between could change
    // errno.
    errno = EACCES;
    EXPECT_EQ(lastErrorText(), "Permission denied");
}

}  // namespace
}  // namespace brennik

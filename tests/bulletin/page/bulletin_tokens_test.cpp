// SPDX-License-Identifier: MIT
// Which of the three formats a file is read as.

#include "bulletin/page/bulletin_tokens.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/test_support.hpp"

namespace brennik::page {
namespace {

// Checks which format formatFor picks from a file name and its bytes. Each row pairs a name and
// some content with a Format, and one parameterized test compares them. Where a name has a known
// extension, the content beside it would give another format if read alone, so those rows pass
// only if the name wins.
struct FormatCase : test::NamedCase {
    std::string fileName;
    std::string content;
    Format format;
};

class FormatOf : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatOf, ComesFromTheExtensionOrTheContent) {
    const std::string& c = GetParam().content;
    EXPECT_EQ(formatFor(GetParam().fileName, std::span(reinterpret_cast<const std::uint8_t*>(c.data()), c.size())),
              GetParam().format);
}

// The name "a" is shorter than the four characters of ".bbs", so a look at its end must not reach
// before its start; its form feed then decides for Avatar.
INSTANTIATE_TEST_SUITE_P(Names, FormatOf,
                         testing::Values(FormatCase{"Asc", "BULLET01.ASC", "\x0C", Format::Plain},
                                         FormatCase{"AnsLowerCase", "top.ans", "", Format::Ansi},
                                         FormatCase{"Bbs", "x/TOP.Bbs", "", Format::Avatar},
                                         FormatCase{"UnknownWithFormFeed", "bulletin", "\x0C\x16\x01\x03", Format::Avatar},
                                         FormatCase{"UnknownWithCsi", "bulletin", "ab\x1B[0m", Format::Ansi},
                                         FormatCase{"UnknownPlain", "bulletin", "abc", Format::Plain},
                                         FormatCase{"UnknownEmpty", "bulletin", "", Format::Plain},
                                         FormatCase{"ANameShorterThanAnExtension", "a", "\x0C", Format::Avatar},
                                         FormatCase{"AnExtensionAlone", ".bbs", "ab\x1B[0m", Format::Avatar}),
                         test::caseName);

}  // namespace
}  // namespace brennik::page

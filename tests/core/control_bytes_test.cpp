// SPDX-License-Identifier: MIT
// The one filter of control bytes, for names in the bulletins and in every
// message: a control byte and DEL as "?", every other byte as it is.

#include "core/control_bytes.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "support/test_support.hpp"

namespace brennik {
namespace {

struct ByteCase : test::NamedCase {
    std::uint8_t byte;
    std::uint8_t shown;
};

class ControlBytes : public testing::TestWithParam<ByteCase> {};

TEST_P(ControlBytes, AreShownAsQuestionMarks) {
    EXPECT_EQ(withoutControl(GetParam().byte), GetParam().shown);
    std::string text = {'a', static_cast<char>(GetParam().byte), 'z'};
    EXPECT_EQ(withoutControl(text), std::string({'a', static_cast<char>(GetParam().shown), 'z'}));
}

INSTANTIATE_TEST_SUITE_P(Bytes, ControlBytes,
                         testing::Values(ByteCase{"Nul", 0x00, '?'}, ByteCase{"Escape", 0x1B, '?'},
                                         ByteCase{"LastControl", 0x1F, '?'}, ByteCase{"Blank", 0x20, 0x20},
                                         ByteCase{"Tilde", 0x7E, 0x7E}, ByteCase{"Delete", 0x7F, '?'},
                                         ByteCase{"UpperHalf", 0x80, 0x80}, ByteCase{"BoxDrawing", 0xB3, 0xB3}),
                         test::caseName);

}  // namespace
}  // namespace brennik

// The name field of an index record, made from a user record.

#include "ranking/records.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "userdat/user_record_builder.hpp"

namespace brennik {
namespace {

struct NameCase {
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string userName;    // raw bytes of the record's name
    std::string nameField;   // the 35 characters expected
};

class IndexName : public testing::TestWithParam<NameCase> {};

TEST_P(IndexName, IsTheNameCutTo35AndPaddedWithBlanks) {
    tools::UserSpec user;
    user.name = GetParam().userName;
    auto record = makeIndexRecord(0x1234, tools::encodeUserRecord(user));
    std::string bytes(record.begin(), record.end());
    EXPECT_EQ(bytes.substr(0, 2), "\x34\x12");
    EXPECT_EQ(bytes.substr(2, 35), GetParam().nameField);
    EXPECT_EQ(bytes[37], '\0');
}

std::string pad(std::string text) { return text + std::string(35 - text.size(), ' '); }

INSTANTIATE_TEST_SUITE_P(
    Names, IndexName,
    testing::Values(NameCase{"Plain", "JOHN SMITH", pad("JOHN SMITH")}, NameCase{"Empty", "", pad("")},
                    NameCase{"Exactly35", std::string(35, 'A'), std::string(35, 'A')},
                    NameCase{"LongerThan35", std::string(34, 'B') + "CDEF", std::string(34, 'B') + "C"},
                    NameCase{"NoNulInTheWholeRecord", std::string(1024, 'Z'), std::string(35, 'Z')},
                    NameCase{"TerminalCodesBecomeQuestionMarks", "A\x1B[2JB\x16\x01\x07\x19.\x7F\tC",
                             pad("A?[2JB????.??C")},
                    NameCase{"CodePage437Passes", "J\x94RG \x8E\xE1", pad("J\x94RG \x8E\xE1")},
                    NameCase{"NothingAfterTheNul", std::string("AB\0CD", 5), pad("AB")}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RecordFields, AreLittleEndianAtTheirOffsets) {
    tools::UserSpec user{"X", 0xBEEF, 0x9A, 0x1357, 0x2468, -2, 0x12345678};
    auto record = tools::encodeUserRecord(user);
    EXPECT_EQ(record[136], 0xEF);
    EXPECT_EQ(record[137], 0xBE);
    EXPECT_EQ(record[138], 0x9A);
    EXPECT_EQ(readU16(record, UserRecord::kFlagWord1), 0x1357);
    EXPECT_EQ(readU16(record, UserRecord::kFlagWord2), 0x2468);
    EXPECT_EQ(readS32(record, UserRecord::kKUploaded), -2);
    EXPECT_EQ(record[164], 0x78);
    EXPECT_EQ(readS32(record, UserRecord::kKDownloaded), 0x12345678);
}

}  // namespace
}  // namespace brennik

// The board description that the demo and the tests make user files from.

#include "userdat/user_record_builder.hpp"

#include <gtest/gtest.h>

namespace brennik::tools {
namespace {

TEST(UserDescription, ReadsOneUserALine) {
    auto users = parseUserDescription(
        "# a comment\n"
        "\n"
        "Marta Kowalczyk | 3120 | SYSOP | - | 48211 | 12044\n"
        "  J\\x94rg  |  7 | 0x60 | F1=0x1000 F2=2 | -5 | 70000\r\n");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].name, "Marta Kowalczyk");
    EXPECT_EQ(users[0].timesCalled, 3120);
    EXPECT_EQ(users[0].privilege, 0xD0);
    EXPECT_EQ(users[0].kUploaded, 48211);
    EXPECT_EQ(users[0].kDownloaded, 12044);
    EXPECT_EQ(users[1].name, "J\x94rg");
    EXPECT_EQ(users[1].privilege, 0x60);
    EXPECT_EQ(users[1].flagWord1, 0x1000);
    EXPECT_EQ(users[1].flagWord2, 2);
    EXPECT_EQ(users[1].kUploaded, -5);
    EXPECT_EQ(users[1].kDownloaded, 70000);
}

TEST(UserDescription, NamesTheLineOfAMistake) {
    EXPECT_THROW(parseUserDescription("A | 1 | NORMAL | - | 0\n"), DescriptionError);
    try {
        parseUserDescription("A | 1 | NORMAL | - | 0 | 0\nB | many | NORMAL | - | 0 | 0\n");
        FAIL();
    } catch (const DescriptionError& error) {
        EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
    }
}

TEST(UserFile, IsRecordsOf1024BytesOneAfterAnother) {
    auto bytes = buildUserFile({{"A", 1}, {"B", 2}});
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(bytes[0], 'A');
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[1024], 'B');
    EXPECT_EQ(bytes[1024 + 136], 2);
}

}  // namespace
}  // namespace brennik::tools

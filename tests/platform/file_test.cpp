// SPDX-License-Identifier: MIT
// The file layer reports what goes wrong: a close that fails, a file created
// afresh whatever stood under its name.

#include "platform/buffered_writer.hpp"
#include "platform/file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.hpp"

namespace brennik {
namespace {

TEST(File, ACloseThatFailsIsReported) {
    test::TempDir dir;
    File file(::open(dir.file("x").c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_TRUE(file.isOpen());
    // Closed behind the object's back: its own close now fails.
    ::close(file.fd);
    EXPECT_FALSE(closeFile(file));
    EXPECT_FALSE(file.isOpen());
}

TEST(File, ACloseThatWorksIsReportedAsSuch) {
    test::TempDir dir;
    File file(::open(dir.file("x").c_str(), O_WRONLY | O_CREAT, 0600));
    EXPECT_TRUE(closeFile(file));
}

TEST(File, AFreshFileReplacesALinkWithoutFollowingIt) {
    test::TempDir dir;
    test::writeFile(dir.file("victim"), "precious");
    ASSERT_EQ(::symlink(dir.file("victim").c_str(), dir.file("INDEX").c_str()), 0);
    mode_t mask = ::umask(0);
    auto file = createFreshAt(test::openDirectory(dir.path), "INDEX");
    ::umask(mask);
    ASSERT_TRUE(file);
    std::string bytes = "new";
    ASSERT_TRUE(writeAll(*file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    EXPECT_EQ(test::readFile(dir.file("victim")), "precious");
    EXPECT_EQ(test::readFile(dir.file("INDEX")), "new");
    struct stat info {};
    ASSERT_EQ(::lstat(dir.file("INDEX").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Private whatever the umask says.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace brennik

namespace brennik {
namespace {

// A write larger than the buffer goes to the file at once, after what the
// buffer holds, so the order stays.
TEST(BufferedWriter, PassesAWriteLargerThanItsBufferStraightOn) {
    test::TempDir dir;
    File file(::open(dir.file("x").c_str(), O_WRONLY | O_CREAT, 0600));
    BufferedWriter writer = makeBufferedWriter(file, 8);
    std::string small = "ab", large = "0123456789", tail = "yz";
    ASSERT_TRUE(append(writer, small));
    ASSERT_TRUE(append(writer, large));
    ASSERT_TRUE(append(writer, tail));
    ASSERT_TRUE(flush(writer));
    EXPECT_EQ(test::readFile(dir.file("x")), "ab0123456789yz");
}

// A file no one but the running user and root could change: theirs, and
// neither group nor others may write it.
struct TrustCase : test::NamedCase {
    uid_t owner;  // 0 for the running user
    mode_t mode;
    bool trusted;
};

class Changeable : public testing::TestWithParam<TrustCase> {};

TEST_P(Changeable, OnlyByTheRunningUserOrRootWhenNoOneElseMayWrite) {
    const TrustCase& c = GetParam();
    if (c.owner != 0 && ::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another account";
    test::TempDir dir;
    test::writeFile(dir.file("x"), "PATH /anywhere\n");
    ASSERT_EQ(::chmod(dir.file("x").c_str(), c.mode), 0);
    if (c.owner != 0) {
        ASSERT_EQ(::chown(dir.file("x").c_str(), c.owner, c.owner), 0);
    }
    File file(::open(dir.file("x").c_str(), O_RDONLY));
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(changeableOnlyByTrusted(file), c.trusted);
}

INSTANTIATE_TEST_SUITE_P(Files, Changeable,
                         testing::Values(TrustCase{"Own", 0, 0644, true}, TrustCase{"OwnPrivate", 0, 0600, true},
                                         TrustCase{"OwnReadOnly", 0, 0444, true},
                                         TrustCase{"OwnGroupWritable", 0, 0664, false},
                                         TrustCase{"OwnWorldWritable", 0, 0646, false},
                                         TrustCase{"AnotherAccounts", 65534, 0644, false},
                                         TrustCase{"AnotherAccountsPrivate", 65534, 0600, false}),
                         test::caseName);

}  // namespace
}  // namespace brennik

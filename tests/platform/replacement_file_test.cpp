// SPDX-License-Identifier: MIT
// A bulletin is replaced only when it is complete, keeps who may read the one
// it replaces, and is written through a symbolic link to its target. Where
// the file system has no unnamed files, a short temporary name takes their
// place; a child process whose system-call filter refuses O_TMPFILE shows it.

#include "platform/replacement_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>

#include "platform/process_guard.hpp"
#include "support/test_support.hpp"

namespace brennik {
namespace {

// Drives a replacement file through real temporary directories and checks the bytes, mode, owner
// and names left behind. Each test opens a replacement with openReplacement, may append text to
// its writer, then commits it, lets it go out of scope or is ended by a signal. The cases that
// need a named temporary run in a child process, which reports by its exit status while the parent
// inspects the directory they share.
void write(ReplacementFile& file, std::string_view text) { append(file.writer, text); }

// lstat reports a symbolic link as itself. With stat, the link test would be shown the target and
// could not tell whether the link had survived.
struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100644 becomes
// 0644.
mode_t modeOf(const std::string& path) { return statOf(path).st_mode & 07777; }

TEST(ReplacementFile, ReplacesTheOldFileOnlyOnCommit) {
    test::TempDir dir;
    test::writeFile(dir.file("TOP.ASC"), "old");
    {
        ReplacementFile file;
        ASSERT_TRUE(openReplacement(file, test::placeOf(dir.file("TOP.ASC"))));
        write(file, "new content");
        EXPECT_EQ(test::readFile(dir.file("TOP.ASC")), "old");
        // The new content has no name until it replaces the old.
        EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"TOP.ASC"});
        ASSERT_TRUE(commitReplacement(file));
    }
    EXPECT_EQ(test::readFile(dir.file("TOP.ASC")), "new content");
    EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"TOP.ASC"});
}

TEST(ReplacementFile, DroppedUncommittedLeavesTheOldFileAndNoTemporary) {
    test::TempDir dir;
    test::writeFile(dir.file("TOP.ASC"), "old");
    {
        // The inner scope ends the object's life before the checks, so its destruction without a
        // commit is what they see.
        ReplacementFile file;
        ASSERT_TRUE(openReplacement(file, test::placeOf(dir.file("TOP.ASC"))));
        write(file, "half a bullet");
    }
    EXPECT_EQ(test::readFile(dir.file("TOP.ASC")), "old");
    EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"TOP.ASC"});
}

TEST(ReplacementFile, KeepsTheModeAndOwnerOfTheReplacedFile) {
    test::TempDir dir;
    test::writeFile(dir.file("TOP.ASC"), "old");
    // 0640 differs from the 0644 a plain create gives under umask 022, so a mode not taken from
    // the old file would show there.
    ASSERT_EQ(::chmod(dir.file("TOP.ASC").c_str(), 0640), 0);
    bool root = ::geteuid() == 0;
    if (root) {
        // The directory's owner's bulletin, as the BBS's account has it.
        ASSERT_EQ(::chown(dir.path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(dir.file("TOP.ASC").c_str(), 65534, 65534), 0);
    }
    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, test::placeOf(dir.file("TOP.ASC"))));
    ASSERT_TRUE(commitReplacement(file));
    struct stat after = statOf(dir.file("TOP.ASC"));
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // The mode is checked before this skip so that it counts for every account; only the owner
    // checks need root.
    if (!root) GTEST_SKIP() << "only root can give the new file another owner";
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
}

struct UmaskCase {
    friend void PrintTo(const UmaskCase& c, std::ostream* os) { *os << std::oct << c.umask; }
    mode_t umask, mode;
};

class NewFile : public testing::TestWithParam<UmaskCase> {};

TEST_P(NewFile, GetsWhatAPlainCreateGives) {
    test::TempDir dir;
    // The umask belongs to the whole process, so it is put back before any assertion can return
    // early. That is why the result of the open is held in a variable first. The commit then runs
    // under the old umask, and the mode must still be the one the row's umask gives.
    mode_t old = ::umask(GetParam().umask);
    ReplacementFile file;
    bool opened = openReplacement(file, test::placeOf(dir.file("NEW.ASC")));
    ::umask(old);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(commitReplacement(file));
    EXPECT_EQ(modeOf(dir.file("NEW.ASC")), GetParam().mode);
}

// Each mode is 0666 without the umask's bits: 002 takes away write for others and leaves 0664, 077
// leaves 0600.
INSTANTIATE_TEST_SUITE_P(Umasks, NewFile,
                         testing::Values(UmaskCase{022, 0644}, UmaskCase{002, 0664}, UmaskCase{077, 0600}));

TEST(ReplacementFile, FollowsItsOwnSymbolicLinkAndKeepsIt) {
    // Link and target lie in different directories, so replacing the link itself cannot be
    // mistaken for replacing its target.
    test::TempDir board, display;
    test::writeFile(display.file("top.asc"), "old");
    ASSERT_EQ(::symlink(display.file("top.asc").c_str(), board.file("TOP.ASC").c_str()), 0);
    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, test::placeOf(board.file("TOP.ASC"))));
    write(file, "new");
    ASSERT_TRUE(commitReplacement(file));
    // A rename over the link would have left a regular file here.
    EXPECT_TRUE(S_ISLNK(statOf(board.file("TOP.ASC")).st_mode));
    EXPECT_EQ(test::readFile(display.file("top.asc")), "new");
    EXPECT_EQ(test::listDirectory(display.path), std::vector<std::string>{"top.asc"});
}

TEST(ReplacementFile, ANamedTemporaryFileIsAsShortAsTheTargetsNameAndGoesOnCommit) {
    test::TempDir dir;
    // Assertions made in the child would not reach the parent's test result, so each failing step
    // returns its own number: 1 for the open, 2 for the temporary name, 3 for the commit.
    int status = test::withoutUnnamedFiles([&] {
        ReplacementFile file;
        if (!openReplacement(file, test::placeOf(dir.file("TOP.ASC"))) || file.unnamed) return 1;
        write(file, "new");
        std::vector<std::string> during = test::listDirectory(dir.path);
        // The target does not exist yet, so the single entry must be the temporary. TOP.ASC has 7
        // characters, so a name such as .~k3x9q, also 7, just fits.
        if (during.size() != 1 || during[0].size() > std::string("TOP.ASC").size() || during[0].substr(0, 2) != ".~")
            return 2;
        if (!commitReplacement(file)) return 3;
        return 0;
    });
    if (status == 99) GTEST_SKIP() << "no system-call filter here to refuse unnamed files";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"TOP.ASC"});
    EXPECT_EQ(test::readFile(dir.file("TOP.ASC")), "new");
}

TEST(ReplacementFile, ATerminatingSignalRemovesTheNamedTemporaryFile) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        test::TempDir dir;
        test::writeFile(dir.file("TOP.ASC"), "old");
        int status = test::withoutUnnamedFiles([&] {
            // Called in the child, so the parent's own signal handling stays as it was.
            installSignalHandling();
            ReplacementFile file;
            if (!openReplacement(file, test::placeOf(dir.file("TOP.ASC"))) || file.unnamed) return 2;
            write(file, "half a bullet");
            // Puts the partial text into the temporary file before the signal, so there is written
            // content to discard.
            flush(file.writer);
            ::raise(signal);
            // Reached only if the signal did not end the process.
            return 3;
        });
        if (status == 99) GTEST_SKIP() << "no system-call filter here to refuse unnamed files";
        // SIGINT, number 2, gives 130; SIGTERM, 15, gives 143.
        EXPECT_EQ(status, 128 + signal);
        EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"TOP.ASC"});
        EXPECT_EQ(test::readFile(dir.file("TOP.ASC")), "old");
    }
}

// Leftovers of a run killed between a bulletin's link and its rename.
struct LeftoverCase : test::NamedCase {
    std::string entry;
    std::time_t age;       // seconds since it was last written
    bool othersFile;       // another account's (needs root)
    bool removed;
    bool directory = false;  // a directory of that name
};

class Leftovers : public testing::TestWithParam<LeftoverCase> {};

// No clean-up is called by name: opening and committing TOP.ASC in the same directory has to bring
// it about.
TEST_P(Leftovers, OnlyTheProgramsOwnOldTemporaryNamesAreRemoved) {
    const LeftoverCase& c = GetParam();
    if (c.othersFile && ::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another account";
    test::TempDir dir;
    if (c.directory) {
        ASSERT_EQ(::mkdir(dir.file(c.entry).c_str(), 0755), 0);
    } else {
        test::writeFile(dir.file(c.entry), "a whole bulletin");
    }
    // Set after the entry is made, since writing it would renew its time. Both access and
    // modification time get the row's age.
    timespec times[2] = {{std::time(nullptr) - c.age, 0}, {std::time(nullptr) - c.age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(c.entry).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    if (c.othersFile) {
        ASSERT_EQ(::lchown(dir.file(c.entry).c_str(), 65534, 65534), 0);
    }
    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, test::placeOf(dir.file("TOP.ASC"))));
    ASSERT_TRUE(commitReplacement(file));
    std::vector<std::string> expected = {"TOP.ASC"};
    // The list is expected in name order. With two entries the leftover goes either before or
    // after TOP.ASC, and a name beginning with a dot goes before.
    if (!c.removed) expected.insert(c.entry < "TOP.ASC" ? expected.begin() : expected.end(), c.entry);
    EXPECT_EQ(test::listDirectory(dir.path), expected);
}

// The rows close in on the limits: 9 minutes is kept and 11 removed, and ten characters after the
// prefix are removed where eleven are kept.
INSTANTIATE_TEST_SUITE_P(
    Names, Leftovers,
    testing::Values(LeftoverCase{"OldEnough", ".~k3x9q", 11 * 60, false, true},
                    LeftoverCase{"TooYoungForARunInProgress", ".~k3x9q", 9 * 60, false, false},
                    LeftoverCase{"AnotherAccounts", ".~k3x9q", 60 * 60, true, false},
                    LeftoverCase{"NotTheProgramsPattern", ".~lock.TOP.ASC#", 60 * 60, false, false},
                    LeftoverCase{"UpperCaseIsNotOurs", ".~K3X9Q", 60 * 60, false, false},
                    LeftoverCase{"AsLongAsOursCanBe", ".~abcdefghij", 60 * 60, false, true},
                    LeftoverCase{"LongerThanOursCanBe", ".~abcdefghijk", 60 * 60, false, false},
                    LeftoverCase{"ADirectoryOfThatNameStays", ".~k3x9q", 60 * 60, false, false, true}),
    test::caseName);

TEST(ReplacementFile, ACloseThatFailsOnADeviceIsReported) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("TOP.ASC").c_str(), 0666), 0);
    // Holding the FIFO open for reading and writing gives it a reader, so opening it for writing
    // neither blocks nor fails for want of one.
    File reader(::open(dir.file("TOP.ASC").c_str(), O_RDWR | O_NONBLOCK));
    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, test::placeOf(dir.file("TOP.ASC"))));
    EXPECT_TRUE(file.inPlace);
    ::close(file.file.fd);  // behind the object's back
    // The descriptor is already closed, so closing it again fails and the commit must return
    // false. Nothing may open a file in between, or the number could be reused.
    EXPECT_FALSE(commitReplacement(file));
}

}  // namespace
}  // namespace brennik

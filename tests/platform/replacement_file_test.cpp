// A bulletin is replaced only when it is complete, keeps the permissions of
// the one it replaces, and is written through a symbolic link to its target.

#include "platform/replacement_file.hpp"

#include "platform/process_guard.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.hpp"

namespace brennik {
namespace {

void write(ReplacementFile& file, std::string_view text) { append(file.writer, text); }

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(ReplacementFile, ReplacesTheOldFileOnlyOnCommit) {
    test::TempDir dir;
    test::writeFile(dir.file("TOP.ASC"), "old");
    {
        ReplacementFile file;
        ASSERT_TRUE(openReplacement(file, dir.file("TOP.ASC")));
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
        ReplacementFile file;
        ASSERT_TRUE(openReplacement(file, dir.file("TOP.ASC")));
        write(file, "half a bullet");
    }
    EXPECT_EQ(test::readFile(dir.file("TOP.ASC")), "old");
    EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"TOP.ASC"});
}

TEST(ReplacementFile, KeepsThePermissionsOfTheReplacedFile) {
    test::TempDir dir;
    test::writeFile(dir.file("TOP.ASC"), "old");
    ASSERT_EQ(::chmod(dir.file("TOP.ASC").c_str(), 0640), 0);
    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, dir.file("TOP.ASC")));
    ASSERT_TRUE(commitReplacement(file));
    EXPECT_EQ(modeOf(dir.file("TOP.ASC")), 0640u);
}

TEST(ReplacementFile, ANewFileGetsWhatAPlainCreateGives) {
    test::TempDir dir;
    mode_t old = ::umask(022);
    ReplacementFile file;
    bool opened = openReplacement(file, dir.file("NEW.ASC"));
    ::umask(old);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(commitReplacement(file));
    EXPECT_EQ(modeOf(dir.file("NEW.ASC")), 0644u);
}

TEST(ReplacementFile, FollowsASymbolicLinkAndKeepsIt) {
    test::TempDir board, display;
    test::writeFile(display.file("top.asc"), "old");
    ASSERT_EQ(::symlink(display.file("top.asc").c_str(), board.file("TOP.ASC").c_str()), 0);
    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, board.file("TOP.ASC")));
    write(file, "new");
    ASSERT_TRUE(commitReplacement(file));
    struct stat info {};
    ASSERT_EQ(::lstat(board.file("TOP.ASC").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(test::readFile(display.file("top.asc")), "new");
    EXPECT_EQ(test::listDirectory(display.path), std::vector<std::string>{"top.asc"});
}

TEST(ReplacementFile, ANamedTemporaryFileIsAsShortAsTheTargetsNameAndGoesOnCommit) {
    test::TempDir dir;
    ReplacementFile file;
    ASSERT_TRUE(openNamedReplacement(file, dir.file("TOP.ASC")));
    write(file, "new");
    std::vector<std::string> during = test::listDirectory(dir.path);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_LE(during[0].size(), std::string("TOP.ASC").size());
    EXPECT_EQ(during[0].substr(0, 2), ".~");
    ASSERT_TRUE(commitReplacement(file));
    EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"TOP.ASC"});
    EXPECT_EQ(test::readFile(dir.file("TOP.ASC")), "new");
}

TEST(ReplacementFile, ATerminatingSignalRemovesTheNamedTemporaryFile) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        test::TempDir dir;
        test::writeFile(dir.file("TOP.ASC"), "old");
        pid_t child = ::fork();
        if (child == 0) {
            installSignalHandling();
            ReplacementFile file;
            if (!openNamedReplacement(file, dir.file("TOP.ASC"))) ::_exit(2);
            write(file, "half a bullet");
            flush(file.writer);
            ::raise(signal);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{"TOP.ASC"});
        EXPECT_EQ(test::readFile(dir.file("TOP.ASC")), "old");
    }
}

TEST(ReplacementFile, ACloseThatFailsOnADeviceIsReported) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("TOP.ASC").c_str(), 0666), 0);
    File reader(::open(dir.file("TOP.ASC").c_str(), O_RDWR | O_NONBLOCK));
    ReplacementFile file;
    ASSERT_TRUE(openReplacement(file, dir.file("TOP.ASC")));
    EXPECT_TRUE(file.inPlace);
    ::close(file.file.fd);  // behind the object's back
    EXPECT_FALSE(commitReplacement(file));
}

TEST(ReplacementFile, CannotBeOpenedInAMissingDirectory) {
    test::TempDir dir;
    ReplacementFile file;
    EXPECT_FALSE(openReplacement(file, dir.file("nodir/TOP.ASC")));
    EXPECT_EQ(test::listDirectory(dir.path), std::vector<std::string>{});
}

}  // namespace
}  // namespace brennik

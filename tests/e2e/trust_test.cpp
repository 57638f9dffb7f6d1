// SPDX-License-Identifier: MIT
// What another account on the host can do to a run of root: links at every
// step of a name, entries that shadow the board's own files, the index files
// between passes, permissions and ACLs of the bulletins, readers that never
// read, and what a killed run left. Each case runs the real binary; those that
// need another account or a tool the host lacks say so and are skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <thread>

#include "e2e/board.hpp"
#include "e2e/host.hpp"
#include "support/expected_bulletin.hpp"

namespace brennik::test {
namespace {

constexpr uid_t kBbs = 65534;     // the BBS's account: nobody
constexpr uid_t kOther = 65533;   // a third account

bool isRoot() { return ::geteuid() == 0; }

void giveTo(const std::string& path, uid_t owner) { ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path; }

std::string ordinaryPlain(const std::vector<tools::UserSpec>& users, const std::string& control = "") {
    Board reference(users, control);
    EXPECT_EQ(reference.run().status, 0);
    return readFile(reference.file("BULLET01.ASC"));
}

// ---- Links at every step ----------------------------------------------------

struct LinkCase : NamedCase {
    bool needsRoot;
    std::string control;
    // Plants the links; elsewhere is a directory outside the board.
    std::function<void(const Board&, const std::string& elsewhere)> plant;
    int status;
    std::string standardOutput;
    // What must stand in the board directory afterwards, and in elsewhere.
    std::vector<std::string> boardFiles, elsewhereFiles;
};

class Links : public testing::TestWithParam<LinkCase> {};

TEST_P(Links, AreFollowedOnlyWhereTheRunningUserOrRootMadeThem) {
    const LinkCase& c = GetParam();
    if (c.needsRoot && !isRoot()) GTEST_SKIP() << "only root can make a link of another account here";
    Board board(smallBoard(), c.control);
    TempDir elsewhere;
    writeFile(elsewhere.file("secret"), std::string(4096, 'S'));
    c.plant(board, elsewhere.path);
    TimedRun run = runBrennikWithin(board.dir.path, {});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.standardOutput, c.standardOutput);
    EXPECT_EQ(board.files(), c.boardFiles);
    EXPECT_EQ(listDirectory(elsewhere.path), c.elsewhereFiles);
    EXPECT_EQ(readFile(elsewhere.file("secret")), std::string(4096, 'S'));
}

const std::string kThreeOpenErrors =
    "Open error on bullets/top.ASC.\nOpen error on bullets/top.ANS.\nOpen error on bullets/top.BBS.\n";

INSTANTIATE_TEST_SUITE_P(
    Host, Links,
    testing::Values(
        LinkCase{"AnotherAccountsLinkAsTheBulletinDirectory", true, "PATH bullets/top\n",
                 [](const Board& b, const std::string& elsewhere) {
                     ASSERT_EQ(::symlink(elsewhere.c_str(), b.file("bullets").c_str()), 0);
                     giveTo(b.file("bullets"), kBbs);
                 },
                 1, kThreeOpenErrors, {"BRENNIK.CTL", "USER.DAT", "bullets"}, {"secret"}},
        LinkCase{"AnotherAccountsLinkShadowingTheRealDirectory", true, "PATH Bullets/top\n",
                 [](const Board& b, const std::string& elsewhere) {
                     ASSERT_EQ(::mkdir(b.file("bullets").c_str(), 0755), 0);
                     ASSERT_EQ(::symlink(elsewhere.c_str(), b.file("BULLETS").c_str()), 0);
                     giveTo(b.file("BULLETS"), kBbs);
                 },
                 0, "", {"BRENNIK.CTL", "BULLETS", "USER.DAT", "bullets"}, {"secret"}},
        LinkCase{"AnotherAccountsLinkAsTheUserFile", true, "",
                 [](const Board& b, const std::string& elsewhere) {
                     ::unlink(b.file("USER.DAT").c_str());
                     ASSERT_EQ(::symlink((elsewhere + "/secret").c_str(), b.file("USER.DAT").c_str()), 0);
                     giveTo(b.file("USER.DAT"), kBbs);
                 },
                 1, "Open failure on USER.DAT.\n", {"BRENNIK.CTL", "USER.DAT"}, {"secret"}},
        LinkCase{"AnotherAccountsLinkAsTheControlFile", true, "",
                 [](const Board& b, const std::string& elsewhere) {
                     writeFile(elsewhere + "/control", "PATH " + elsewhere + "/stolen\n");
                     ::unlink(b.file("BRENNIK.CTL").c_str());
                     ASSERT_EQ(::symlink((elsewhere + "/control").c_str(), b.file("BRENNIK.CTL").c_str()), 0);
                     giveTo(b.file("BRENNIK.CTL"), kBbs);
                 },
                 1, "Error Opening Control File - BRENNIK.CTL.\n", {"BRENNIK.CTL", "USER.DAT"}, {"control", "secret"}},
        LinkCase{"OwnLinksToTheUserFileAndTheDirectory", false, "PATH bullets/top\n",
                 [](const Board& b, const std::string& elsewhere) {
                     ASSERT_EQ(::rename(b.file("USER.DAT").c_str(), (elsewhere + "/users").c_str()), 0);
                     ASSERT_EQ(::symlink((elsewhere + "/users").c_str(), b.file("USER.DAT").c_str()), 0);
                     ASSERT_EQ(::mkdir((elsewhere + "/out").c_str(), 0755), 0);
                     ASSERT_EQ(::symlink((elsewhere + "/out").c_str(), b.file("bullets").c_str()), 0);
                 },
                 0, "", {"BRENNIK.CTL", "USER.DAT", "bullets"}, {"out", "secret", "users"}}),
    caseName);

TEST(Links, ThroughTheRunningUsersOwnDirectoryLinkTheBulletinsArePublished) {
    Board board(smallBoard(), "PATH bullets/top\n");
    TempDir elsewhere;
    ASSERT_EQ(::symlink(elsewhere.path.c_str(), board.file("bullets").c_str()), 0);
    ASSERT_EQ(board.run().status, 0);
    EXPECT_EQ(listDirectory(elsewhere.path), (std::vector<std::string>{"top.ANS", "top.ASC", "top.BBS"}));
    EXPECT_EQ(readFile(elsewhere.file("top.ASC")), ordinaryPlain(smallBoard()));
}

// An ordinary account's run trusts root's links as its own: a SysOp's links
// to the user file, the control file and the bulletins' directory elsewhere.
TEST(Links, AnOrdinaryAccountsRunFollowsRootsLinks) {
    Unprivileged user;
    if (!user.possible || !isRoot()) GTEST_SKIP() << (isRoot() ? user.why : "only root can make root's links");
    Board board(smallBoard(), "PATH bullets/top\n");
    TempDir elsewhere;
    openToEveryone(board);
    ASSERT_EQ(::chmod(elsewhere.path.c_str(), 0755), 0);
    ASSERT_EQ(::rename(board.file("USER.DAT").c_str(), elsewhere.file("users").c_str()), 0);
    ASSERT_EQ(::rename(board.file("BRENNIK.CTL").c_str(), elsewhere.file("control").c_str()), 0);
    ASSERT_EQ(::mkdir(elsewhere.file("out").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(elsewhere.file("out").c_str(), 0777), 0);
    ASSERT_EQ(::symlink(elsewhere.file("users").c_str(), board.file("USER.DAT").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.file("control").c_str(), board.file("BRENNIK.CTL").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.file("out").c_str(), board.file("bullets").c_str()), 0);
    ProgramResult run = user.run(board, {});
    EXPECT_EQ(run.status, 0) << run.standardOutput;
    EXPECT_EQ(listDirectory(elsewhere.file("out")), (std::vector<std::string>{"top.ANS", "top.ASC", "top.BBS"}));
    EXPECT_EQ(readFile(elsewhere.file("out/top.ASC")), ordinaryPlain(smallBoard()));
}

// ---- The control file's trust -------------------------------------------------

// Where a control file's PATH points: elsewhere by its absolute name, there
// by ".." above the board, through a link of root's out of the board, into
// a directory in the board, or (no PATH) the board itself.
enum class Aim { Elsewhere, AboveTheBoard, ThroughALinkOut, InsideTheBoard, TheBoardItself };

struct SteeringCase : NamedCase {
    bool ordinaryAccount;  // run as nobody rather than root
    uid_t owner;           // of the control file
    mode_t mode;
    Aim aim;
    bool published;        // there; else refused for each bulletin
};

class ControlFileTrust : public testing::TestWithParam<SteeringCase> {};

// Another account that may change the control file (the BBS's, which owns
// the board, can move its own over root's) still sets the title, the colours
// and the privilege, but puts no bulletin outside the board: each is an
// "Open error" with the reason, nothing is written there, and the status is
// 1. A control file only the running user or root could change steers
// anywhere, as ever.
TEST_P(ControlFileTrust, SteersBulletinsOutsideTheBoardOnlyWhenNoOtherAccountCouldChangeIt) {
    const SteeringCase& c = GetParam();
    if (!isRoot()) GTEST_SKIP() << "only root can give a control file to another account here";
    Unprivileged user;
    if (c.ordinaryAccount && !user.possible) GTEST_SKIP() << user.why;
    TempDir elsewhere;
    std::string elsewhereName = elsewhere.path.substr(elsewhere.path.rfind('/') + 1);
    std::string path;
    switch (c.aim) {
        case Aim::Elsewhere: path = elsewhere.file("top"); break;
        case Aim::AboveTheBoard: path = "../" + elsewhereName + "/top"; break;
        case Aim::ThroughALinkOut: path = "out/top"; break;
        case Aim::InsideTheBoard: path = "bullets/top"; break;
        case Aim::TheBoardItself: break;
    }
    const std::string settings = "TITLE Steered\nFRAME 12\n";
    const std::string control = settings + (path.empty() ? "" : "PATH " + path + "\n");
    Board board(smallBoard(), control);
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0777), 0);
    ASSERT_EQ(::symlink(elsewhere.path.c_str(), board.file("out").c_str()), 0);
    if (c.ordinaryAccount) {
        openToEveryone(board);
        ASSERT_EQ(::chmod(board.file("bullets").c_str(), 0777), 0);
        ASSERT_EQ(::chmod(elsewhere.path.c_str(), 0777), 0);
    }
    ASSERT_EQ(::chown(board.file("BRENNIK.CTL").c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(board.file("BRENNIK.CTL").c_str(), c.mode), 0);

    ProgramResult run = c.ordinaryAccount ? user.run(board, {}) : board.run();
    std::string base = path.empty() ? "BULLET01" : path;
    std::string where = c.aim == Aim::InsideTheBoard ? board.file("bullets")
                        : c.aim == Aim::TheBoardItself ? board.dir.path
                                                       : elsewhere.path;
    std::string baseName = base.substr(base.rfind('/') + 1);
    if (c.published) {
        EXPECT_EQ(run.status, 0) << run.standardOutput;
        EXPECT_EQ(run.standardOutput, "");
        // The rest of the untrusted file still holds.
        Board reference(smallBoard(), settings);
        ASSERT_EQ(reference.run().status, 0);
        for (const char* extension : {".ASC", ".ANS", ".BBS"})
            EXPECT_EQ(readFile(where + "/" + baseName + extension), readFile(reference.file(std::string("BULLET01") + extension)))
                << extension;
        return;
    }
    EXPECT_EQ(run.status, 1);
    std::string messages, console;
    for (const char* extension : {".ASC", ".ANS", ".BBS"}) {
        messages += "Open error on " + base + extension + ".\n";
        console += "brennik: " + base + extension + ": the control file may be changed by another account\r\n";
    }
    EXPECT_EQ(run.standardOutput, messages);
    EXPECT_NE(run.standardError.find(console), std::string::npos) << run.standardError;
    EXPECT_EQ(listDirectory(elsewhere.path), std::vector<std::string>{});
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT", "bullets", "out"}));
}

INSTANTIATE_TEST_SUITE_P(
    Host, ControlFileTrust,
    testing::Values(
        SteeringCase{"TheBbsAccountsFileElsewhere", false, kBbs, 0644, Aim::Elsewhere, false},
        SteeringCase{"TheBbsAccountsFileAboveTheBoard", false, kBbs, 0644, Aim::AboveTheBoard, false},
        SteeringCase{"TheBbsAccountsFileThroughALinkOut", false, kBbs, 0644, Aim::ThroughALinkOut, false},
        SteeringCase{"TheBbsAccountsFileInsideTheBoard", false, kBbs, 0644, Aim::InsideTheBoard, true},
        SteeringCase{"TheBbsAccountsFileForTheBoardItself", false, kBbs, 0644, Aim::TheBoardItself, true},
        SteeringCase{"RootsFileElsewhere", false, 0, 0644, Aim::Elsewhere, true},
        SteeringCase{"RootsFileThroughALinkOut", false, 0, 0644, Aim::ThroughALinkOut, true},
        SteeringCase{"RootsFileItsGroupMayWrite", false, 0, 0664, Aim::Elsewhere, false},
        SteeringCase{"RootsFileOthersMayWrite", false, 0, 0646, Aim::AboveTheBoard, false},
        SteeringCase{"AnOrdinaryAccountsOwnFileElsewhere", true, kBbs, 0644, Aim::Elsewhere, true},
        SteeringCase{"RootsFileForAnOrdinaryAccount", true, 0, 0644, Aim::Elsewhere, true},
        SteeringCase{"AThirdAccountsFileForAnOrdinaryAccount", true, kOther, 0644, Aim::Elsewhere, false},
        SteeringCase{"AThirdAccountsFileForAnOrdinaryAccountInside", true, kOther, 0644, Aim::InsideTheBoard,
                     true}),
    caseName);

// The rankings' JSON file and the web page go where their bulletins may: a
// control file of another account puts them nowhere outside the board, and
// a trusted one anywhere.
TEST(ControlFileTrust, SteersTheRankingsJsonAndThePageOutsideTheBoardOnlyWhenNoOtherAccountCouldChangeIt) {
    if (!isRoot()) GTEST_SKIP() << "only root can give a control file to another account here";
    for (auto [keyword, name] : {std::pair<std::string, std::string>{"JSON", "top.json"}, {"PAGE", "top.html"}}) {
        for (uid_t owner : {kBbs, uid_t{0}}) {
            TempDir elsewhere;
            Board board(smallBoard(), keyword + " " + elsewhere.file(name) + "\n");
            ASSERT_EQ(::chown(board.file("BRENNIK.CTL").c_str(), owner, owner), 0);
            ASSERT_EQ(::chmod(board.file("BRENNIK.CTL").c_str(), 0644), 0);
            ProgramResult run = board.run();
            if (owner == 0) {
                EXPECT_EQ(run.status, 0) << run.standardOutput;
                EXPECT_EQ(listDirectory(elsewhere.path), std::vector<std::string>{name});
                continue;
            }
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.standardOutput, "Open error on " + elsewhere.file(name) + ".\n");
            EXPECT_NE(run.standardError.find("brennik: " + elsewhere.file(name) +
                                             ": the control file may be changed by another account\r\n"),
                      std::string::npos)
                << run.standardError;
            EXPECT_EQ(listDirectory(elsewhere.path), std::vector<std::string>{});
            // The bulletins, in the board, are made all the same.
            EXPECT_TRUE(fileExists(board.file("BULLET01.ASC")));
        }
    }
}

// ---- Entries that shadow the board's own ------------------------------------

// A sticky board directory, as /tmp is: anyone may add names, no one may take
// another's. A third account has planted upper-case names beside the board's
// own lower-case files, which are the BBS's.
struct ShadowCase : NamedCase {
    // Run by the BBS's account in a directory of root's, its bulletin a link
    // of its own; else run by root in the BBS's directory.
    bool byTheBbs;
    std::string plantedControl;
    std::string plantedName;  // of the planted user file's one user who would rank
};

class SharedDirectory : public testing::TestWithParam<ShadowCase> {};

TEST_P(SharedDirectory, AnEntryOfAThirdAccountDoesNotShadowTheBoardsOwnFiles) {
    const ShadowCase& c = GetParam();
    Unprivileged user;
    if (!isRoot()) GTEST_SKIP() << "only root can give files to other accounts here";
    if (c.byTheBbs && !user.possible) GTEST_SKIP() << user.why;
    Board board(smallBoard(), "");
    ASSERT_EQ(::rename(board.file("USER.DAT").c_str(), board.file("user.dat").c_str()), 0);
    ASSERT_EQ(::rename(board.file("BRENNIK.CTL").c_str(), board.file("brennik.ctl").c_str()), 0);
    writeFile(board.file("brennik.ctl"), "TITLE The real board\n");
    writeFile(board.file("BRENNIK.CTL"), c.plantedControl);
    writeFile(board.file("USER.DAT"), tools::buildUserFile({{"SYSOP", 1}, {c.plantedName, 9999, 0x50, 0, 0, 9999, 9999}}));
    std::vector<std::string> own = {"user.dat", "brennik.ctl"};
    if (c.byTheBbs) {
        ASSERT_EQ(::symlink("mine.ASC", board.file("BULLET01.ASC").c_str()), 0);
        own.push_back("BULLET01.ASC");
        openToEveryone(board);
    }
    for (const std::string& name : own) giveTo(board.file(name), kBbs);
    for (const char* name : {"USER.DAT", "BRENNIK.CTL"}) giveTo(board.file(name), kOther);
    if (!c.byTheBbs) {
        ASSERT_EQ(::chown(board.dir.path.c_str(), kBbs, kBbs), 0);
    }
    ASSERT_EQ(::chmod(board.dir.path.c_str(), 01777), 0);

    ProgramResult result = c.byTheBbs ? user.run(board, {}) : board.run();
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    const std::string expected = ordinaryPlain(smallBoard(), "TITLE The real board\n");
    if (c.byTheBbs) {
        // An ordinary account trusts its own entries and links.
        EXPECT_TRUE(std::filesystem::is_symlink(board.file("BULLET01.ASC")));
        EXPECT_EQ(readFile(board.file("mine.ASC")), expected);
    } else {
        EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, SharedDirectory,
    testing::Values(ShadowCase{"RootInTheBbssDirectory", false, "TITLE Planted\nPATH planted\n", "\x1B[2JMALLORY"},
                    ShadowCase{"TheBbsInRootsDirectoryThroughItsOwnLink", true, "TITLE Planted\n", "MALLORY"}),
    caseName);

// A drop box: the account may add names to the bulletins' directory but not
// list it. The names are not looked for among others, and the bulletins are
// made all the same.
TEST(SharedDirectory, AWriteOnlyBulletinDirectoryStillTakesTheBulletins) {
    Unprivileged user;
    if (!user.possible) GTEST_SKIP() << user.why;
    Board board(smallBoard(), "PATH drop/top\n");
    ASSERT_EQ(::mkdir(board.file("drop").c_str(), 0700), 0);
    openToEveryone(board);
    ASSERT_EQ(::chmod(board.file("drop").c_str(), 0733), 0);
    ProgramResult result = user.run(board, {});
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    EXPECT_EQ(listDirectory(board.file("drop")), (std::vector<std::string>{"top.ANS", "top.ASC", "top.BBS"}));
    EXPECT_EQ(readFile(board.file("drop/top.ASC")), ordinaryPlain(smallBoard()));
}

// ---- The index files --------------------------------------------------------

TEST(IndexFiles, ArePrivateWhateverTheUmaskAndTheDirectorySay) {
    SKIP_WITHOUT_STRACE("stop a run between its passes");
    Board board;
    // A group's board: setgid, group-writable, and a umask that shares.
    ASSERT_EQ(::chmod(board.dir.path.c_str(), 02775), 0);
    // Killed as the first index file's name is removed, after the passes:
    // the three index files stand.
    ProgramResult run = runProgram(
        "/bin/sh",
        {"-c", "umask 002; exec /usr/bin/strace -o /dev/null -P CALLS.QDX -e inject=unlinkat:signal=SIGKILL:when=2 \"$0\"",
         BRENNIK_BINARY_FOR_TESTS},
        board.dir.path);
    SKIP_IF_STRACE_REFUSED(run);
    ASSERT_EQ(run.status, 128 + SIGKILL);
    for (const char* name : {"CALLS.QDX", "DNLDS.QDX", "UPLDS.QDX"}) {
        struct stat info {};
        ASSERT_EQ(::stat(board.file(name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
    }
}

// ---- Permissions ------------------------------------------------------------

bool haveAclTools() { return ::access("/usr/bin/setfacl", X_OK) == 0 && ::access("/usr/bin/getfacl", X_OK) == 0; }

// getfacl's account of a file, without the line that names it.
std::string aclOf(const std::string& path) {
    ProgramResult shown = runProgram("/usr/bin/getfacl", {"-p", "-n", path}, "/");
    std::string lines = shown.standardOutput;
    return lines.substr(lines.find('\n') + 1);
}

TEST(Permissions, AReplacedBulletinKeepsItsAccessAcl) {
    if (!haveAclTools()) GTEST_SKIP() << "no setfacl and getfacl here (Debian's acl)";
    Board board;
    writeFile(board.file("BULLET01.ASC"), "old");
    ASSERT_EQ(::chmod(board.file("BULLET01.ASC").c_str(), 0640), 0);
    ProgramResult set = runProgram("/usr/bin/setfacl", {"-m", "u:65534:r", board.file("BULLET01.ASC")}, "/");
    if (set.status != 0) GTEST_SKIP() << "this file system takes no ACL: " << set.standardError;
    std::string before = aclOf(board.file("BULLET01.ASC"));
    ASSERT_NE(before.find("user:65534:r--"), std::string::npos) << before;
    ASSERT_EQ(board.run().status, 0);
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), ordinaryPlain(smallBoard()));
    EXPECT_EQ(aclOf(board.file("BULLET01.ASC")), before);
}

TEST(Permissions, ANewBulletinGetsWhatTheDirectorysDefaultAclGives) {
    if (!haveAclTools()) GTEST_SKIP() << "no setfacl and getfacl here (Debian's acl)";
    Board board(smallBoard(), "PATH bullets/top\n");
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0755), 0);
    ProgramResult set = runProgram("/usr/bin/setfacl", {"-d", "-m", "u:65534:rw,g::r,o::-", board.file("bullets")}, "/");
    if (set.status != 0) GTEST_SKIP() << "this file system takes no ACL: " << set.standardError;
    // Under a umask that would give the group and others nothing.
    ProgramResult run = runProgram("/bin/sh", {"-c", "umask 077; exec \"$0\"", BRENNIK_BINARY_FOR_TESTS}, board.dir.path);
    ASSERT_EQ(run.status, 0) << run.standardOutput;
    // What any program's new file gets there.
    File plain(::open(board.file("bullets/plain").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
    ASSERT_TRUE(plain.isOpen());
    std::string expected = aclOf(board.file("bullets/plain"));
    EXPECT_NE(expected.find("user:65534:rw-"), std::string::npos) << expected;
    for (const char* name : {"top.ASC", "top.ANS", "top.BBS"})
        EXPECT_EQ(aclOf(board.file(std::string("bullets/") + name)), expected) << name;
}

// A name planted by a third account in a sticky directory everyone may write,
// before the first run: the bulletin that replaces it is the running user's,
// made as a new file is, so the planter cannot rewrite what callers see.
TEST(Permissions, ABulletinPlantedByAnotherAccountIsNotKeptAsTheirs) {
    if (!isRoot()) GTEST_SKIP() << "only root can plant a file of another account here";
    Board board(smallBoard(), "PATH drop/BULLET01\n");
    ASSERT_EQ(::mkdir(board.file("drop").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(board.file("drop").c_str(), 01777), 0);
    for (const char* name : {"drop/BULLET01.ASC", "drop/BULLET01.ANS", "drop/BULLET01.BBS"}) {
        writeFile(board.file(name), "planted");
        ASSERT_EQ(::chmod(board.file(name).c_str(), 0666), 0);
        giveTo(board.file(name), kOther);
    }
    ProgramResult run = runProgram("/bin/sh", {"-c", "umask 022; exec \"$0\"", BRENNIK_BINARY_FOR_TESTS}, board.dir.path);
    ASSERT_EQ(run.status, 0) << run.standardOutput;
    EXPECT_EQ(readFile(board.file("drop/BULLET01.ASC")), ordinaryPlain(smallBoard()));
    for (const char* name : {"drop/BULLET01.ASC", "drop/BULLET01.ANS", "drop/BULLET01.BBS"}) {
        struct stat info {};
        ASSERT_EQ(::stat(board.file(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u) << name;
        EXPECT_EQ(info.st_gid, 0u) << name;
        EXPECT_EQ(info.st_mode & 07777, 0644u) << name;
    }
}

// The board directory's owner, root and the running user keep their bulletins
// as they were, night after night, where a third account's plant is not kept.
TEST(Permissions, TheDirectoryOwnersBulletinKeepsItsOwnerAndMode) {
    if (!isRoot()) GTEST_SKIP() << "only root can give a file another owner here";
    Board board(smallBoard(), "PATH drop/BULLET01\n");
    ASSERT_EQ(::mkdir(board.file("drop").c_str(), 0755), 0);
    giveTo(board.file("drop"), kBbs);
    writeFile(board.file("drop/BULLET01.ASC"), "old");
    ASSERT_EQ(::chmod(board.file("drop/BULLET01.ASC").c_str(), 0640), 0);
    giveTo(board.file("drop/BULLET01.ASC"), kBbs);
    ASSERT_EQ(board.run().status, 0);
    struct stat info {};
    ASSERT_EQ(::stat(board.file("drop/BULLET01.ASC").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kBbs);
    EXPECT_EQ(info.st_gid, kBbs);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A run of root gives up every capability but those its last steps need,
// once every file it writes is open: each of them is needed here, in a
// board and a bulletins' directory of the BBS's account that root may write
// only by CAP_DAC_OVERRIDE (naming and renaming the bulletins, removing the
// index files), with bulletins of that account's that keep their owner and
// group (CAP_CHOWN) and their ACL and mode once they are that account's
// again (CAP_FOWNER).
TEST(Capabilities, ARootRunKeepsWhatItsLastStepsNeedInAnotherAccountsDirectories) {
    if (!isRoot()) GTEST_SKIP() << "only a run of root holds capabilities to give up";
    if (!haveAclTools()) GTEST_SKIP() << "no setfacl and getfacl here (Debian's acl)";
    Board board(smallBoard(), "PATH drop/BULLET01\n");
    ASSERT_EQ(::mkdir(board.file("drop").c_str(), 0755), 0);
    std::map<std::string, std::string> acls;
    for (const std::string& name : kRenderings) {
        std::string path = board.file("drop/" + name);
        writeFile(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        giveTo(path, kBbs);
        ProgramResult set = runProgram("/usr/bin/setfacl", {"-m", "u:65533:r", path}, "/");
        if (set.status != 0) GTEST_SKIP() << "this file system takes no ACL: " << set.standardError;
        acls[name] = aclOf(path);
    }
    giveTo(board.file("drop"), kBbs);
    giveTo(board.dir.path, kBbs);
    ASSERT_EQ(::chmod(board.dir.path.c_str(), 0755), 0);

    ProgramResult run = board.run();
    EXPECT_EQ(run.status, 0) << run.standardOutput;
    EXPECT_EQ(run.standardOutput, "");
    Bulletins reference = Bulletins::ofARun(smallBoard());
    for (const std::string& name : kRenderings) {
        std::string path = board.file("drop/" + name);
        EXPECT_EQ(readFile(path), reference[name]) << name;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kBbs) << name;
        EXPECT_EQ(info.st_gid, kBbs) << name;
        EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
        EXPECT_EQ(aclOf(path), acls[name]) << name;
    }
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT", "drop"}));
}

// A run that may not change owners, modes or ACLs (a service without
// capabilities, a system-call filter without chown) still replaces its own
// bulletins on every night after the first: nothing that is the same already
// is set again.
struct AlreadySetCase : NamedCase {
    std::string refused;  // strace's injection
    mode_t mode;          // of the bulletins the first night made
};

class AlreadySet : public testing::TestWithParam<AlreadySetCase> {};

TEST_P(AlreadySet, IsNotSetAgainByARunThatMayNotSetIt) {
    SKIP_WITHOUT_STRACE("take a call away");
    const AlreadySetCase& c = GetParam();
    Board board;
    ASSERT_EQ(board.run().status, 0);  // the first night
    for (const char* name : {"BULLET01.ASC", "BULLET01.ANS", "BULLET01.BBS"}) {
        writeFile(board.file(name), "yesterday");
        ASSERT_EQ(::chmod(board.file(name).c_str(), c.mode), 0);
    }
    ProgramResult second = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e", c.refused});
    SKIP_IF_STRACE_REFUSED(second);
    EXPECT_EQ(second.status, 0) << second.standardOutput;
    EXPECT_EQ(second.standardOutput, "");
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), ordinaryPlain(smallBoard()));
    struct stat info {};
    ASSERT_EQ(::stat(board.file("BULLET01.ASC").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, AlreadySet,
    testing::Values(AlreadySetCase{"OwnerAndGroup", "inject=fchown,fchownat:error=EPERM", 0644},
                    // A new bulletin that keeps another's mode starts private.
                    AlreadySetCase{"ThePrivateMode", "inject=fchmod,fchmodat:error=EPERM", 0600},
                    AlreadySetCase{"NoAcl", "inject=fsetxattr,fremovexattr:error=EPERM", 0644}),
    caseName);

// ---- Waits that end ---------------------------------------------------------

TEST(Waits, AFifoWhoseReaderTakesNothingIsAWriteErrorAndTheRunGoesOn) {
    Board board;
    ASSERT_EQ(::mkfifo(board.file("BULLET01.ASC").c_str(), 0666), 0);
    // A reader that never reads, with the smallest pipe the kernel gives.
    File reader(::open(board.file("BULLET01.ASC").c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader.isOpen());
    ::fcntl(reader.fd, F_SETPIPE_SZ, 4096);
    // The program built to wait one second for a reader, not five.
    ProgramResult run = runProgram(BRENNIK_SHORT_WAIT_BINARY, {"-U", "1000"}, board.dir.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standardOutput, "Write Error on BULLET01.ASC.\n");
    Board reference;
    ASSERT_EQ(reference.run({"-U", "1000"}).status, 0);
    for (const char* name : {"BULLET01.ANS", "BULLET01.BBS"})
        EXPECT_EQ(readFile(board.file(name)), readFile(reference.file(name))) << name;
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC", "BULLET01.BBS",
                                                      "USER.DAT"}));
}

// Whether a process is in its wait for a reader (poll or ppoll): in the call,
// or held by a tracer at its entry.
bool waitingForAReader(pid_t pid) {
    std::ifstream state("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(state >> number)) return false;
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

// The process of a program that a process started, once it runs that
// program (strace starts a process of its own to try the kernel first).
pid_t childRunning(pid_t parent, const std::string& program) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child = 0; children >> child;) {
        std::error_code unreadable;
        auto running = std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", unreadable);
        if (!unreadable && running == program) return child;
    }
    return 0;
}

// A reader that takes a little now and then, never idle for long, may hold
// the run only so long in all. The program built to give a FIFO two seconds
// in all (and one second idle) runs under strace, which holds each of its
// waits for the reader 0.4 s; the reader takes what the pipe holds (a page)
// only while the run waits for it, so that every page costs the run one such
// wait, as a reader that trickles would. One reader goes on so to the end;
// another stops after three pages, when less than the idle time is left of
// the total, and the run's last wait is cut short by the total.
struct TrickleCase : NamedCase {
    std::size_t pages;  // the pages the reader takes before it stops; 0: it never stops
};

class Trickling : public testing::TestWithParam<TrickleCase> {};

TEST_P(Trickling, AFifoWhoseReaderTakesTooLongInAllIsAWriteErrorAndTheRunGoesOn) {
    const TrickleCase& c = GetParam();
    SKIP_WITHOUT_STRACE("slow the reader");
    Board board;
    ASSERT_EQ(::mkfifo(board.file("BULLET01.ASC").c_str(), 0666), 0);
    File reader(::open(board.file("BULLET01.ASC").c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader.isOpen());
    // The smallest pipe: one page.
    constexpr std::size_t kPage = 4096;
    ASSERT_EQ(::fcntl(reader.fd, F_SETPIPE_SZ, kPage), static_cast<int>(kPage));
    TempDir streams;
    pid_t tracer = startProgram({.program = "/usr/bin/strace",
                                 .arguments = {"-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                                               "trace=?poll,?ppoll", "-e", "inject=?poll,?ppoll:delay_enter=400000",
                                               BRENNIK_SHORT_WAIT_BINARY, "-U", "64000"},
                                 .directory = board.dir.path,
                                 .outputFile = streams.file("out"),
                                 .errorFile = streams.file("err"),
                                 .closed = {reader.fd}});
    // Two seconds in all give the reader a few pages at most: a run that has
    // given it many more has no total, and is stopped.
    constexpr std::size_t kFarPastTheTotal = 16 * kPage;
    std::size_t taken = 0;
    pid_t run = 0;
    int status = 0;
    while (::waitpid(tracer, &status, WNOHANG) == 0) {
        if (taken > kFarPastTheTotal) {
            ::kill(run, SIGKILL);
            ::kill(tracer, SIGKILL);
        }
        if (run == 0) run = childRunning(tracer, BRENNIK_SHORT_WAIT_BINARY);
        bool reading = c.pages == 0 || taken < c.pages * kPage;
        if (run != 0 && reading && waitingForAReader(run)) {
            char buffer[65536];
            for (ssize_t got; (got = ::read(reader.fd, buffer, sizeof buffer)) > 0;)
                taken += static_cast<std::size_t>(got);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ProgramResult result{exitStatusOf(status), readFile(streams.file("out")), readFile(streams.file("err"))};
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Write Error on BULLET01.ASC.\n");
    EXPECT_NE(result.standardError.find("brennik: BULLET01.ASC: its reader takes too long\r\n"), std::string::npos)
        << result.standardError;
    EXPECT_GT(taken, 0u);
    EXPECT_LE(taken, kFarPastTheTotal);
    Board reference;
    ASSERT_EQ(reference.run({"-U", "64000"}).status, 0);
    for (const char* name : {"BULLET01.ANS", "BULLET01.BBS"})
        EXPECT_EQ(readFile(board.file(name)), readFile(reference.file(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Readers, Trickling,
                         testing::Values(TrickleCase{"ToTheEnd", 0}, TrickleCase{"UntilLittleIsLeftOfItsTime", 3}),
                         caseName);

// A device that keeps the run waiting gets the total time and no more,
// counted from the bulletin's first write: the real program, on a clock that
// faketime runs a thousand times faster, so that its minute passes in a
// moment; a run that never gave up would be ended by the timeout.
struct SlowDeviceCase : NamedCase {
    std::vector<std::string> injections;  // into the writes to the device and the waits for it
};

class SlowDevices : public testing::TestWithParam<SlowDeviceCase> {};

TEST_P(SlowDevices, AreGivenTheTotalTimeAndNoMore) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes a device of its own here";
    SKIP_WITHOUT_STRACE("make the device refuse");
    if (kSanitized) GTEST_SKIP() << "a sanitized brennik cannot have libfaketime preloaded";
    if (::access("/usr/bin/faketime", X_OK) != 0) GTEST_SKIP() << "no faketime here (Debian's faketime) to speed the clock";
    Board board;
    const std::string device = ownNullDevice(board.file("dev"));
    ASSERT_NE(device, "/dev/null");
    ASSERT_EQ(::symlink("dev/null", board.file("BULLET01.ASC").c_str()), 0);
    // The plain bulletin of 3,000 rows is four blocks of the writer.
    ProgramResult result =
        runFastUnderStrace(board.dir.path, device, GetParam().injections, BRENNIK_BINARY_FOR_TESTS, {"-U", "3000"});
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "Write Error on BULLET01.ASC.\n");
    EXPECT_NE(result.standardError.find("brennik: BULLET01.ASC: its reader takes too long\r\n"), std::string::npos)
        << result.standardError;
    Board reference;
    ASSERT_EQ(reference.run({"-U", "3000"}).status, 0);
    for (const char* name : {"BULLET01.ANS", "BULLET01.BBS"})
        EXPECT_EQ(readFile(board.file(name)), readFile(reference.file(name))) << name;
    struct stat info {};
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, SlowDevices,
    testing::Values(
        // It takes the first block, then, always ready, nothing more: every
        // write "would block".
        SlowDeviceCase{"AlwaysReadyYetTakingNothing", {"inject=write:error=EAGAIN:when=2+", "inject=poll:retval=1"}},
        // Each block is taken at the second try, after a wait of 70 seconds:
        // the first block took more than the total, so the second is not
        // waited for.
        SlowDeviceCase{"SlowerInAllThanTheTotal",
                       {"inject=write:error=EAGAIN:when=1+2", "inject=poll:retval=1:delay_enter=70000"}}),
    caseName);

TEST(Waits, AFifoAsTheControlFileIsRefusedAtOnce) {
    Board board;
    ::unlink(board.file("BRENNIK.CTL").c_str());
    ASSERT_EQ(::mkfifo(board.file("BRENNIK.CTL").c_str(), 0666), 0);
    TimedRun run = runBrennikWithin(board.dir.path, {}, 20);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standardOutput, "Error Opening Control File - BRENNIK.CTL.\n");
    EXPECT_EQ(board.files(), (std::vector<std::string>{"BRENNIK.CTL", "USER.DAT"}));
}

// ---- What a killed run left -------------------------------------------------

TEST(Leftovers, AKilledRunsHiddenBulletinIsRemovedOnceItIsOld) {
    Board board;
    auto plant = [&](const char* name, std::time_t age) {
        writeFile(board.file(name), "a whole bulletin");
        timespec times[2] = {{std::time(nullptr) - age, 0}, {std::time(nullptr) - age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, board.file(name).c_str(), times, 0), 0);
    };
    plant(".~4kq2x0c", 11 * 60);
    plant(".~9ztm1ab", 60);  // a run in progress may still rename it
    ASSERT_EQ(board.run().status, 0);
    EXPECT_EQ(board.files(), (std::vector<std::string>{".~9ztm1ab", "BRENNIK.CTL", "BULLET01.ANS", "BULLET01.ASC",
                                                      "BULLET01.BBS", "USER.DAT"}));
}

// ---- After the rename -------------------------------------------------------

TEST(Durability, AFailingDirectorySyncAfterTheRenameTakesNothingBack) {
    SKIP_WITHOUT_STRACE("make a sync fail");
    Board board;
    ProgramResult result = runUnderStrace(board.dir.path, {"-o", "/dev/null", "-e", "inject=fsync:error=EIO"});
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), ordinaryPlain(smallBoard()));
}

// ---- A user who has gone ----------------------------------------------------

TEST(UserFile, AUserWhoseRecordIsGoneWhenTheNameIsReadIsLeftOut) {
    // The last record is the best caller: the one the BBS takes away.
    std::vector<tools::UserSpec> users = smallBoard();
    users.push_back({"ZED", 99, 0x50, 0, 0, 0, 0});
    Board board(users);
    // The console up to the Callers pass's "(Writing Index)": by then the
    // candidates are counted and sorted, and their names are still to be read.
    ProgramResult reference = board.run();
    const std::string writing = "\rProcessing Callers      (Writing Index)";
    std::size_t before = reference.standardError.find(writing);
    ASSERT_NE(before, std::string::npos);
    // A console pipe with room for exactly that much: the run's next console
    // write waits, and the run with it, until the test reads.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    File reader(ends[0]), writer(ends[1]);
    int room = ::fcntl(writer.fd, F_SETPIPE_SZ, 4096);
    ASSERT_GT(room, static_cast<int>(before));
    const std::string filler(static_cast<std::size_t>(room) - before, 'x');
    ASSERT_EQ(::write(writer.fd, filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    TempDir streams;
    pid_t run = startProgram({.program = BRENNIK_BINARY_FOR_TESTS,
                              .directory = board.dir.path,
                              .error = writer.fd,
                              .outputFile = streams.file("out")});
    closeFile(writer);
    // Wait until the pipe is full: the run has written all it can.
    int held = 0;
    for (int tries = 0; tries < 60000 && held < room; ++tries) {
        if (::ioctl(reader.fd, FIONREAD, &held) != 0) break;
        if (held < room) ::usleep(1000);
    }
    ASSERT_EQ(held, room);
    // The BBS packs its file meanwhile: ZED's record, the last, is gone.
    ASSERT_EQ(::truncate(board.file("USER.DAT").c_str(), 7 * 1024), 0);
    std::string console;
    char buffer[4096];
    for (ssize_t got; (got = ::read(reader.fd, buffer, sizeof buffer)) > 0;) console.append(buffer, std::size_t(got));
    EXPECT_EQ(waitForExit(run), 0);
    EXPECT_EQ(readFile(streams.file("out")), "");
    EXPECT_NE(console.find("Processing Callers          4 Users Processed."), std::string::npos) << console;
    ExpectedInput in;
    in.columns[0] = {{75, "BOB"}, {40, "ALICE"}, {12, "CAROL"}, {9, "FRANK"}};
    in.columns[1] = {{70000, "FRANK"}, {300, "ALICE"}, {120, "BOB"}};
    in.columns[2] = {{55, "CAROL"}, {10, "ALICE"}, {1, "FRANK"}};
    EXPECT_EQ(readFile(board.file("BULLET01.ASC")), expectedPlain(in));
}

}  // namespace
}  // namespace brennik::test

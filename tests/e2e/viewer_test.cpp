// SPDX-License-Identifier: MIT
// The viewer program end to end: what it shows of a file, its bounds, its
// command line, the files it refuses to read as brennik refuses them (run by
// root on names another account may have planted), the page it writes in
// place of the old one only once whole, and its messages, whose names pass
// the control-byte filter.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>

#include "e2e/host.hpp"
#include "support/test_support.hpp"
#include "bulletin/page/rendering_output.hpp"

namespace brennik::test {
namespace {

const std::string kViewer = BRENNIK_VIEW_BINARY_FOR_TESTS;

const std::string kUsage =
    "usage: brennik-view [-k] [-o OUTPUT] FILE\n"
    "       brennik-view --html [-o OUTPUT] FILE\n"
    "       brennik-view --help | --version\n"
    "See brennik-view(1).\n";

ProgramResult view(const TempDir& dir, const std::vector<std::string>& arguments) {
    return runProgram(kViewer, arguments, dir.path);
}

// A viewer that waits for ever (on a FIFO) fails its test instead of hanging
// the suite: killed after a minute, it gives 128 + SIGKILL.
ProgramResult viewWithoutHanging(const TempDir& dir, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"-s", "KILL", "60", kViewer};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ProgramResult result = runProgram("/usr/bin/timeout", all, dir.path);
    if (result.status == 124 || result.status == 137) result.status = 128 + SIGKILL;
    return result;
}

// The viewer under strace, its output and errors as it gave them, the trace
// kept where asked.
ProgramResult viewUnderStrace(const TempDir& dir, const std::vector<std::string>& straceOptions,
                              const std::vector<std::string>& arguments, const std::string& trace = "/dev/null") {
    std::vector<std::string> all = {"-o", trace};
    all.insert(all.end(), straceOptions.begin(), straceOptions.end());
    return runProgramUnderStrace(kViewer, dir.path, std::move(all), arguments);
}

constexpr uid_t kNobody = 65534;
constexpr uid_t kThirdAccount = 1234;

void linkOwnedBy(const std::string& target, const std::string& link, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0) << link;
}

// A file only root may read, in a directory only root may enter.
std::string rootOnlyFile(const TempDir& dir) {
    std::string secret = dir.file("private/secret.txt");
    EXPECT_EQ(::mkdir(dir.file("private").c_str(), 0700), 0);
    writeFile(secret, "root's own names\r\n");
    EXPECT_EQ(::chmod(secret.c_str(), 0600), 0);
    return secret;
}

TEST(BrennikView, ShowsABulletinFileAndReportsAMissingOne) {
    TempDir dir;
    writeFile(dir.file("TOP.BBS"), "\x0C\x16\x01\x03\xD5\x19\xCD\x03\xB8\r\n");
    ProgramResult shown = view(dir, {"TOP.BBS"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.standardOutput, "\x1B[2J\x1B[H\x1B[0;36;40m╒═══╕\r\n\x1B[0m");
    ProgramResult kept = view(dir, {"-k", "TOP.BBS"});
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.standardOutput, "\x1B[0;36;40m╒═══╕\r\n\x1B[0m");
    ProgramResult missing = view(dir, {"NONE.ANS"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.standardError, "brennik-view: cannot read NONE.ANS: No such file or directory\n");
}

// Repeat codes of line feeds: 1,200 bytes claim 102,000 lines.
TEST(BrennikView, AFileClaimingMoreLinesThanAnyBulletinStopsAtTheBound) {
    TempDir dir;
    std::string bomb = "\x0C";
    for (int i = 0; i < 400; ++i) bomb += "\x19\n\xFF";
    writeFile(dir.file("LINES.BBS"), bomb);
    for (std::vector<std::string> arguments : {std::vector<std::string>{"LINES.BBS"}, {"--html", "LINES.BBS"}}) {
        ProgramResult result = view(dir, arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standardError,
                  "brennik-view: LINES.BBS draws more than any bulletin (64 MiB or 100,000 lines)\n");
        EXPECT_LE(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 100000);
    }
}

// A megabyte of repeat codes claims 340 MB of characters: drawn as they go,
// they stop at the output's bound, in little memory and with one message.
TEST(BrennikView, AFileClaimingMoreThanAnyBulletinStopsAtTheBound) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory and pace hide the program's";
    TempDir dir;
    std::string bomb = "\x0C";
    while (bomb.size() < (1u << 20)) bomb += "\x19X\xFF";
    writeFile(dir.file("BOMB.BBS"), bomb);
    for (std::vector<std::string> arguments : {std::vector<std::string>{"BOMB.BBS"}, {"--html", "BOMB.BBS"}}) {
        std::vector<std::string> shell = {"-c", "\"$0\" \"$@\" | wc -c", kViewer};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        ProgramResult result = runProgram("/bin/sh", shell, dir.path);
        EXPECT_EQ(result.standardError,
                  "brennik-view: BOMB.BBS draws more than any bulletin (64 MiB or 100,000 lines)\n");
        EXPECT_LE(std::stoull(result.standardOutput), page::kMostBytes) << arguments.size();
        rusage usage {};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "KiB at the most of any child so far";
    }
    ProgramResult status = view(dir, {"--html", "BOMB.BBS"});
    EXPECT_EQ(status.status, 1);
}

// 64 MiB is read; a byte more is larger than any bulletin. The files are
// sparse (NUL bytes, drawn as blanks): 64 MiB of blanks is also exactly the
// most a rendering may write.
TEST(BrennikView, ReadsAFileOfTheLargestSizeAndRefusesOneByteMore) {
    TempDir dir;
    for (auto [name, size] : {std::pair<const char*, off_t>{"EDGE.ASC", off_t{64} << 20},
                              {"PAST.ASC", (off_t{64} << 20) + 1},
                              {"FAR.ASC", off_t{65} << 20}}) {
        int fd = ::open(dir.file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    const std::string null = ownNullDevice(dir.file("dev"));
    ProgramResult edge = view(dir, {"-o", null, "EDGE.ASC"});
    EXPECT_EQ(edge.status, 0) << edge.standardError;
    EXPECT_EQ(edge.standardError, "");
    for (const char* name : {"PAST.ASC", "FAR.ASC"}) {
        ProgramResult past = view(dir, {"-o", null, name});
        EXPECT_EQ(past.status, 1);
        EXPECT_EQ(past.standardError,
                  "brennik-view: cannot read " + std::string(name) + ": larger than any bulletin (64 MiB)\n");
    }
}

struct CommandCase : NamedCase {
    std::vector<std::string> arguments;
    int status;
    std::string standardError;
};

class ViewerFailures : public testing::TestWithParam<CommandCase> {};

TEST_P(ViewerFailures, AreOneMessageAndTheDocumentedStatus) {
    TempDir dir;
    writeFile(dir.file("TOP.BBS"), "\x0C");
    ASSERT_EQ(::mkdir(dir.file("bullets").c_str(), 0777), 0);
    ProgramResult result = view(dir, GetParam().arguments);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, GetParam().standardError);
    EXPECT_EQ(listDirectory(dir.path), (std::vector<std::string>{"TOP.BBS", "bullets"}));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ViewerFailures,
    testing::Values(
        CommandCase{"ADirectory", {"bullets"}, 1, "brennik-view: cannot read bullets: it is a directory\n"},
        CommandCase{"AMissingFile", {"--html", "NONE.ANS"}, 1,
                    "brennik-view: cannot read NONE.ANS: No such file or directory\n"},
        CommandCase{"AMissingFileWithAnOutput", {"--html", "-o", "page.html", "NONE.ANS"}, 1,
                    "brennik-view: cannot read NONE.ANS: No such file or directory\n"},
        CommandCase{"AnUnknownOption", {"-x", "TOP.BBS"}, 2, kUsage},
        CommandCase{"AnUnknownOptionAlone", {"-x"}, 2, kUsage},
        CommandCase{"NoFile", {}, 2, kUsage},
        CommandCase{"TwoFiles", {"TOP.BBS", "TOP.BBS"}, 2, kUsage},
        CommandCase{"AnOptionAfterTheFile", {"TOP.BBS", "-k"}, 2, kUsage},
        CommandCase{"KeepingTheScreenOfAWebPage", {"-k", "--html", "TOP.BBS"}, 2, kUsage},
        CommandCase{"HelpAmongOthers", {"--help", "TOP.BBS"}, 2, kUsage},
        CommandCase{"AnotherLongOption", {"--colour", "TOP.BBS"}, 2, kUsage},
        CommandCase{"AnOutputWithoutAName", {"TOP.BBS", "-o"}, 2, kUsage},
        CommandCase{"AnOutputWithoutAFile", {"-o", "page.html"}, 2, kUsage},
        CommandCase{"TwoOutputs", {"-o", "a.html", "-o", "b.html", "TOP.BBS"}, 2, kUsage},
        CommandCase{"AnOutputWithoutANameAfterAnOption", {"-k", "-o"}, 2, kUsage},
        CommandCase{"TwoDashesWithoutAFile", {"--"}, 2, kUsage},
        // After "--", and as "-", a name is a file's, however it begins.
        CommandCase{"AFileAfterTwoDashes", {"--", "-k"}, 1, "brennik-view: cannot read -k: No such file or directory\n"},
        CommandCase{"ADash", {"-"}, 1, "brennik-view: cannot read -: No such file or directory\n"},
        CommandCase{"AnEmptyName", {""}, 1, "brennik-view: cannot read : No such file or directory\n"}),
    caseName);

TEST(BrennikView, ShowsAFileNamedLikeAnOptionAfterTwoDashes) {
    TempDir dir;
    writeFile(dir.file("--html"), "On the board\r\n");
    ProgramResult shown = view(dir, {"-k", "--", "--html"});
    EXPECT_EQ(shown.status, 0) << shown.standardError;
    EXPECT_EQ(shown.standardOutput, "On the board\r\n");
}

TEST(BrennikView, HelpNamesEveryOptionAndTheManualPage) {
    TempDir dir;
    ProgramResult help = view(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"-k ", "--html ", "-o OUTPUT ", "--help ", "--version "})
        EXPECT_NE(help.standardOutput.find("\n  " + std::string(option)), std::string::npos) << option;
    EXPECT_EQ(help.standardOutput.substr(help.standardOutput.size() - 21), "See brennik-view(1).\n");
}

// The commands of the manual page's EXAMPLES, as the page shows them: the
// lines of its .nf blocks with the page's escapes undone.
std::vector<std::string> manualExamples(const std::string& page) {
    std::vector<std::string> commands;
    std::size_t examples = page.find("\n.SH EXAMPLES\n"), end = page.find("\n.SH ", examples + 1);
    bool literal = false;
    for (std::size_t at = examples + 1; at < end;) {
        std::size_t next = page.find('\n', at);
        std::string line = page.substr(at, next - at);
        at = next + 1;
        if (line == ".nf" || line == ".fi") {
            literal = line == ".nf";
        } else if (literal) {
            for (std::size_t escape; (escape = line.find("\\-")) != std::string::npos;) line.replace(escape, 2, "-");
            commands.push_back(line);
        }
    }
    return commands;
}

// In a board's directory with the demo's control file, each example runs as
// written and does what the page says.
TEST(BrennikView, TheManualPagesExamplesRunAsWritten) {
    std::string page = readFile(BRENNIK_EXAMPLES_DIR "/../man/brennik-view.1");
    std::vector<std::string> commands = manualExamples(page);
    ASSERT_GE(commands.size(), 4u) << page;
    Board board(tools::parseUserDescription(readFile(BRENNIK_EXAMPLES_DIR "/demo/users.txt")),
                readFile(BRENNIK_EXAMPLES_DIR "/demo/BRENNIK.CTL"));
    ASSERT_EQ(::mkdir(board.file("bullets").c_str(), 0755), 0);
    ASSERT_EQ(board.run().status, 0);
    std::string programs = kViewer.substr(0, kViewer.rfind('/')) + ":" +
                           std::string(BRENNIK_BINARY_FOR_TESTS).substr(0, std::string(BRENNIK_BINARY_FOR_TESTS).rfind('/'));
    for (const std::string& command : commands) {
        ProgramResult result =
            runProgram("/usr/bin/env", {"PATH=" + programs + ":/usr/bin:/bin", "/bin/sh", "-c", command}, board.dir.path);
        EXPECT_EQ(result.status, 0) << command << "\n" << result.standardError;
        EXPECT_NE(command.find("brennik-view"), std::string::npos) << command;
    }
    EXPECT_NE(readFile(board.file("topusers.html")).find("<title>The Lighthouse BBS  -  Top Users of All Time</title>"),
              std::string::npos);
}

// ---- What the viewer refuses to read ----------------------------------------

struct RefusalCase : NamedCase {
    std::function<void(const TempDir&)> plant;  // what stands at the name
    std::vector<std::string> arguments;
    std::string why;
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

// Each refusal is the one message with its reason and status 1; nothing of
// what the name leads to is shown, and no page is made.
TEST_P(Refusals, AreOneMessageAndNothingShown) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account's link needs root to make";
    TempDir dir;
    GetParam().plant(dir);
    std::vector<std::string> before = listDirectory(dir.path);
    ProgramResult result = viewWithoutHanging(dir, GetParam().arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              "brennik-view: cannot read " + GetParam().arguments.back() + ": " + GetParam().why + "\n");
    EXPECT_EQ(listDirectory(dir.path), before);
}

void plantOthersLinkToASecret(const TempDir& dir) { linkOwnedBy(rootOnlyFile(dir), dir.file("TOP.ANS"), kNobody); }

void plantOthersLinkAsADirectory(const TempDir& dir) {
    std::string secret = rootOnlyFile(dir);
    ::rename(secret.c_str(), dir.file("private/TOP.ANS").c_str());
    linkOwnedBy(dir.file("private"), dir.file("bullets"), kNobody);
}

void plantFifo(const TempDir& dir) { ASSERT_EQ(::mkfifo(dir.file("TOP.ANS").c_str(), 0666), 0); }

void plantLinkToADevice(const TempDir& dir) { linkOwnedBy("/dev/zero", dir.file("TOP.BBS"), 0); }

void plantSocketAt(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

void plantSocket(const TempDir& dir) { plantSocketAt(dir.file("TOP.ANS")); }

void plantNothing(const TempDir&) {}

const std::vector<RefusalCase> kRefusals = {
        RefusalCase{"AnotherAccountsLinkToARootOnlyFile", plantOthersLinkToASecret, {"TOP.ANS"},
                    "it is a symbolic link of another account"},
        RefusalCase{"AnotherAccountsLinkToARootOnlyFileAsAPage", plantOthersLinkToASecret,
                    {"--html", "-o", "page.html", "TOP.ANS"}, "it is a symbolic link of another account"},
        RefusalCase{"AnotherAccountsLinkAsADirectory", plantOthersLinkAsADirectory, {"bullets/TOP.ANS"},
                    "a directory on its way is a symbolic link of another account"},
        RefusalCase{"AFifo", plantFifo, {"TOP.ANS"}, "it is a FIFO, not a regular file"},
        RefusalCase{"AFifoAsAPage", plantFifo, {"--html", "TOP.ANS"}, "it is a FIFO, not a regular file"},
        RefusalCase{"ADeviceBehindRootsLink", plantLinkToADevice, {"TOP.BBS"}, "it is a device, not a regular file"},
        RefusalCase{"ASocket", plantSocket, {"TOP.ANS"}, "it is a socket, not a regular file"},
        RefusalCase{"AMissingDirectory", plantNothing, {"bullets/TOP.ANS"}, "No such file or directory"},
        RefusalCase{"TheStartDirectory", plantNothing, {"."}, "it is a directory"}};

INSTANTIATE_TEST_SUITE_P(Names, Refusals, testing::ValuesIn(kRefusals),
                         caseName);

// Links of the running user and of root are followed, for root and for an
// ordinary account alike; a third account's is not.
TEST(BrennikView, FollowsOnlyTheLinksOfTheRunningUserAndOfRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of other accounts need root to make";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
    writeFile(dir.file("real.ASC"), "On the board\r\n");
    linkOwnedBy("real.ASC", dir.file("ROOT.ASC"), 0);
    linkOwnedBy("real.ASC", dir.file("NOBODY.ASC"), kNobody);
    linkOwnedBy("real.ASC", dir.file("THIRD.ASC"), kThirdAccount);
    const std::string refused = "it is a symbolic link of another account";

    ProgramResult rootsLink = view(dir, {"ROOT.ASC"});
    EXPECT_EQ(rootsLink.status, 0);
    EXPECT_EQ(rootsLink.standardOutput, "On the board\r\n");
    for (const char* name : {"NOBODY.ASC", "THIRD.ASC"})
        EXPECT_EQ(view(dir, {name}).standardError, "brennik-view: cannot read " + std::string(name) + ": " + refused + "\n");

    Unprivileged nobody;
    if (!nobody.possible) GTEST_SKIP() << nobody.why;
    auto viewAsNobody = [&](const char* name) {
        return runProgram("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", kViewer, name},
                          dir.path);
    };
    for (const char* name : {"ROOT.ASC", "NOBODY.ASC"}) {
        ProgramResult result = viewAsNobody(name);
        EXPECT_EQ(result.status, 0) << name << result.standardError;
        EXPECT_EQ(result.standardOutput, "On the board\r\n") << name;
    }
    ProgramResult third = viewAsNobody("THIRD.ASC");
    EXPECT_EQ(third.status, 1);
    EXPECT_EQ(third.standardError, "brennik-view: cannot read THIRD.ASC: " + refused + "\n");
}

// As an ordinary account: a file it may not read, a directory it may not
// enter, and a directory it may not write a page into, are the system's
// reason.
TEST(BrennikView, WhatTheRunningUserMayNotReadOrWriteIsTheSystemsReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "root's own files need root to make";
    Unprivileged nobody;
    if (!nobody.possible) GTEST_SKIP() << nobody.why;
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
    writeFile(dir.file("SECRET.ASC"), "root's own names\r\n");
    ASSERT_EQ(::chmod(dir.file("SECRET.ASC").c_str(), 0600), 0);
    writeFile(dir.file("TOP.ASC"), "On the board\r\n");
    auto viewAsNobody = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", kViewer});
        return runProgram("/usr/bin/setpriv", arguments, dir.path);
    };
    ProgramResult secret = viewAsNobody({"SECRET.ASC"});
    EXPECT_EQ(secret.status, 1);
    EXPECT_EQ(secret.standardOutput, "");
    EXPECT_EQ(secret.standardError, "brennik-view: cannot read SECRET.ASC: Permission denied\n");
    ASSERT_EQ(::mkdir(dir.file("private").c_str(), 0700), 0);
    writeFile(dir.file("private/TOP.ASC"), "On the board\r\n");
    ProgramResult closed = viewAsNobody({"private/TOP.ASC"});
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.standardOutput, "");
    EXPECT_EQ(closed.standardError, "brennik-view: cannot read private/TOP.ASC: Permission denied\n");
    ProgramResult page = viewAsNobody({"--html", "-o", "page.html", "TOP.ASC"});
    EXPECT_EQ(page.status, 1);
    EXPECT_EQ(page.standardError, "brennik-view: cannot write page.html: Permission denied\n");
    EXPECT_EQ(listDirectory(dir.path), (std::vector<std::string>{"SECRET.ASC", "TOP.ASC", "private"}));
}

TEST(BrennikView, AStandardOutputThatCannotBeWrittenIsTheWritesMessage) {
    TempDir dir;
    writeFile(dir.file("TOP.BBS"), "\x0C\x16\x01\x1E" "Hello\r\n");
    ProgramResult full = runProgram("/bin/sh", {"-c", "\"$0\" TOP.BBS > /dev/full", kViewer}, dir.path);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.standardError, "brennik-view: cannot write the output: No space left on device\n");
    SKIP_WITHOUT_STRACE("make a write take nothing");
    ProgramResult nothing = viewUnderStrace(dir, {"-e", "inject=write:retval=0:when=1"}, {"TOP.BBS"});
    SKIP_IF_STRACE_REFUSED(nothing);
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.standardError, "brennik-view: cannot write the output: it took nothing\n");
}

TEST(BrennikView, AFailingReadIsTheReadsMessage) {
    SKIP_WITHOUT_STRACE("make a read fail");
    TempDir dir;
    writeFile(dir.file("TOP.ASC"), "text\r\n");
    ProgramResult result =
        viewUnderStrace(dir, {"-P", dir.file("TOP.ASC"), "-e", "inject=pread64:error=EIO:when=1"}, {"TOP.ASC"});
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "brennik-view: cannot read TOP.ASC: Input/output error\n");
}

// ---- The page written in place of the old one ---------------------------------

const std::string kBulletin = "\x0C\x16\x01\x1E" "Hello & <welcome>\r\n";

// A directory with a bulletin and an old page, as a web site has them.
struct SiteDir {
    TempDir dir;
    SiteDir() {
        writeFile(dir.file("TOP.BBS"), kBulletin);
        writeFile(dir.file("page.html"), "the old page");
        EXPECT_EQ(::chmod(dir.file("page.html").c_str(), 0640), 0);
    }
};

TEST(BrennikView, WritesItsOutputInPlaceOfTheOldOneWithItsPermissions) {
    SiteDir site;
    std::string page = view(site.dir, {"--html", "TOP.BBS"}).standardOutput;
    ASSERT_NE(page.find("Hello &amp; &lt;welcome&gt;"), std::string::npos);
    ProgramResult result = view(site.dir, {"--html", "-o", "page.html", "TOP.BBS"});
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(readFile(site.dir.file("page.html")), page);
    struct stat info {};
    ASSERT_EQ(::stat(site.dir.file("page.html").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(listDirectory(site.dir.path), (std::vector<std::string>{"TOP.BBS", "page.html"}));

    // The terminal's rendering goes into a file the same way.
    ProgramResult shown = view(site.dir, {"-k", "-o", "shown.txt", "TOP.BBS"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(readFile(site.dir.file("shown.txt")), view(site.dir, {"-k", "TOP.BBS"}).standardOutput);
}

// Another account's link at the output's name is replaced, not followed:
// the file it leads to is never written.
TEST(BrennikView, ReplacesAnotherAccountsLinkAtTheOutputsNameInsteadOfFollowingIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account's link needs root to make";
    SiteDir site;
    std::string secret = rootOnlyFile(site.dir);
    ::unlink(site.dir.file("page.html").c_str());
    linkOwnedBy(secret, site.dir.file("page.html"), kNobody);
    ProgramResult result = view(site.dir, {"--html", "-o", "page.html", "TOP.BBS"});
    EXPECT_EQ(result.status, 0) << result.standardError;
    EXPECT_EQ(readFile(secret), "root's own names\r\n");
    struct stat info {};
    ASSERT_EQ(::lstat(site.dir.file("page.html").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, 0u);
}

struct OutputRefusal : NamedCase {
    std::function<void(const TempDir&)> plant;
    std::string output;
    std::string why;
};

class OutputRefusals : public testing::TestWithParam<OutputRefusal> {};

TEST_P(OutputRefusals, LeaveEverythingAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account's link needs root to make";
    SiteDir site;
    GetParam().plant(site.dir);
    std::vector<std::string> before = listDirectory(site.dir.path);
    ProgramResult result = viewWithoutHanging(site.dir, {"--html", "-o", GetParam().output, "TOP.BBS"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "brennik-view: cannot write " + GetParam().output + ": " + GetParam().why + "\n");
    EXPECT_EQ(listDirectory(site.dir.path), before);
    EXPECT_EQ(readFile(site.dir.file("page.html")), "the old page");
}

void plantReadOnlyPage(const TempDir& dir) { ASSERT_EQ(::chmod(dir.file("page.html").c_str(), 0444), 0); }
void plantDirectory(const TempDir& dir) { ASSERT_EQ(::mkdir(dir.file("www").c_str(), 0755), 0); }
void plantOutputFifo(const TempDir& dir) { ASSERT_EQ(::mkfifo(dir.file("out.html").c_str(), 0666), 0); }
void plantOutputSocket(const TempDir& dir) { plantSocketAt(dir.file("out.html")); }
void plantOthersDirectoryLink(const TempDir& dir) {
    ASSERT_EQ(::mkdir(dir.file("private").c_str(), 0700), 0);
    writeFile(dir.file("private/page.html"), "root's own page");
    linkOwnedBy(dir.file("private"), dir.file("www"), kNobody);
}

const std::vector<OutputRefusal> kOutputRefusals = {
        OutputRefusal{"AReadOnlyPage", plantReadOnlyPage, "page.html", "it is read-only"},
        OutputRefusal{"ADirectory", plantDirectory, "www", "it is a directory"},
        OutputRefusal{"TheStartDirectory", plantNothing, ".", "it is a directory"},
        OutputRefusal{"AMissingDirectory", plantNothing, "www/page.html", "No such file or directory"},
        OutputRefusal{"AFileAsADirectory", plantNothing, "TOP.BBS/page.html", "Not a directory"},
        OutputRefusal{"AFifoWithoutAReader", plantOutputFifo, "out.html", "it is a FIFO without a reader"},
        OutputRefusal{"ASocket", plantOutputSocket, "out.html", "No such device or address"},
        OutputRefusal{"AnotherAccountsLinkAsADirectory", plantOthersDirectoryLink, "www/page.html",
                      "a directory on its way is a symbolic link of another account"}};

INSTANTIATE_TEST_SUITE_P(Names, OutputRefusals, testing::ValuesIn(kOutputRefusals),
                         caseName);

struct FailingStep : NamedCase {
    std::string injection;
    std::string why;
};

class FailingSteps : public testing::TestWithParam<FailingStep> {};

// Whichever step of the replacement fails, the old page stays as it was and
// nothing temporary is left beside it.
TEST_P(FailingSteps, KeepTheOldPageAndLeaveNothingBehind) {
    SKIP_WITHOUT_STRACE("make a call fail");
    SiteDir site;
    ProgramResult result =
        viewUnderStrace(site.dir, {"-e", "inject=" + GetParam().injection}, {"--html", "-o", "page.html", "TOP.BBS"});
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "brennik-view: cannot write page.html: " + GetParam().why + "\n");
    EXPECT_EQ(readFile(site.dir.file("page.html")), "the old page");
    EXPECT_EQ(listDirectory(site.dir.path), (std::vector<std::string>{"TOP.BBS", "page.html"}));
}

const std::vector<FailingStep> kFailingSteps = {FailingStep{"TheWrite", "write:error=ENOSPC:when=1", "No space left on device"},
                    FailingStep{"AWriteTakingNothing", "write:retval=0:when=1", "it took nothing"},
                    FailingStep{"TheDataSync", "fdatasync:error=EIO", "Input/output error"},
                    FailingStep{"TheTemporaryName", "linkat:error=EMLINK", "Too many links"},
                    FailingStep{"TheRename", "renameat,renameat2:error=EACCES", "Permission denied"}};

INSTANTIATE_TEST_SUITE_P(SystemCalls, FailingSteps, testing::ValuesIn(kFailingSteps),
                         caseName);

struct SlowOutputCase : NamedCase {
    std::vector<std::string> injections;  // into the writes to the FIFO and the waits for its reader
    std::string why;
};

class SlowOutputs : public testing::TestWithParam<SlowOutputCase> {};

// A FIFO as the output gets a bulletin's bound: five seconds without taking
// anything, a minute in all from the first write. The real viewer, on a
// clock that faketime runs a thousand times faster, so that its minute passes
// in a moment; one that never gave up would be ended by the timeout.
TEST_P(SlowOutputs, AreGivenABulletinsTimeAndNoMore) {
    SKIP_WITHOUT_STRACE("hold the waits");
    if (kSanitized) GTEST_SKIP() << "a sanitized viewer cannot have libfaketime preloaded";
    if (::access("/usr/bin/faketime", X_OK) != 0) GTEST_SKIP() << "no faketime here (Debian's faketime) to speed the clock";
    // The page of a bulletin of 3,000 rows is many blocks of the writer.
    Board board;
    ASSERT_EQ(board.run({"-U", "3000"}).status, 0);
    ASSERT_EQ(::mkfifo(board.file("out.html").c_str(), 0666), 0);
    File reader(::open(board.file("out.html").c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader.isOpen());
    ProgramResult result = runFastUnderStrace(board.dir.path, board.file("out.html"), GetParam().injections, kViewer,
                                              {"--html", "-o", "out.html", "BULLET01.ANS"});
    SKIP_IF_STRACE_REFUSED(result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-view: cannot write out.html: " + GetParam().why + "\n");
    struct stat info {};
    ASSERT_EQ(::lstat(board.file("out.html").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

INSTANTIATE_TEST_SUITE_P(
    Fifos, SlowOutputs,
    testing::Values(
        // Every write "would block", and the reader never gets ready.
        SlowOutputCase{"TakingNothing", {"inject=write:error=EAGAIN", "inject=poll:retval=0"}, "it took nothing"},
        // Each block is taken at the second try, after a wait of 70 seconds:
        // the first block took more than the total, so the second is not
        // waited for.
        SlowOutputCase{"SlowerInAllThanTheTotal",
                       {"inject=write:error=EAGAIN:when=1+2", "inject=poll:retval=1:delay_enter=70000"},
                       "its reader takes too long"}),
    caseName);

// Where the directory takes no unnamed file, the page is written under a
// temporary name; a signal then takes that file along with the viewer.
TEST(BrennikView, ASignalDuringANamedTemporaryPageLeavesOnlyTheOldPage) {
    SKIP_WITHOUT_STRACE("send the signal");
    SiteDir site;
    TempDir traces;
    std::vector<std::string> arguments = {"--html", "-o", "page.html", "TOP.BBS"};
    // A first run with the same arguments finds which openat makes the unnamed file.
    ProgramResult traced = viewUnderStrace(site.dir, {"-e", "trace=openat"}, arguments, traces.file("trace"));
    SKIP_IF_STRACE_REFUSED(traced);
    ASSERT_EQ(traced.status, 0) << traced.standardError;
    writeFile(site.dir.file("page.html"), "the old page");
    std::string trace = readFile(traces.file("trace"));
    int nth = 0;
    for (std::size_t at = 0; at < trace.size() && trace.compare(at, 7, "openat(") == 0; at = trace.find('\n', at) + 1) {
        ++nth;
        if (trace.substr(at, trace.find('\n', at) - at).find("O_TMPFILE") != std::string::npos) break;
    }
    ASSERT_NE(trace.find("O_TMPFILE"), std::string::npos) << trace;
    // The signal comes at the page's write, while it has its temporary name.
    ProgramResult result = viewUnderStrace(site.dir,
                                           {"-e", "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(nth), "-e",
                                            "inject=write:signal=SIGTERM:when=1"},
                                           arguments);
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.standardError;
    EXPECT_EQ(readFile(site.dir.file("page.html")), "the old page");
    EXPECT_EQ(listDirectory(site.dir.path), (std::vector<std::string>{"TOP.BBS", "page.html"}));
}

// A real full disk, in a private mount namespace: the page does not fit.
TEST(BrennikView, AFullDiskKeepsTheOldPage) {
    Board board;
    writeFile(board.file("TOP.BBS"), kBulletin);
    ProgramResult run = runOnTmpfs(board, {.mountPoint = "disk",
                                           .size = "64k",
                                           .setUp = "printf 'the old page' > disk/page.html\n"
                                                    "dd if=/dev/zero of=disk/filler bs=1k count=64 2>/dev/null || true\n",
                                           .command = "\"" + kViewer + "\" --html -o disk/page.html TOP.BBS",
                                           .afterwards = "cat disk/page.html > out/page; ls -a disk > out/listing\n"});
    SKIP_WITHOUT_PRIVATE_MOUNTS(run);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "brennik-view: cannot write disk/page.html: No space left on device\n");
    EXPECT_EQ(readFile(board.file("out/page")), "the old page");
    EXPECT_EQ(readFile(board.file("out/listing")), ".\n..\nfiller\npage.html\n");
}

// Given 112 MiB more than a small bulletin's page takes, a file of 64 MiB,
// the most there may be, does not fit: held whole and drawn as text, it
// needs twice that. One message of the failure, and the old page stays.
TEST(BrennikView, APageThatDoesNotFitTheMemoryKeepsTheOldOne) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers reserve far more address space than any limit leaves";
    SiteDir site;
    long least = leastAddressSpace(kViewer, {"--html", "-o", "small.html", "TOP.BBS"}, site.dir.path);
    ASSERT_EQ(::unlink(site.dir.file("small.html").c_str()), 0);
    writeFile(site.dir.file("EDGE.ASC"), "");
    ASSERT_EQ(::truncate(site.dir.file("EDGE.ASC").c_str(), off_t{64} << 20), 0);
    ProgramResult result =
        runWithinAddressSpace(least + 112 * 1024, kViewer, {"--html", "-o", "page.html", "EDGE.ASC"}, site.dir.path);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "brennik-view: out of memory\n");
    EXPECT_EQ(readFile(site.dir.file("page.html")), "the old page");
    EXPECT_EQ(listDirectory(site.dir.path), (std::vector<std::string>{"EDGE.ASC", "TOP.BBS", "page.html"}));
}

TEST(BrennikView, APageThatDrawsTooMuchKeepsTheOldOne) {
    SiteDir site;
    std::string bomb = "\x0C";
    for (int i = 0; i < 400; ++i) bomb += "\x19\n\xFF";
    writeFile(site.dir.file("LINES.BBS"), bomb);
    ProgramResult result = view(site.dir, {"--html", "-o", "page.html", "LINES.BBS"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, "brennik-view: LINES.BBS draws more than any bulletin (64 MiB or 100,000 lines)\n");
    EXPECT_EQ(readFile(site.dir.file("page.html")), "the old page");
    EXPECT_EQ(listDirectory(site.dir.path), (std::vector<std::string>{"LINES.BBS", "TOP.BBS", "page.html"}));
}

// ---- Names in the messages ---------------------------------------------------

struct NamedMessage : NamedCase {
    std::vector<std::string> arguments;
    std::string standardError;
};

class NamesInMessages : public testing::TestWithParam<NamedMessage> {};

// A name could carry terminal codes onto the SysOp's screen: each message
// shows its control bytes as "?".
TEST_P(NamesInMessages, ShowControlBytesAsQuestionMarks) {
    TempDir dir;
    std::string bomb = "\x0C";
    for (int i = 0; i < 400; ++i) bomb += "\x19\n\xFF";
    writeFile(dir.file("L\x1B]0;x\x07.BBS"), bomb);
    writeFile(dir.file("TOP.BBS"), kBulletin);
    ProgramResult result = view(dir, GetParam().arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardError, GetParam().standardError);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, NamesInMessages,
    testing::Values(
        NamedMessage{"CannotRead", {"a\x1B[2J\x7F" "b"}, "brennik-view: cannot read a?[2J?b: No such file or directory\n"},
        NamedMessage{"DrawsTooMuch", {"L\x1B]0;x\x07.BBS"},
                     "brennik-view: L?]0;x?.BBS draws more than any bulletin (64 MiB or 100,000 lines)\n"},
        NamedMessage{"CannotWrite", {"-o", "w\x1B[1m/page.html", "TOP.BBS"},
                     "brennik-view: cannot write w?[1m/page.html: No such file or directory\n"}),
    caseName);

// The manual page's DIAGNOSTICS name every reason the viewer gives (the
// system's own reasons aside).
TEST(BrennikView, TheManualPageNamesEveryReason) {
    std::string page = readFile(BRENNIK_EXAMPLES_DIR "/../man/brennik-view.1");
    std::string diagnostics = page.substr(page.find("\n.SH DIAGNOSTICS\n"));
    diagnostics = diagnostics.substr(0, diagnostics.find("\n.SH ", 1));
    for (std::size_t escape; (escape = diagnostics.find("\\-")) != std::string::npos;) diagnostics.replace(escape, 2, "-");
    std::vector<std::string> reasons = {"larger than any bulletin (64 MiB)", "it took nothing", "its reader takes too long",
                                        "draws more than any bulletin (64 MiB or 100,000 lines)",
                                        "brennik-view: cannot write the output: "};
    for (const RefusalCase& c : kRefusals) reasons.push_back(c.why);
    for (const OutputRefusal& c : kOutputRefusals) reasons.push_back(c.why);
    for (const std::string& reason : reasons) {
        // The system's reasons begin with a capital: the page names them as such.
        if (std::isupper(static_cast<unsigned char>(reason[0])) != 0) continue;
        EXPECT_NE(diagnostics.find(reason), std::string::npos) << reason;
    }
}

}  // namespace
}  // namespace brennik::test

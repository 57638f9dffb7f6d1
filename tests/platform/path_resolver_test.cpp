// SPDX-License-Identifier: MIT
// Names resolved as DOS finds them, without regard to case, one part at a
// time: which entry a name means, and which links lead on.

#include "platform/path_resolver.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <ostream>

#include "support/test_support.hpp"

namespace brennik {
namespace {

constexpr uid_t kOther = 65534;  // nobody: an account that is neither root nor the test's

// Where a place lies, as a path below the test's directory ("" for nothing).
std::string whereIs(const std::optional<Place>& place, const std::string& top) {
    if (!place) return "";
    char target[PATH_MAX];
    std::string self = "/proc/self/fd/" + std::to_string(place->directory.fd);
    ssize_t length = ::readlink(self.c_str(), target, sizeof target - 1);
    if (length < 0) return "?";
    std::string directory(target, static_cast<std::size_t>(length));
    std::string path = directory == top ? "" : directory.substr(top.size() + 1) + "/";
    return path + place->name + (place->found ? "" : " (new)");
}

struct LookupCase : test::NamedCase {
    std::vector<std::string> present;  // files, "dir/" directories and "link>target" links
    std::string asked;
    std::string found;  // below the directory; "" when nothing
    LastPart last = LastPart::Read;
    // Hands entries to another account (needs root); the entries are named.
    std::vector<std::string> others = {};
};

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheEntryANameMeans) {
    const LookupCase& c = GetParam();
    if (!c.others.empty() && ::geteuid() != 0) GTEST_SKIP() << "only root can give an entry to another account";
    test::TempDir dir;
    for (const std::string& entry : c.present) {
        if (std::size_t arrow = entry.find('>'); arrow != std::string::npos) {
            ASSERT_EQ(::symlink(entry.substr(arrow + 1).c_str(), dir.file(entry.substr(0, arrow)).c_str()), 0);
        } else if (entry.back() == '/') {
            ASSERT_EQ(::mkdir(dir.file(entry).c_str(), 0777), 0);
        } else {
            test::writeFile(dir.file(entry), "");
        }
    }
    for (const std::string& entry : c.others) ASSERT_EQ(::lchown(dir.file(entry).c_str(), kOther, kOther), 0);
    char real[PATH_MAX];
    ASSERT_NE(::realpath(dir.path.c_str(), real), nullptr);
    // From the board directory, as the program asks.
    File board = test::openDirectory(dir.path);
    EXPECT_EQ(whereIs(resolvePlace(board, c.asked, c.last), real), c.found);
    // And the same as an absolute path from anywhere.
    EXPECT_EQ(whereIs(resolvePlace(test::openDirectory("/"), dir.path + "/" + c.asked, c.last), real), c.found);
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A file reached through a chain of so many of the running user's links:
// USER.DAT, then l2, l3 ... to the file u.
std::vector<std::string> chainOfLinks(int links) {
    std::vector<std::string> entries = {"u"};
    for (int i = 1; i <= links; ++i) {
        std::string name = i == 1 ? "USER.DAT" : "l" + std::to_string(i);
        entries.push_back(name + ">" + (i == links ? "u" : "l" + std::to_string(i + 1)));
    }
    return entries;
}

// Every case variant of USER.DAT but the exact one, created in byte order, so
// that the directory gives them back in some other order.
std::vector<std::string> caseVariants() {
    std::vector<std::string> names;
    const std::string name = "user.dat";
    for (unsigned bits = 0; bits < 128; ++bits) {
        std::string variant = name;
        for (std::size_t i = 0, letter = 0; i < variant.size(); ++i) {
            if (variant[i] == '.') continue;
            if (bits & (1u << letter++)) variant[i] = static_cast<char>(variant[i] - 'a' + 'A');
        }
        if (variant != "USER.DAT") names.push_back(variant);
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(
    Names, Lookup,
    testing::Values(
        LookupCase{"Exact", {"USER.DAT"}, "USER.DAT", "USER.DAT"},
        LookupCase{"LowerCaseOnDisk", {"user.dat"}, "USER.DAT", "user.dat"},
        LookupCase{"MixedCaseOnDisk", {"User.Dat"}, "USER.DAT", "User.Dat"},
        LookupCase{"ExactWinsOverOthers", {"user.dat", "USER.DAT", "User.dat"}, "User.dat", "User.dat"},
        LookupCase{"FirstInByteOrderAmongSeveral", {"user.dat", "User.dat"}, "USER.DAT", "User.dat"},
        LookupCase{"FirstInByteOrderWhateverTheDirectoryOrder", caseVariants(), "USER.DAT", "USER.DAt"},
        LookupCase{"NothingMatchesGivesTheNameToMake", {"OTHER"}, "USER.DAT", "USER.DAT (new)"},
        LookupCase{"DirectoryParts", {"bbs/", "bbs/Bullets/", "bbs/Bullets/top.asc"}, "BBS/BULLETS/TOP.ASC",
                   "bbs/Bullets/top.asc"},
        LookupCase{"NewFileInAnExistingDirectory", {"bullets/"}, "BULLETS/NEW.ASC", "bullets/NEW.ASC (new)"},
        LookupCase{"MissingDirectoryGivesNothing", {"x/"}, "NODIR/SUB/TOP.ASC", ""},
        LookupCase{"AFileAsADirectoryGivesNothing", {"x"}, "X/TOP.ASC", ""},
        LookupCase{"DotAndDotDot", {"a/", "b/", "b/f"}, "A/../B/./F", "b/f"},
        LookupCase{"OwnLinkToADirectoryIsFollowed", {"real/", "real/top.asc", "bullets>real"}, "bullets/TOP.ASC",
                   "real/top.asc"},
        LookupCase{"OwnLinkAsTheFileIsFollowed", {"real/", "real/u", "USER.DAT>real/u"}, "USER.DAT", "real/u"},
        // A target longer than a first guess at its size, read whole.
        LookupCase{"OwnLinkWithALongTargetIsFollowed", {"real/", "real/u", "USER.DAT>" + repeated("./", 400) + "real/u"},
                   "USER.DAT", "real/u"},
        LookupCase{"OwnDanglingLinkLeadsToTheNameToMake", {"real/", "TOP.ASC>real/new.asc"}, "TOP.ASC",
                   "real/new.asc (new)", LastPart::Replace},
        LookupCase{"ALinkIsNeverFollowedForAFreshFile", {"real/", "CALLS.QDX>real/x"}, "CALLS.QDX", "CALLS.QDX",
                   LastPart::CreateFresh},
        LookupCase{"LinksInACircleGiveNothing", {"a>b", "b>a"}, "A/TOP.ASC", ""},
        // As many links as the kernel follows, and one more.
        LookupCase{"FortyOwnLinksAreFollowed", chainOfLinks(40), "USER.DAT", "u"},
        LookupCase{"FortyOneOwnLinksGiveNothing", chainOfLinks(41), "USER.DAT", ""},
        LookupCase{"ADirectoryAsTheLastPartGivesNothing", {"a/"}, "A/..", ""},
        LookupCase{"ALinkToTheRootGivesNothing", {"USER.DAT>/"}, "USER.DAT", ""},
        // Someone else's links.
        LookupCase{"AnotherAccountsLinkToADirectoryGivesNothing",
                   {"real/", "bullets>real"}, "bullets/TOP.ASC", "", LastPart::Replace, {"bullets"}},
        LookupCase{"AnotherAccountsLinkAsAFileToReadGivesNothing",
                   {"secret", "USER.DAT>secret"}, "USER.DAT", "", LastPart::Read, {"USER.DAT"}},
        LookupCase{"AnotherAccountsLinkAsAFileToReplaceIsItself",
                   {"real/", "TOP.ASC>real/top"}, "TOP.ASC", "TOP.ASC", LastPart::Replace, {"TOP.ASC"}},
        // Several case variants: the trusted owners' entries first.
        LookupCase{"AnotherAccountsExactNameLosesToATrustedVariant",
                   {"user.dat", "USER.DAT"}, "USER.DAT", "user.dat", LastPart::Read, {"USER.DAT"}},
        LookupCase{"AnotherAccountsLinkSortingFirstLosesToTheRealDirectory",
                   {"bullets/", "bullets/t", "elsewhere/", "BULLETS>elsewhere"}, "Bullets/T", "bullets/t",
                   LastPart::Read, {"BULLETS"}},
        LookupCase{"AnotherAccountsEntryAloneIsTaken", {"user.dat"}, "USER.DAT", "user.dat", LastPart::Read,
                   {"user.dat"}}),
    test::caseName);

TEST(Lookup, TheDirectoryOwnersEntryIsTrusted) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a directory to another account";
    test::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("board").c_str(), 0777), 0);
    // The BBS's account owns the board and its real user file; a third
    // account's exact name loses to it, however the names sort.
    test::writeFile(dir.file("board/user.dat"), "");
    test::writeFile(dir.file("board/USER.DAT"), "");
    ASSERT_EQ(::chown(dir.file("board").c_str(), kOther, kOther), 0);
    ASSERT_EQ(::lchown(dir.file("board/user.dat").c_str(), kOther, kOther), 0);
    ASSERT_EQ(::lchown(dir.file("board/USER.DAT").c_str(), kOther - 1, kOther - 1), 0);
    auto place = resolvePlace(test::openDirectory(dir.file("board")), "USER.DAT", LastPart::Read);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->name, "user.dat");
}

// A directory's listing serves the next lookup there until its entries
// change: a variant made, removed or renamed since is seen. The directory's
// times are set long past first, so that the change shows in them however
// coarse a clock the file system keeps.
struct ChangeCase : test::NamedCase {
    std::vector<std::string> present;
    std::string foundFirst;
    std::function<void(const test::TempDir&)> change;
    std::string foundThen;
};

class ListingKept : public testing::TestWithParam<ChangeCase> {};

void makeLongPast(const std::string& path) {
    const timespec times[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_P(ListingKept, UntilTheDirectorysEntriesChange) {
    const ChangeCase& c = GetParam();
    test::TempDir dir;
    for (const std::string& entry : c.present) test::writeFile(dir.file(entry), "");
    makeLongPast(dir.path);
    File board = test::openDirectory(dir.path);
    auto name = [](const std::optional<Place>& place) {
        return place ? place->name + (place->found ? "" : " (new)") : std::string();
    };
    // Twice: the second lookup takes the first one's listing.
    for (int lookup = 0; lookup < 2; ++lookup)
        EXPECT_EQ(name(resolvePlace(board, "TOP.ASC", LastPart::Replace)), c.foundFirst) << lookup;
    c.change(dir);
    EXPECT_EQ(name(resolvePlace(board, "TOP.ASC", LastPart::Replace)), c.foundThen);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ListingKept,
    testing::Values(
        ChangeCase{"AVariantMade", {"OTHER"}, "TOP.ASC (new)",
                   [](const test::TempDir& d) { test::writeFile(d.file("top.asc"), ""); }, "top.asc"},
        ChangeCase{"AVariantRemoved", {"Top.asc", "top.ASC"}, "Top.asc",
                   [](const test::TempDir& d) { ASSERT_EQ(::unlink(d.file("Top.asc").c_str()), 0); }, "top.ASC"},
        ChangeCase{"AVariantRenamed", {"top.asc"}, "top.asc",
                   [](const test::TempDir& d) {
                       ASSERT_EQ(::rename(d.file("top.asc").c_str(), d.file("tOP.aSC").c_str()), 0);
                   },
                   "tOP.aSC"}),
    test::caseName);

// Two directories of the same times are two listings.
TEST(ListingKept, IsOneDirectorysOwn) {
    test::TempDir dir;
    for (const char* directory : {"a", "b"}) ASSERT_EQ(::mkdir(dir.file(directory).c_str(), 0755), 0);
    test::writeFile(dir.file("a/Name"), "");
    test::writeFile(dir.file("b/nAME"), "");
    makeLongPast(dir.file("a"));
    makeLongPast(dir.file("b"));
    auto a = resolvePlace(test::openDirectory(dir.file("a")), "NAME", LastPart::Read);
    auto b = resolvePlace(test::openDirectory(dir.file("b")), "NAME", LastPart::Read);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, "Name");
    EXPECT_EQ(b->name, "nAME");
}

// Whether a place lies in a directory or below it, decided by the
// directories themselves: a name that climbs out with "..", a link out, an
// absolute path elsewhere are outside, whatever the name says.
struct WithinCase : test::NamedCase {
    std::string path;  // from the board, below the test's directory
    bool within;
};

class Within : public testing::TestWithParam<WithinCase> {};

TEST_P(Within, IsDecidedByTheDirectoryThePlaceLiesIn) {
    const WithinCase& c = GetParam();
    test::TempDir top;
    for (const char* directory : {"board", "board/sub", "board/sub/deeper", "elsewhere", "boardish"})
        ASSERT_EQ(::mkdir(top.file(directory).c_str(), 0755), 0);
    ASSERT_EQ(::symlink("../elsewhere", top.file("board/out").c_str()), 0);
    ASSERT_EQ(::symlink("sub/deeper", top.file("board/in").c_str()), 0);
    File board = test::openDirectory(top.file("board"));
    std::string path = c.path.front() == '/' ? top.path + c.path : c.path;
    auto place = resolvePlace(board, path, LastPart::Replace);
    ASSERT_TRUE(place) << path;
    EXPECT_EQ(liesWithin(*place, board), c.within);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Within,
    testing::Values(WithinCase{"TheBoardItself", "top.ASC", true}, WithinCase{"BelowIt", "sub/deeper/top.ASC", true},
                    WithinCase{"UpAndBackIn", "sub/../sub/top.ASC", true},
                    WithinCase{"ThroughALinkWithin", "in/top.ASC", true},
                    WithinCase{"AbsoluteToTheBoard", "/board/sub/top.ASC", true},
                    WithinCase{"AboveIt", "../top.ASC", false}, WithinCase{"ASibling", "../elsewhere/top.ASC", false},
                    WithinCase{"ASiblingWhoseNameBeginsAlike", "../boardish/top.ASC", false},
                    WithinCase{"ThroughALinkOut", "out/top.ASC", false},
                    WithinCase{"AbsoluteElsewhere", "/elsewhere/top.ASC", false},
                    WithinCase{"TheRoot", "/../../../../../../../../../../../../top.ASC", false}),
    test::caseName);

}  // namespace
}  // namespace brennik

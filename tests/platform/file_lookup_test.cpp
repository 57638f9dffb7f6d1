// Paths found as DOS finds them, without regard to case.

#include "platform/file_lookup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>

#include "support/test_support.hpp"

namespace brennik {
namespace {

struct LookupCase {
    const char* name;
    std::vector<std::string> present;  // files (and "dir/" directories) in the board directory
    std::string asked;
    std::string found;
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
};

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheNameWhateverItsCase) {
    test::TempDir dir;
    for (const std::string& entry : GetParam().present) {
        if (entry.back() == '/')
            ASSERT_EQ(::mkdir(dir.file(entry).c_str(), 0777), 0);
        else
            test::writeFile(dir.file(entry), "");
    }
    // Relative to the current directory, as the program asks.
    test::CurrentDirectory here(dir.path);
    EXPECT_EQ(resolvePath(GetParam().asked), GetParam().found);
    // And the same below an absolute directory.
    EXPECT_EQ(resolvePath(dir.path + "/" + GetParam().asked), dir.path + "/" + GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Lookup,
    testing::Values(LookupCase{"Exact", {"USER.DAT"}, "USER.DAT", "USER.DAT"},
                    LookupCase{"LowerCaseOnDisk", {"user.dat"}, "USER.DAT", "user.dat"},
                    LookupCase{"MixedCaseOnDisk", {"User.Dat"}, "USER.DAT", "User.Dat"},
                    LookupCase{"ExactWinsOverOthers", {"user.dat", "USER.DAT", "User.dat"}, "User.dat", "User.dat"},
                    LookupCase{"FirstInByteOrderAmongSeveral", {"user.dat", "User.dat"}, "USER.DAT", "User.dat"},
                    LookupCase{"NothingMatchesKeepsTheName", {"OTHER"}, "USER.DAT", "USER.DAT"},
                    LookupCase{"DirectoryComponents", {"bbs/", "bbs/Bullets/", "bbs/Bullets/top.asc"},
                               "BBS/BULLETS/TOP.ASC", "bbs/Bullets/top.asc"},
                    LookupCase{"NewFileInAnExistingDirectory", {"bullets/"}, "BULLETS/NEW.ASC", "bullets/NEW.ASC"},
                    LookupCase{"MissingDirectoryKeepsTheRestAsWritten", {"x/"}, "NODIR/SUB/TOP.ASC",
                               "NODIR/SUB/TOP.ASC"},
                    LookupCase{"DotAndDotDot", {"a/", "b/", "b/f"}, "A/../B/./F", "a/../b/./f"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace brennik

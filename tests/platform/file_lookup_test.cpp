// Paths found as DOS finds them, without regard to case.

#include "platform/file_lookup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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
    testing::Values(LookupCase{"Exact", {"USER.DAT"}, "USER.DAT", "USER.DAT"},
                    LookupCase{"LowerCaseOnDisk", {"user.dat"}, "USER.DAT", "user.dat"},
                    LookupCase{"MixedCaseOnDisk", {"User.Dat"}, "USER.DAT", "User.Dat"},
                    LookupCase{"ExactWinsOverOthers", {"user.dat", "USER.DAT", "User.dat"}, "User.dat", "User.dat"},
                    LookupCase{"FirstInByteOrderAmongSeveral", {"user.dat", "User.dat"}, "USER.DAT", "User.dat"},
                    LookupCase{"FirstInByteOrderWhateverTheDirectoryOrder", caseVariants(), "USER.DAT", "USER.DAt"},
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

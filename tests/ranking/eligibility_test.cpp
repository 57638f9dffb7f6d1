// SPDX-License-Identifier: MIT
// Who takes part in which ranking, and with which count.

#include "ranking/eligibility.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>

#include "userdat/user_record_builder.hpp"

namespace brennik {
namespace {

using tools::UserSpec;
using Count = std::optional<std::uint32_t>;
// Encodes a described user as a record, asks checkEligibility for callers, downloaders and
// uploaders in turn, and compares each answer with the row's. An answer is a count, or no value
// when the user is kept out of that ranking; kOut is that missing value. Record number, sysop
// setting and minimum privilege come from the row, so one record layout serves all the rules.
constexpr Count kOut = std::nullopt;

struct EligibilityCase {
    friend void PrintTo(const EligibilityCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    UserSpec user;
    // Record 1 is the sysop's, and includeSysop matters there; 2 is an ordinary user.
    std::uint32_t recordNumber = 2;
    bool includeSysop = false;
    std::uint8_t minimumPrivilege = 0x50;
    // Expected answers, downloads before uploads, while user() takes uploads first: OrdinaryUser
    // is built with 30, 40 and expects 40, 30.
    Count callers, downloaders, uploaders;
};

// The flags default to 0, so a row names them only when they are what it tests.
UserSpec user(std::uint16_t calls, std::uint8_t privilege, std::int32_t up, std::int32_t down,
              std::uint16_t flags1 = 0, std::uint16_t flags2 = 0) {
    return UserSpec{"SOME ONE", calls, privilege, flags1, flags2, up, down};
}

class Eligibility : public testing::TestWithParam<EligibilityCase> {};

TEST_P(Eligibility, GivesTheCountOfEachCategoryOrKeepsTheUserOut) {
    const EligibilityCase& c = GetParam();
    RunSettings settings;
    settings.includeSysop = c.includeSysop;
    settings.minimumPrivilege = c.minimumPrivilege;
    auto bytes = tools::encodeUserRecord(c.user);
    UserRecord record{bytes};
    // The same record and settings go to all three calls, so a rule that shuts out one category
    // can be told from one that shuts out all.
    EXPECT_EQ(checkEligibility(record, c.recordNumber, Category::Callers, settings), c.callers);
    EXPECT_EQ(checkEligibility(record, c.recordNumber, Category::Downloaders, settings), c.downloaders);
    EXPECT_EQ(checkEligibility(record, c.recordNumber, Category::Uploaders, settings), c.uploaders);
}

// The minimum is inclusive: 0x60 passes at 0x60 and 0x5F fails. From above, 0xD0 passes while 0xE0
// fails even with a minimum of 0x10. Of the flags only 0x1000 in the first and 0x0001 and 0x0002
// in the second keep a user out; 0xEFFF and 0xFFFC set all the others. A zero or negative count
// closes its own category only. Totals past 16 bits must stay whole: cut to 16 bits, 65536 would
// turn into 0 and 65636 into 100.
INSTANTIATE_TEST_SUITE_P(
    Rules, Eligibility,
    testing::Values(
        EligibilityCase{"OrdinaryUser", user(12, 0x50, 30, 40), 2, false, 0x50, 12, 40, 30},
        EligibilityCase{"SysopRecordWithoutS", user(999, 0xD0, 999, 999), 1, false, 0x50, kOut, kOut, kOut},
        EligibilityCase{"SysopRecordWithS", user(999, 0xD0, 5, 6), 1, true, 0x50, 999, 6, 5},
        EligibilityCase{"SysopRecordWithSStillFacesFlags", user(999, 0xD0, 5, 6, 0x1000), 1, true, 0x50, kOut,
                        kOut, kOut},
        EligibilityCase{"PrivilegeD0PassesNormal", user(1, 0xD0, 1, 1), 2, false, 0x50, 1, 1, 1},
        EligibilityCase{"PrivilegeE0AlwaysFails", user(1, 0xE0, 1, 1), 2, false, 0x10, kOut, kOut, kOut},
        EligibilityCase{"PrivilegeF0AlwaysFails", user(1, 0xF0, 1, 1), 2, false, 0x10, kOut, kOut, kOut},
        EligibilityCase{"PrivilegeFFAlwaysFails", user(1, 0xFF, 1, 1), 2, false, 0x00, kOut, kOut, kOut},
        EligibilityCase{"PrivilegeEqualToMinimumPasses", user(1, 0x60, 1, 1), 2, false, 0x60, 1, 1, 1},
        EligibilityCase{"PrivilegeOneBelowMinimumFails", user(1, 0x5F, 1, 1), 2, false, 0x60, kOut, kOut, kOut},
        EligibilityCase{"Flag1Bit1000", user(5, 0x50, 5, 5, 0x1000), 2, false, 0x50, kOut, kOut, kOut},
        EligibilityCase{"Flag1OtherBitsDoNotCount", user(5, 0x50, 5, 5, 0xEFFF), 2, false, 0x50, 5, 5, 5},
        EligibilityCase{"Flag2Bit0001", user(5, 0x50, 5, 5, 0, 0x0001), 2, false, 0x50, kOut, kOut, kOut},
        EligibilityCase{"Flag2Bit0002", user(5, 0x50, 5, 5, 0, 0x0002), 2, false, 0x50, kOut, kOut, kOut},
        EligibilityCase{"Flag2OtherBitsDoNotCount", user(5, 0x50, 5, 5, 0, 0xFFFC), 2, false, 0x50, 5, 5, 5},
        EligibilityCase{"NeverCalledIsOnlyOutOfCallers", user(0, 0x50, 7, 8), 2, false, 0x50, kOut, 8, 7},
        EligibilityCase{"TimesCalled65535", user(65535, 0x50, 0, 0), 2, false, 0x50, 65535, kOut, kOut},
        EligibilityCase{"NeverUploadedStillCallsAndDownloads", user(3, 0x50, 0, 9), 2, false, 0x50, 3, 9, kOut},
        EligibilityCase{"NegativeTotalsAreOut", user(3, 0x50, -1, -65536), 2, false, 0x50, 3, kOut, kOut},
        EligibilityCase{"Total65535", user(3, 0x50, 65535, 65535), 2, false, 0x50, 3, 65535, 65535},
        EligibilityCase{"Total65536KeepsItsValue", user(3, 0x50, 65536, 65536), 2, false, 0x50, 3, 65536, 65536},
        EligibilityCase{"Total65636KeepsItsValue", user(3, 0x50, 65636, 65636), 2, false, 0x50, 3, 65636, 65636},
        EligibilityCase{"UploadAndDownloadApart", user(3, 0x50, 70000, 12), 2, false, 0x50, 3, 12, 70000},
        EligibilityCase{"LargestSignedTotal", user(3, 0x50, INT32_MAX, INT32_MAX), 2, false, 0x50, 3, INT32_MAX,
                        INT32_MAX}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace brennik

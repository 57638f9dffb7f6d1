// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ranking/records.hpp"
#include "ranking/user_file.hpp"

namespace brennik {

// A user's name as the history knows it: the bytes before the NUL, as many
// as an index record keeps (35), ASCII letters in upper case, NUL-padded.
// The BBS keeps names unique without regard to case, so this is the user.
using NameKey = std::array<std::uint8_t, IndexRecord::kNameWidth + 1>;

NameKey nameKeyOf(std::span<const std::uint8_t> name);

// One user's totals as a day's first run found them in USER.DAT.
struct UserTotals {
    NameKey name{};
    std::uint16_t calls = 0;
    std::int32_t kDownloaded = 0;
    std::int32_t kUploaded = 0;

    friend bool operator==(const UserTotals&, const UserTotals&) = default;
};

// A record's user and totals, as a snapshot holds them.
UserTotals totalsOfRecord(const UserRecord& record);

// The total a category ranks by.
std::int64_t totalIn(const UserTotals& totals, Category category);

// The users of a day, ordered by name, each name once.
using Snapshot = std::vector<UserTotals>;

// Every whole record of USER.DAT up to its record count, by name; of two
// records of one name, the first. Throws "Read Error on USER.DAT.".
Snapshot takeSnapshot(UserFile& users);

// The same of a user file's bytes, its whole records (for a history made of
// user files kept from earlier days).
Snapshot snapshotOfUserFile(std::span<const std::uint8_t> bytes);

// The totals of a user of that name in the snapshot; nothing when it has none.
const UserTotals* findUser(const Snapshot& snapshot, const NameKey& name);

}  // namespace brennik

// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/run_settings.hpp"
#include "ranking/records.hpp"
#include "ranking/user_file.hpp"

namespace brennik {

// A user's name as the history knows it: the bytes before the NUL, as many
// as an index record keeps (35), ASCII letters in upper case, NUL-padded.
// The BBS keeps names unique without regard to case, so this is the user.
using NameKey = std::array<std::uint8_t, IndexRecord::kNameWidth + 1>;

NameKey nameKeyOf(std::span<const std::uint8_t> name);

// One user's totals as a run found them in USER.DAT.
struct UserTotals {
    NameKey name{};
    std::uint16_t calls = 0;
    std::int32_t kDownloaded = 0;
    std::int32_t kUploaded = 0;

    friend bool operator==(const UserTotals&, const UserTotals&) = default;
};

// A record's user and totals, as a snapshot holds them.
UserTotals totalsOfRecord(const UserRecord& record);

// The users of the board at one moment: every record of the user file at its
// position (record 1 first), or, for a day that the history's first version
// kept, its users by name alone, ordered by name, each name once.
struct Snapshot {
    bool byRecord = true;
    std::vector<UserTotals> users;
};

// Every whole record of USER.DAT up to its record count. Throws "Read Error
// on USER.DAT.".
Snapshot takeSnapshot(UserFile& users);

// What a run's passes take of a record of today's snapshot besides its
// totals, found by the same read: whether its user may be listed at all by
// the run's settings (eligibility's tests but the category's own), and
// which bytes of its name are ASCII letters in lower case (bit i for byte
// i), which the snapshot's key holds in upper case.
struct RecordFacts {
    std::uint64_t lowerCase : IndexRecord::kNameWidth = 0;
    std::uint64_t listable : 1 = 0;
};
static_assert(sizeof(RecordFacts) == 8, "a record's facts take 8 bytes");

// Today's snapshot for a run's passes: every whole record, as above, and
// each record's facts (one for each of the snapshot's records). Throws "Read
// Error on USER.DAT.".
Snapshot takeSnapshot(UserFile& users, const RunSettings& settings, std::vector<RecordFacts>& facts);

// The same of a user file's bytes, its whole records (for a history made of
// user files kept from earlier days).
Snapshot snapshotOfUserFile(std::span<const std::uint8_t> bytes);

// A snapshot's users found by name: of two records of one name, the first.
struct NameIndex {
    const Snapshot* snapshot = nullptr;
    // By the name's hash: the hash's high half and the user's place + 1; 0 for none.
    std::vector<std::uint64_t> slots;
};
NameIndex indexNames(const Snapshot& snapshot);
std::optional<std::uint32_t> findName(const NameIndex& index, const NameKey& name);

// For each record of `now`, the place in `then` of the same user, -1 for
// none: the user of its name, or else, where `then` holds its users by
// record, the user at the same record whose name is gone from `now` and
// none of whose totals is above the record's (a user renamed since).
std::vector<std::int32_t> matchUsers(const Snapshot& now, const Snapshot& then);

// Totals a period counts from or to, for one record; nothing where the
// record's user is not in that snapshot.
struct CountedTotals {
    bool known = false;
    std::uint16_t calls = 0;
    std::int32_t kDownloaded = 0;
    std::int32_t kUploaded = 0;
};

// What the passes of a run with a period count, by record: the user file as
// the run found it, and for each of its records the totals it counts from
// and, for LAST MONTH and LAST WEEK, the totals it counts to (empty for the
// others, which count to the snapshot's own totals), and the facts of each
// of the snapshot's records. The passes rank the user file as the snapshot
// found it: they read nothing more of it.
struct PeriodBase {
    Snapshot today;
    std::vector<CountedTotals> from;
    std::vector<CountedTotals> to;
    std::vector<RecordFacts> facts;
};

// For each record of the base's snapshot of today, the totals of its user in
// `then` (matchUsers).
std::vector<CountedTotals> totalsByRecord(const Snapshot& today, const Snapshot& then);

// What the user of the record of today's snapshot at a place (from 0)
// counts in a category over the period: what the total counted to (the
// snapshot's own, or the period's end) grew by since the total counted from;
// the whole total for a user the period's start did not have (one who
// joined since), and where it fell below it (reset by the SysOp), so that it
// counts from zero. Nothing for a total at zero or below, or that did not
// grow, and for LAST MONTH and LAST WEEK for a user their end did not have.
std::optional<std::uint32_t> periodCount(const PeriodBase& base, std::size_t at, Category category);

// The user name of the record of today's snapshot at a place, as the record
// holds it: its bytes before the NUL, 35 at most, each letter in its own
// case. Gives how many bytes of `name` it fills.
std::size_t snapshotName(const PeriodBase& base, std::size_t at,
                         std::span<std::uint8_t, IndexRecord::kNameWidth> name);

}  // namespace brennik

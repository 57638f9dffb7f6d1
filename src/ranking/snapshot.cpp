// SPDX-License-Identifier: MIT
// The totals of every user of the board at one moment, found by name. A
// snapshot is the one table a period's ranking keeps besides the candidate
// table: 48 bytes a user, sorted once, searched by halves.

#include "ranking/snapshot.hpp"

#include <algorithm>

#include "platform/ascii_case.hpp"

namespace brennik {

NameKey nameKeyOf(std::span<const std::uint8_t> name) {
    NameKey key{};
    for (std::size_t i = 0; i < name.size() && i < IndexRecord::kNameWidth && name[i] != 0; ++i)
        key[i] = static_cast<std::uint8_t>(upperAscii(static_cast<char>(name[i])));
    return key;
}

UserTotals totalsOfRecord(const UserRecord& record) {
    UserTotals totals;
    totals.name = nameKeyOf(record.bytes.first(IndexRecord::kNameWidth));
    totals.calls = record.timesCalled();
    totals.kDownloaded = record.kDownloaded();
    totals.kUploaded = record.kUploaded();
    return totals;
}

std::int64_t totalIn(const UserTotals& totals, Category category) {
    switch (category) {
        case Category::Callers: return totals.calls;
        case Category::Downloaders: return totals.kDownloaded;
        case Category::Uploaders: break;
    }
    return totals.kUploaded;
}

namespace {

// By name, the first record of a name kept.
Snapshot ordered(Snapshot snapshot) {
    auto byName = [](const UserTotals& a, const UserTotals& b) { return a.name < b.name; };
    std::stable_sort(snapshot.begin(), snapshot.end(), byName);
    auto sameName = [](const UserTotals& a, const UserTotals& b) { return a.name == b.name; };
    snapshot.erase(std::unique(snapshot.begin(), snapshot.end(), sameName), snapshot.end());
    return snapshot;
}

}  // namespace

Snapshot takeSnapshot(UserFile& users) {
    Snapshot snapshot;
    snapshot.reserve(userRecordCount(users));
    rewindUserFile(users);
    while (auto record = nextUserRecord(users)) snapshot.push_back(totalsOfRecord(*record));
    return ordered(std::move(snapshot));
}

Snapshot snapshotOfUserFile(std::span<const std::uint8_t> bytes) {
    Snapshot snapshot;
    for (std::size_t at = 0; at + UserRecordLayout::kSize <= bytes.size(); at += UserRecordLayout::kSize)
        snapshot.push_back(totalsOfRecord(UserRecord{bytes.subspan(at).first<UserRecordLayout::kSize>()}));
    return ordered(std::move(snapshot));
}

const UserTotals* findUser(const Snapshot& snapshot, const NameKey& name) {
    auto at = std::lower_bound(snapshot.begin(), snapshot.end(), name,
                               [](const UserTotals& user, const NameKey& key) { return user.name < key; });
    return at != snapshot.end() && at->name == name ? &*at : nullptr;
}

}  // namespace brennik

// SPDX-License-Identifier: MIT
// The totals of every user of the board at one moment, record by record, and
// what a period counts of them. The passes never search a snapshot: each
// record's totals to count from are found once, by name through a hash of
// the names, before the first pass.

#include "ranking/snapshot.hpp"

#include <algorithm>
#include <cstring>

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

Snapshot takeSnapshot(UserFile& users) {
    Snapshot snapshot;
    snapshot.users.reserve(userRecordCount(users));
    rewindUserFile(users);
    while (auto record = nextUserRecord(users)) snapshot.users.push_back(totalsOfRecord(*record));
    return snapshot;
}

Snapshot snapshotOfUserFile(std::span<const std::uint8_t> bytes) {
    Snapshot snapshot;
    snapshot.users.reserve(bytes.size() / UserRecordLayout::kSize);
    for (std::size_t at = 0; at + UserRecordLayout::kSize <= bytes.size(); at += UserRecordLayout::kSize)
        snapshot.users.push_back(totalsOfRecord(UserRecord{bytes.subspan(at).first<UserRecordLayout::kSize>()}));
    return snapshot;
}

namespace {

std::uint64_t hashOf(const NameKey& name) {
    std::uint64_t hash = 0x9E3779B97F4A7C15u;
    for (std::size_t at = 0; at < name.size(); at += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, name.data() + at, 4);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 32;
    }
    return hash;
}
static_assert(std::tuple_size_v<NameKey> % 4 == 0);

}  // namespace

NameIndex indexNames(const Snapshot& snapshot) {
    NameIndex index;
    index.snapshot = &snapshot;
    // At most half full, so that a look stops soon.
    std::size_t size = 16;
    while (size < 2 * snapshot.users.size()) size *= 2;
    index.slots.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::uint32_t at = 0; at < snapshot.users.size(); ++at) {
        for (std::size_t slot = hashOf(snapshot.users[at].name) & mask;; slot = (slot + 1) & mask) {
            std::uint32_t taken = index.slots[slot];
            if (taken == 0) {
                index.slots[slot] = at + 1;
                break;
            }
            if (snapshot.users[taken - 1].name == snapshot.users[at].name) break;
        }
    }
    return index;
}

std::optional<std::uint32_t> findName(const NameIndex& index, const NameKey& name) {
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t slot = hashOf(name) & mask;; slot = (slot + 1) & mask) {
        std::uint32_t taken = index.slots[slot];
        if (taken == 0) return std::nullopt;
        if (index.snapshot->users[taken - 1].name == name) return taken - 1;
    }
}

std::vector<std::int32_t> matchUsers(const Snapshot& now, const Snapshot& then) {
    NameIndex index = indexNames(then);
    std::vector<std::int32_t> match(now.users.size(), -1);
    // The users of `then` whose name `now` still has, by the first of each name.
    std::vector<bool> named(then.users.size(), false);
    for (std::size_t at = 0; at < now.users.size(); ++at) {
        if (auto found = findName(index, now.users[at].name)) {
            match[at] = static_cast<std::int32_t>(*found);
            named[*found] = true;
        }
    }
    if (!now.byRecord || !then.byRecord) return match;
    for (std::size_t at = 0; at < std::min(now.users.size(), then.users.size()); ++at) {
        if (match[at] >= 0) continue;
        const UserTotals& was = then.users[at];
        const UserTotals& is = now.users[at];
        if (named[*findName(index, was.name)]) continue;
        if (is.calls < was.calls || is.kDownloaded < was.kDownloaded || is.kUploaded < was.kUploaded) continue;
        match[at] = static_cast<std::int32_t>(at);
    }
    return match;
}

std::vector<CountedTotals> totalsByRecord(const Snapshot& today, const Snapshot& then) {
    std::vector<std::int32_t> match = matchUsers(today, then);
    std::vector<CountedTotals> totals(match.size());
    for (std::size_t at = 0; at < match.size(); ++at) {
        if (match[at] < 0) continue;
        const UserTotals& user = then.users[static_cast<std::size_t>(match[at])];
        totals[at] = CountedTotals{true, user.calls, user.kDownloaded, user.kUploaded};
    }
    return totals;
}

namespace {

std::int64_t totalIn(const CountedTotals& totals, Category category) {
    switch (category) {
        case Category::Callers: return totals.calls;
        case Category::Downloaders: return totals.kDownloaded;
        case Category::Uploaders: break;
    }
    return totals.kUploaded;
}

}  // namespace

std::optional<std::uint32_t> periodCount(const PeriodBase& base, std::uint32_t recordNumber, const UserTotals& now,
                                         Category category) {
    const std::size_t at = recordNumber - 1;
    const bool same = recordNumber >= 1 && at < base.today.users.size() && base.today.users[at].name == now.name;
    const CountedTotals unknown;
    const CountedTotals& from = same && at < base.from.size() ? base.from[at] : unknown;
    std::int64_t end = totalIn(now, category);
    if (!base.to.empty()) {
        if (!same || at >= base.to.size() || !base.to[at].known) return std::nullopt;
        end = totalIn(base.to[at], category);
    }
    if (end <= 0) return std::nullopt;
    std::int64_t start = from.known ? std::max<std::int64_t>(totalIn(from, category), 0) : 0;
    auto grown = static_cast<std::uint32_t>(end >= start ? end - start : end);
    if (grown == 0) return std::nullopt;
    return grown;
}

}  // namespace brennik

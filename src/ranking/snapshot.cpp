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

namespace {

constexpr std::uint64_t kPlaceBits = 0xFFFFFFFFu;

std::uint64_t tagOf(std::uint64_t hash) { return hash & ~kPlaceBits; }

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
        const std::uint64_t hash = hashOf(snapshot.users[at].name);
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            std::uint64_t taken = index.slots[slot];
            if (taken == 0) {
                index.slots[slot] = tagOf(hash) | (at + 1);
                break;
            }
            if (tagOf(taken) == tagOf(hash) && snapshot.users[(taken & kPlaceBits) - 1].name == snapshot.users[at].name)
                break;
        }
    }
    return index;
}

std::optional<std::uint32_t> findName(const NameIndex& index, const NameKey& name) {
    const std::size_t mask = index.slots.size() - 1;
    const std::uint64_t hash = hashOf(name);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        std::uint64_t taken = index.slots[slot];
        if (taken == 0) return std::nullopt;
        auto at = static_cast<std::uint32_t>((taken & kPlaceBits) - 1);
        if (tagOf(taken) == tagOf(hash) && index.snapshot->users[at].name == name) return at;
    }
}

std::vector<std::int32_t> matchUsers(const Snapshot& now, const Snapshot& then) {
    NameIndex index = indexNames(then);
    std::vector<std::int32_t> match(now.users.size(), -1);
    // The users of `then` whose name `now` still has, by the first of each name.
    std::vector<bool> named(then.users.size(), false);
    const bool byRecord = now.byRecord && then.byRecord;
    for (std::size_t at = 0; at < now.users.size(); ++at) {
        // Most users are where they were: the user at the same record, of the
        // same name, needs no look; and of several records of one name, each
        // is its own user, counted from its own record.
        if (byRecord && at < then.users.size() && now.users[at].name == then.users[at].name) {
            match[at] = static_cast<std::int32_t>(at);
            named[at] = true;
        } else if (auto found = findName(index, now.users[at].name)) {
            match[at] = static_cast<std::int32_t>(*found);
            named[*found] = true;
        }
    }
    if (!byRecord) return match;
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

namespace {

// Whether a record's name is the one a snapshot keeps: its bytes up to the
// NUL, as many as a key holds, with ASCII letters in upper case.
bool isNamed(const NameKey& key, std::span<const std::uint8_t> name) {
    for (std::size_t i = 0; i < IndexRecord::kNameWidth; ++i) {
        std::uint8_t byte = name[i];
        if (byte == 0) return key[i] == 0;
        if (static_cast<std::uint8_t>(upperAscii(static_cast<char>(byte))) != key[i]) return false;
    }
    return key[IndexRecord::kNameWidth] == 0;
}

}  // namespace

std::optional<std::uint32_t> periodCount(const PeriodBase& base, std::uint32_t recordNumber, const UserRecord& record,
                                         Category category) {
    const std::size_t at = recordNumber - 1;
    const bool known = recordNumber >= 1 && at < base.today.users.size();
    // The name is looked at only for a total that counts.
    auto same = [&] {
        return known && isNamed(base.today.users[at].name, record.bytes.first(IndexRecord::kNameWidth));
    };
    std::int64_t end = 0;
    if (base.to.empty()) {
        end = totalIn(UserTotals{{}, record.timesCalled(), record.kDownloaded(), record.kUploaded()}, category);
        if (end <= 0) return std::nullopt;
    } else {
        if (!known || at >= base.to.size() || !base.to[at].known) return std::nullopt;
        end = totalIn(base.to[at], category);
        if (end <= 0 || !same()) return std::nullopt;
    }
    std::int64_t start = 0;
    if (at < base.from.size() && base.from[at].known && same()) start = std::max<std::int64_t>(totalIn(base.from[at], category), 0);
    auto grown = static_cast<std::uint32_t>(end >= start ? end - start : end);
    if (grown == 0) return std::nullopt;
    return grown;
}

}  // namespace brennik

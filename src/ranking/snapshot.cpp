// SPDX-License-Identifier: MIT
// The totals of every user of the board at one moment, record by record, and
// what a period counts of them. A run with a period takes today's snapshot
// in one read of USER.DAT, with what its passes need besides (who may be
// listed, and the case of each name's letters), and its passes rank the
// snapshot itself. They never search it: each record's totals to count from
// are found once, by name through a hash of the names, before the first pass.

#include "ranking/snapshot.hpp"

#include <algorithm>
#include <cstring>

#include "platform/ascii_case.hpp"
#include "ranking/eligibility.hpp"

namespace brennik {

namespace {

// A name's key, and which of its bytes are ASCII letters in lower case (bit
// i for byte i), in one look at it.
struct NameLook {
    NameKey key{};
    std::uint64_t lowerCase = 0;
};

NameLook lookAtName(std::span<const std::uint8_t> name) {
    NameLook look;
    for (std::size_t i = 0; i < name.size() && i < IndexRecord::kNameWidth && name[i] != 0; ++i) {
        const char byte = static_cast<char>(name[i]);
        look.key[i] = static_cast<std::uint8_t>(upperAscii(byte));
        if (look.key[i] != name[i]) look.lowerCase |= std::uint64_t{1} << i;
    }
    return look;
}

}  // namespace

NameKey nameKeyOf(std::span<const std::uint8_t> name) { return lookAtName(name).key; }

UserTotals totalsOfRecord(const UserRecord& record) {
    UserTotals totals;
    totals.name = nameKeyOf(record.bytes.first(IndexRecord::kNameWidth));
    totals.calls = record.timesCalled();
    totals.kDownloaded = record.kDownloaded();
    totals.kUploaded = record.kUploaded();
    return totals;
}

namespace {

// Every whole record of the file in turn, up to its record count taken
// just before, each given to `each` with its number and which bytes of its
// name are in lower case.
template <typename Each>
Snapshot readSnapshot(UserFile& users, std::uint32_t records, Each each) {
    Snapshot snapshot;
    snapshot.users.reserve(records);
    rewindUserFile(users);
    while (auto record = nextUserRecord(users)) {
        NameLook name = lookAtName(record->bytes.first(IndexRecord::kNameWidth));
        snapshot.users.push_back(
            UserTotals{name.key, record->timesCalled(), record->kDownloaded(), record->kUploaded()});
        each(*record, users.recordNumber, name.lowerCase);
    }
    return snapshot;
}

}  // namespace

Snapshot takeSnapshot(UserFile& users) {
    return readSnapshot(users, userRecordCount(users), [](const UserRecord&, std::uint32_t, std::uint64_t) {});
}

Snapshot takeSnapshot(UserFile& users, const RunSettings& settings, std::vector<RecordFacts>& facts) {
    const std::uint32_t records = userRecordCount(users);
    facts.clear();
    facts.reserve(records);
    return readSnapshot(users, records, [&](const UserRecord& record, std::uint32_t number, std::uint64_t lowerCase) {
        RecordFacts fact;
        // A name's flags reach no further than a key's bytes.
        fact.lowerCase = lowerCase & ((std::uint64_t{1} << IndexRecord::kNameWidth) - 1);
        fact.listable = isListable(record, number, settings);
        facts.push_back(fact);
    });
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

// The total a category ranks by, of a snapshot's user or of the totals a
// period counts from or to.
template <typename Totals>
std::int64_t totalIn(const Totals& totals, Category category) {
    switch (category) {
        case Category::Callers: return totals.calls;
        case Category::Downloaders: return totals.kDownloaded;
        case Category::Uploaders: break;
    }
    return totals.kUploaded;
}

}  // namespace

std::optional<std::uint32_t> periodCount(const PeriodBase& base, std::size_t at, Category category) {
    std::int64_t end = totalIn(base.today.users[at], category);
    if (!base.to.empty()) {
        if (at >= base.to.size() || !base.to[at].known) return std::nullopt;
        end = totalIn(base.to[at], category);
    }
    if (end <= 0) return std::nullopt;
    std::int64_t start = 0;
    if (at < base.from.size() && base.from[at].known)
        start = std::max<std::int64_t>(totalIn(base.from[at], category), 0);
    auto grown = static_cast<std::uint32_t>(end >= start ? end - start : end);
    if (grown == 0) return std::nullopt;
    return grown;
}

std::size_t snapshotName(const PeriodBase& base, std::size_t at,
                         std::span<std::uint8_t, IndexRecord::kNameWidth> name) {
    const NameKey& key = base.today.users[at].name;
    const std::uint64_t lower = base.facts[at].lowerCase;
    std::size_t length = 0;
    for (; length < name.size() && key[length] != 0; ++length)
        name[length] = static_cast<std::uint8_t>(key[length] + ((lower >> length) & 1 ? 'a' - 'A' : 0));
    return length;
}

}  // namespace brennik
